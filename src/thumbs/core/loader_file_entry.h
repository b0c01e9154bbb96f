#pragma once
// The files a loader lists: each stat-ed for its date and size, hidden ("dot") files included,
// so that a file's identity (name, date, size) is the same whichever way it was listed.
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

#include "platform/datetime.h"

struct TLoaderFileEntry {
  QString Name;      // the name part, with its extension
  QString Folder;    // the folder with its trailing "/"
  QString FullName;  // Folder + Name
  TDateTime FileDate = 0;  // tw::FileDate: the one file date of the program
  qint64 FileSize = 0;
};

// The extension of Name from its last dot, with the dot; empty when the name has none.
QString EntryExtension(const QString& Name);

// The entry of one path when it names a regular file (a symbolic link to one counts); nothing
// for a folder, a FIFO, a socket, a device or a path that names nothing. Folders, pipes and
// devices are never listed as pictures, whatever their names end with (a read of a FIFO would
// block the loader).
std::optional<TLoaderFileEntry> StatFileEntry(const QString& FullName);

// The regular files of Folder (not of its sub-folders), hidden ones included, in name order
// (ignoring case, then exact) so that a listing never depends on the order the file system
// returns. Empty for a folder that does not exist or cannot be read. A regular file whose name
// is not valid text is not listed; its (lossily decoded) name is appended to *SkippedNames when
// given, so the caller can report it.
std::vector<TLoaderFileEntry> ListFolderFiles(const QString& Folder,
                                              QStringList* SkippedNames = nullptr);

// True when something exists at Path (a file, a folder, anything stat can see).
bool PathExists(const QString& Path);
