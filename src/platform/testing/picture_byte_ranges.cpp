// Strip and chunk positions of test pictures (see picture_byte_ranges.h).
#include "platform/testing/picture_byte_ranges.h"

#include "platform/imaging/imaging_internal.h"

#include <QFile>
#include <QtEndian>

#include <cstring>
#include <memory>

#include <tiffio.h>

namespace tw {

QList<ByteRange> TiffPixelDataRanges(const QString& path) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(QFile::encodeName(path).constData(), "r"),
                                              TIFFClose);
  if (!tif) imaging_detail::Fail(path, QStringLiteral("not a readable TIFF file"));
  const bool tiled = TIFFIsTiled(tif.get());
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif.get()) : TIFFNumberOfStrips(tif.get());
  uint64_t* offsets = nullptr;
  uint64_t* lengths = nullptr;
  if (!TIFFGetField(tif.get(), tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS, &offsets) ||
      !TIFFGetField(tif.get(), tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS, &lengths) ||
      !offsets || !lengths)
    imaging_detail::Fail(path, QStringLiteral("no strip positions"));
  QList<ByteRange> ranges;
  for (uint32_t i = 0; i < count; ++i) ranges.append({qint64(offsets[i]), qint64(lengths[i])});
  return ranges;
}

QList<ByteRange> PngChunkDataRanges(const QByteArray& png, const char* type) {
  QList<ByteRange> ranges;
  qint64 at = 8;  // after the signature
  while (at + 12 <= png.size()) {
    const qint64 length = qFromBigEndian<quint32>(png.constData() + at);
    if (std::memcmp(png.constData() + at + 4, type, 4) == 0) ranges.append({at + 8, length});
    at += 12 + length;
  }
  return ranges;
}

}  // namespace tw
