#pragma once
// What a folder holds, entry by entry (hidden ones included): each entry's kind, permission bits
// and, for a file, its bytes. Tests that promise a file and its folder are left exactly as they
// were take one before and one after, and compare them.
#include <QByteArray>
#include <QString>

#include <map>
#include <ostream>
#include <string>

struct FolderEntry {
  QString Kind;  // "file", "folder", "link" or "other"
  int Permissions = 0;
  QByteArray Bytes;  // files only
  bool operator==(const FolderEntry&) const = default;
};

using FolderSnapshot = std::map<std::string, FolderEntry>;  // by name

FolderSnapshot SnapshotFolder(const QString& folder);

// For gtest's messages: the kind, the permissions and the size.
void PrintTo(const FolderEntry& entry, std::ostream* out);
