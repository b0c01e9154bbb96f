// A TIFF's samples as stored, through libtiff's strip and tile readers: no conversion to RGBA,
// which premultiplies an unassociated alpha at 8 bits and takes an unspecified extra sample for
// an associated alpha.
#include "platform/imaging/imaging_internal.h"
#include "platform/imaging/stored_samples.h"
#include "platform/imaging/tiff_deflate_check.h"
#include "platform/imaging/tiff_handle.h"

#include <QImage>

#include <algorithm>

namespace tw::imaging_detail {
namespace {

struct TiffFacts {
  uint32_t width = 0, height = 0;
  uint16_t bits = 1, samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
  uint16_t sampleFormat = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  uint16_t extraCount = 0;
  uint16_t* extraTypes = nullptr;
  bool hasPhotometric = false;
};

TiffFacts ReadFacts(TIFF* tif) {
  TiffFacts f;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &f.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &f.height);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &f.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &f.samples);
  f.hasPhotometric = TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &f.photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &f.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &f.sampleFormat);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &f.compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_ORIENTATION, &f.orientation);
  TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &f.extraCount, &f.extraTypes);
  return f;
}

// Unpacks `count` samples of `bits` each (1, 2, 4, 8 or 16; 16 in the host's byte order, as
// libtiff hands them out) from `in` into `out`, at every `step`-th sample from `first`.
void Unpack(const uint8_t* in, int bits, size_t count, StoredSamples& out, size_t first, size_t step) {
  if (bits == 16) {
    const auto* in16 = reinterpret_cast<const uint16_t*>(in);
    for (size_t i = 0; i < count; ++i) out.Set(first + i * step, in16[i]);
    return;
  }
  const int perByte = 8 / bits;
  const unsigned mask = (1u << bits) - 1;
  for (size_t i = 0; i < count; ++i) {
    const int shift = 8 - bits * (int(i % size_t(perByte)) + 1);
    out.Set(first + i * step, uint16_t((in[i / size_t(perByte)] >> shift) & mask));
  }
}

// A strip or tile that does not decode: damage, as libtiff's RGBA reader would decode past it.
[[noreturn]] void FailUnread(const QString& path, const TiffHandle& h) {
  FailDamaged(path, h.messages.error.empty() ? QStringLiteral("a strip or tile does not decode")
                                             : QString::fromStdString(h.messages.error));
}

// Every sample of the first directory, stored rows top first.
void ReadSamples(const QString& path, TiffHandle& h, const TiffFacts& f, StoredSamples& out) {
  TIFF* tif = h.tif;
  const size_t w = f.width, ht = f.height, spp = f.samples;
  const bool separate = f.planar == PLANARCONFIG_SEPARATE && spp > 1;
  const uint16_t planes = separate ? f.samples : 1;
  const size_t perRow = separate ? 1 : spp;  // samples of one pixel in one plane
  out.Allocate();
  h.messages.decoding = true;
  if (TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    const tmsize_t rowBytes = TIFFTileRowSize(tif);
    if (tw == 0 || th == 0 || tileBytes <= 0 || rowBytes <= 0) DecodeFail(path, h);
    std::vector<uint8_t> tile(static_cast<size_t>(tileBytes));
    for (uint16_t s = 0; s < planes; ++s)
      for (uint32_t ty = 0; ty < ht; ty += th)
        for (uint32_t tx = 0; tx < w; tx += tw) {
          if (TIFFReadTile(tif, tile.data(), tx, ty, 0, s) < 0) FailUnread(path, h);
          const size_t cols = std::min<size_t>(tw, w - tx);
          for (uint32_t r = 0; r < th && ty + r < ht; ++r) {
            Unpack(tile.data() + size_t(r) * size_t(rowBytes), f.bits, cols * perRow, out,
                   ((ty + r) * w + tx) * spp + s, separate ? spp : 1);
          }
        }
  } else {
    const tmsize_t rowBytes = TIFFScanlineSize(tif);
    if (rowBytes <= 0) DecodeFail(path, h);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (uint16_t s = 0; s < planes; ++s)
      for (uint32_t y = 0; y < ht; ++y) {
        if (TIFFReadScanline(tif, row.data(), y, s) < 0) FailUnread(path, h);
        Unpack(row.data(), f.bits, w * perRow, out, y * w * spp + s, separate ? spp : 1);
      }
  }
  if (!h.messages.error.empty()) FailDamaged(path, QString::fromStdString(h.messages.error));
  if (!h.messages.decodeWarning.empty())
    FailDamaged(path, QString::fromStdString(h.messages.decodeWarning));
  if (const std::string why = DamagedDeflateStrip(tif); !why.empty())
    FailDamaged(path, QString::fromStdString(why));
}

inline int To8Bits(uint32_t v, uint32_t max) { return int((v * 255u + max / 2) / max); }

}  // namespace

