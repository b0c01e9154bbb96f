/*
 * Writes pseudo-random picture files. One xorshift state runs on across all the files, so no file
 * repeats another's bytes; the JPEG start and end markers are stamped over the fill, and one
 * system sync follows the loop.
 */
#include "common/camera_files.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QProcess>

qint64 WriteCameraFiles(const QString& Folder, int Count, qint64 Size) {
  QByteArray bytes(Size, '\0');
  quint64 x = 88172645463325252ull;
  const QDateTime first(QDate(2024, 5, 1), QTime(9, 0));
  qint64 written = 0;
  for (int i = 0; i < Count; ++i) {
    auto* words = reinterpret_cast<quint64*>(bytes.data());
    for (qint64 w = 0; w < Size / 8; ++w) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      words[w] = x;
    }
    bytes[0] = char(0xFF), bytes[1] = char(0xD8), bytes[2] = char(0xFF), bytes[3] = char(0xE1);
    bytes[Size - 2] = char(0xFF), bytes[Size - 1] = char(0xD9);
    QFile file(Folder + QStringLiteral("/IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0')));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != Size) qFatal("cannot write");
    file.flush();
    // Integer division spreads the files over 20 days: with Count 1000, file 500 gets day 10, plus
    // 500 seconds.
    file.setFileTime(first.addDays(i * 20 / Count).addSecs(i), QFileDevice::FileModificationTime);
    written += Size;
  }
  QProcess::execute(QStringLiteral("sync"), {});
  return written;
}
