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

}  // namespace testfiles
