#pragma once
// Content hashes of every regular file under a folder, for tests that must prove that no byte
// of a user's file was lost: hash before, act, hash after, and every hash from before must
// still be there (as often as before).
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <map>

using ContentCounts = std::map<QByteArray, int>;  // SHA-256 -> number of files with it

ContentCounts HashFilesUnder(const QStringList& roots);
// The contents of `before` that `after` holds fewer times; empty when nothing was lost.
QStringList LostContents(const ContentCounts& before, const ContentCounts& after);
// Files under root whose name starts with "." (temporaries left behind), relative paths.
QStringList HiddenFilesUnder(const QString& root);