void TiffStored(const QString& path, StoredLayout& layout, StoredSamples* samples) {
  auto h = Open(path, "rm");
  const TiffFacts f = ReadFacts(h->tif);
  layout.format = QStringLiteral("tiff");
  layout.size = QSize(int(std::min<uint32_t>(f.width, INT32_MAX)), int(std::min<uint32_t>(f.height, INT32_MAX)));
  layout.orientation = f.orientation;
  layout.bitsPerSample = f.bits;
  layout.channels = f.samples;
  layout.maxValue = f.bits >= 1 && f.bits <= 16 ? (1 << f.bits) - 1 : 0;
  layout.photometric = f.hasPhotometric ? f.photometric : -1;
  layout.sampleFormat = f.sampleFormat;
  layout.extraSamples.assign(f.extraTypes, f.extraTypes + (f.extraTypes ? f.extraCount : 0));
  QString extras;
  for (int e : layout.extraSamples) extras += QString::number(e) + u' ';
  layout.coding = QStringLiteral("photometric %1, extra samples %2, sample format %3")
                      .arg(layout.photometric)
                      .arg(extras.trimmed())
                      .arg(f.sampleFormat);
  layout.lossy = f.compression == COMPRESSION_JPEG || f.compression == COMPRESSION_OJPEG;
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (f.photometric == PHOTOMETRIC_PALETTE && f.bits <= 16 &&
      TIFFGetField(h->tif, TIFFTAG_COLORMAP, &red, &green, &blue) && red)
    for (int i = 0; i < (1 << f.bits); ++i) layout.palette.append(QRgba64::fromRgba64(red[i], green[i], blue[i], 0xffff));
  if (!samples) return;
  samples->layout = layout;
  if (layout.lossy) Fail(path, QStringLiteral("its samples are compressed as JPEG"));
  if (f.photometric == PHOTOMETRIC_YCBCR)
    Fail(path, QStringLiteral("its colours are stored as YCbCr"));
  if (f.bits != 1 && f.bits != 2 && f.bits != 4 && f.bits != 8 && f.bits != 16)
    Fail(path, QStringLiteral("its samples have %1 bits").arg(f.bits));
  if (f.sampleFormat != SAMPLEFORMAT_UINT && f.sampleFormat != SAMPLEFORMAT_VOID)
    Fail(path, QStringLiteral("its samples are not whole numbers"));
  CheckPixelCount(path, f.width, f.height);
  if (std::int64_t(f.width) * f.height * f.samples > kMaxPixels * 4)
    Fail(path, QStringLiteral("the picture holds too many samples"));
  samples->channels = f.samples;
  samples->maxValue = layout.maxValue;
  ReadSamples(path, *h, f, *samples);
}

QImage TiffPictureAsStored(const QString& path, bool keepAlpha) {
  StoredLayout layout;
  StoredSamples s;
  TiffStored(path, layout, &s);
  const int photometric = layout.photometric;
  const bool rgb = photometric == PHOTOMETRIC_RGB;
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const bool palette = photometric == PHOTOMETRIC_PALETTE;
  const int colours = rgb ? 3 : 1;
  if (!(rgb || grey || palette) || s.channels < colours ||
      s.channels - colours != int(layout.extraSamples.size()) ||
      (palette && layout.palette.size() < (1 << layout.bitsPerSample)))
    Fail(path, QStringLiteral("its colours are not stored as RGB, grey or a palette"));
  // Only an unassociated alpha is a picture's own transparency kept as it is; an associated one
  // has its colours premultiplied as stored, and an unspecified extra sample is no alpha at all.
  int alpha = -1;
  if (keepAlpha && !layout.extraSamples.empty() && layout.extraSamples[0] == EXTRASAMPLE_UNASSALPHA)
    alpha = colours;
  const QSize size = layout.size;
  QImage image(size, alpha >= 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  const uint32_t max = uint32_t(s.maxValue);
  for (int y = 0; y < size.height(); ++y) {
    auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < size.width(); ++x) {
      int r, g, b;
      if (palette) {
        const QRgba64 c = layout.palette[s.At(x, y, 0)];
        r = To8Bits(c.red(), 65535), g = To8Bits(c.green(), 65535), b = To8Bits(c.blue(), 65535);
      } else if (grey) {
        const uint32_t v = s.At(x, y, 0);
        r = g = b = To8Bits(photometric == PHOTOMETRIC_MINISWHITE ? max - v : v, max);
      } else {
        r = To8Bits(s.At(x, y, 0), max), g = To8Bits(s.At(x, y, 1), max), b = To8Bits(s.At(x, y, 2), max);
      }
      out[x] = qRgba(r, g, b, alpha >= 0 ? To8Bits(s.At(x, y, alpha), max) : 255);
    }
  }
  return Apply(image, ExifDisplay(layout.orientation));
}

}  // namespace tw::imaging_detail
