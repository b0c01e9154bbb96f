// BMP (with its RLE variants), ICO/CUR, PNM and WBMP through Qt's own readers, with the
// format fixed by the extension or signature (Qt may not guess).
#include "platform/imaging/imaging_internal.h"

#include <QImageReader>

namespace tw::imaging_detail {
namespace {

void Prepare(QImageReader& reader, const QString& path, const char* format) {
  reader.setFileName(path);
  reader.setFormat(format);
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
}

}  // namespace

HeaderFacts QtHeader(const QString& path, const char* format) {
  QImageReader reader;
  Prepare(reader, path, format);
  const QSize size = reader.size();
  if (!size.isValid() && !reader.canRead()) Fail(path, reader.errorString());
  return {size.width(), size.height(), 0};
}

QImage DecodeQt(const QString& path, const char* format) {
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
