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

}  // namespace testfiles
