#pragma once
// The folders of a folder tree, for browsing a folder with all its sub-folders.
#include <QString>
#include <QStringList>

// Every folder below Folder, depth first (each folder before its own sub-folders, siblings in
// name order ignoring case), then Folder itself as the caller spelled it. Hidden folders count.
// A folder reached a second time (a symbolic link back up the tree, or two links to one
// folder) is skipped by its canonical path, so the walk always ends. A Folder that does not
// exist gives just [Folder].
QStringList FolderTreeOf(const QString& Folder);
