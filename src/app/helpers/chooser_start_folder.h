#pragma once
// Where a file or folder chooser opens. A chooser given an empty or relative folder opens in the
// program's working folder, which means nothing to the user (the source checkout, when started
// from a build script). So every chooser starts in the folder its setting names, and otherwise
// in the user's own pictures.
#include <QString>
#include <QStringList>

// The first of Candidates that is an absolute path of an existing folder; else the user's
// Pictures folder when it exists; else the home folder. Never empty and never relative.
QString TW_ChooserStartFolder(const QStringList& Candidates = {});

// A proposed file name in the folder a save chooser opens in: FileName when it is an absolute
// path in an existing folder, else its name part in TW_ChooserStartFolder().
QString TW_ChooserStartFile(const QString& FileName);
