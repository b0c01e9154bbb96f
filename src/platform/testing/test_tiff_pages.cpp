// Multi-page TIFF test files through libtiff (see test_tiff_pages.h).
#include "platform/testing/test_tiff_pages.h"

#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <memory>
#include <vector>

#include <tiffio.h>

namespace tw {
namespace {

using imaging_detail::Fail;

struct Closer {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, Closer>;

TiffPtr Open(const QString& path, const char* mode) {
  return TiffPtr(TIFFOpen(QFile::encodeName(path).constData(), mode));
}

}  // namespace

void WriteTestTiffPages(const QString& path, const QList<QColor>& pages, QSize size,
                        const QByteArray& xmp) {
  const TiffPtr tif = Open(path, "w");
  if (!tif) Fail(path, QStringLiteral("cannot create the file"));
  const auto w = uint32_t(size.width()), h = uint32_t(size.height());
  for (qsizetype page = 0; page < pages.size(); ++page) {
    TIFF* t = tif.get();
    TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    TIFFSetField(t, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(pages.size()));
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    if (page == 0 && !xmp.isEmpty())
      TIFFSetField(t, TIFFTAG_XMLPACKET, uint32_t(xmp.size()), xmp.constData());
    const QColor c = pages[page];
    std::vector<uint8_t> row(size_t(w) * 3);
    for (uint32_t x = 0; x < w; ++x) {
      row[x * 3] = uint8_t(c.red());
      row[x * 3 + 1] = uint8_t(c.green());
      row[x * 3 + 2] = uint8_t(c.blue());
    }
    for (uint32_t y = 0; y < h; ++y)
      if (TIFFWriteScanline(t, row.data(), y, 0) < 0) Fail(path, QStringLiteral("cannot write a row"));
    if (!TIFFWriteDirectory(t)) Fail(path, QStringLiteral("cannot write a page"));
  }
}

QList<QColor> ReadTestTiffPageColors(const QString& path) {
  QList<QColor> colors;
  const TiffPtr tif = Open(path, "r");
  if (!tif) return colors;
  do {
    uint32_t w = 0, h = 0;
    TIFFGetField(tif.get(), TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif.get(), TIFFTAG_IMAGELENGTH, &h);
    std::vector<uint32_t> pixels(size_t(w) * h);
    if (w == 0 || h == 0 || !TIFFReadRGBAImageOriented(tif.get(), w, h, pixels.data(), ORIENTATION_TOPLEFT, 0))
      return {};
    const uint32_t p = pixels[0];
    colors.append(QColor(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))));
  } while (TIFFReadDirectory(tif.get()));
  return colors;
}

QByteArray ReadTestTiffXmp(const QString& path) {
  const TiffPtr tif = Open(path, "r");
  uint32_t length = 0;
  void* data = nullptr;
  if (!tif || !TIFFGetField(tif.get(), TIFFTAG_XMLPACKET, &length, &data) || !data) return {};
  return QByteArray(static_cast<const char*>(data), qsizetype(length));
}

}  // namespace tw
