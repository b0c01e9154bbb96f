// BMP (with its RLE variants), ICO/CUR, PNM and WBMP through Qt's own readers, with the
// format fixed by the extension or signature (Qt may not guess).
#include "platform/imaging/imaging_internal.h"

#include <QFileInfo>
#include <QImageReader>
#include <QtEndian>

namespace tw::imaging_detail {
namespace {

void Prepare(QImageReader& reader, const QString& path, const char* format) {
  reader.setFileName(path);
  reader.setFormat(format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
}

// Qt's BMP reader stops at the end of the data and hands out the rows it has read, the rest
// left empty, without a word. Uncompressed BMP data has a fixed size, so a file cut short shows
// in its length; RLE data cannot be measured without decoding it and is not checked.
// The header is outside input: every value is bounded before it is computed with, and the size
// the rows need is compared by division, since width x bits x height can pass 2^63.
void CheckBmpComplete(const QString& path) {
  const QByteArray head = ReadHead(path, 34);
  if (head.size() < 26 || !head.startsWith("BM")) return;  // the reader has judged it already
  const auto* h = reinterpret_cast<const uchar*>(head.constData());
  const qint64 dataStart = qFromLittleEndian<quint32>(h + 10);  // below 2^32
  const quint32 infoSize = qFromLittleEndian<quint32>(h + 14);
  qint64 width = 0, height = 0, bits = 0;
  if (infoSize == 12) {  // OS/2 core header: no compression, sizes of 16 bits
    width = qFromLittleEndian<quint16>(h + 18);
    height = qFromLittleEndian<quint16>(h + 20);
    bits = qFromLittleEndian<quint16>(h + 24);
  } else if (head.size() >= 34) {
    const quint32 compression = qFromLittleEndian<quint32>(h + 30);
    if (compression != 0 && compression != 3 && compression != 6) return;  // RLE, JPEG, PNG
    width = qFromLittleEndian<qint32>(h + 18);
    height = qFromLittleEndian<qint32>(h + 22);
    if (height < 0) height = -height;  // stored top-down; in 64 bits, so -2^31 turns too
    bits = qFromLittleEndian<quint16>(h + 28);
  } else {
    return;
  }
  // A picture without pixels, or a negative width, is not a BMP the reader takes: it says so.
  if (width <= 0 || height == 0 || bits == 0) return;
  // width < 2^31 and bits < 2^16: the row's size stays below 2^45.
  const qint64 rowBytes = (width * bits + 31) / 32 * 4;
  const qint64 available = QFileInfo(path).size() - dataStart;
  if (available < 0 || height > available / rowBytes)
    FailDamaged(path, QStringLiteral("the picture data is cut short"));
}

}  // namespace

HeaderFacts QtHeader(const QString& path, const char* format) {
  QImageReader reader;
  Prepare(reader, path, format);
  const QSize size = reader.size();
  if (!size.isValid() && !reader.canRead()) Fail(path, reader.errorString());
  return {size.width(), size.height(), 0};
}

QImage DecodeQt(const QString& path, const char* format, bool refuseDamaged) {
  if (refuseDamaged && qstrcmp(format, "bmp") == 0) CheckBmpComplete(path);
  QImageReader reader;
  Prepare(reader, path, format);
  const QSize size = reader.size();
  if (size.isValid()) CheckPixelCount(path, size.width(), size.height());
  QImage image = reader.read();
  if (image.isNull()) Fail(path, reader.errorString());
  CheckPixelCount(path, image.width(), image.height());
  return ToCanonical(image);
}

}  // namespace tw::imaging_detail
