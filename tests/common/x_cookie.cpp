#include "common/x_cookie.h"

#include <QFile>
#include <QRandomGenerator>

namespace {

void AppendCounted(QByteArray& Out, const QByteArray& Field) {
  Out.append(char((Field.size() >> 8) & 0xff));
  Out.append(char(Field.size() & 0xff));
  Out.append(Field);
}

}  // namespace

bool WriteXCookie(const QString& File) {
  QByteArray cookie(16, '\0');
  for (char& byte : cookie) byte = char(QRandomGenerator::system()->bounded(256));
  // One entry: family, address, display number, protocol name, data; lengths big-endian.
  QByteArray entry;
  entry.append(char(0xff)).append(char(0xff));  // FamilyWild: any address
  AppendCounted(entry, {});                      // address
  AppendCounted(entry, {});                      // display number: any
  AppendCounted(entry, QByteArrayLiteral("MIT-MAGIC-COOKIE-1"));
  AppendCounted(entry, cookie);
  QFile file(File);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
  return file.write(entry) == entry.size() && file.flush();
}
