#pragma once
// Plain file contents for tests of the file layer: read (empty when the file is missing or
// unreadable), write (a failure throws, which fails the test) and a SHA-256 of the content.
#include <QByteArray>
#include <QString>

namespace testfiles {

QByteArray ReadOrEmpty(const QString& path);
// Creates the file's folder when missing.
void Write(const QString& path, const QByteArray& data);
QByteArray Sha256Hex(const QString& path);

// Files whose names are given as raw bytes (which need not be valid text), in an existing
// folder: write one, read one back (empty when missing), and say whether one exists.
void WriteRawName(const QString& folder, const QByteArray& name, const QByteArray& data);
QByteArray ReadRawName(const QString& folder, const QByteArray& name);
bool RawNameExists(const QString& folder, const QByteArray& name);
// Removes path and everything under it by bytes (QDir cannot remove names that are not text);
// for the tear-down of tests that made such names.
void RemoveAllRaw(const QString& path);

// How another program changes a file behind our back (an editor saving, a tag writer): tests
// of checks that must notice a real change, not an injected one.
enum class Change {
  RewriteInPlace,             // the same inode gets new bytes of the same size
  RewriteInPlaceKeepingTime,  // ... and its access and modification times are put back
  ReplaceByRename,            // a new file of the same size and times is renamed over it
  Grow,                       // bytes appended to the same inode
};
// Applies `change` to `path` with `data` (of the file's size for the same-size changes; the
// appended bytes for Grow). Waits first until the clock has moved past the file's change time,
// so that even file systems with coarse timestamps record the change. A failure throws.
void ChangeBehindOurBack(const QString& path, Change change, const QByteArray& data);
// The content `path` has after ChangeBehindOurBack(path, change, data) given its old content.
QByteArray ContentAfter(Change change, const QByteArray& old, const QByteArray& data);

}  // namespace testfiles
