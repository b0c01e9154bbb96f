// Tagged TIFF and PNG test pictures through libtiff and libpng (see test_pictures.h).
#include "platform/testing/test_pictures.h"

#include "platform/imaging/imaging_internal.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace tw {
namespace {

using imaging_detail::Fail;

// The picture in the recipe's layout, a row at a time as the file stores it (large test
// pictures would need their stored rows twice over in memory otherwise).
class Rows {
 public:
  // `deepBits`: 16 stores colour samples (RGB, RGBA, CMYK) in two bytes each.
  Rows(const TestPictureRecipe& r, int deepBits) : pixels_(r.pixels) {
    rgba_ = r.picture.convertToFormat(QImage::Format_ARGB32);
    // Only the conversion the layout needs: large test pictures convert slowly.
    if (r.pixels == PixelKind::Bilevel || r.pixels == PixelKind::Grey)
      grey_ = r.picture.convertToFormat(QImage::Format_Grayscale8);
    if (r.pixels == PixelKind::Palette) {
      indexed_ = r.picture.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither);
      palette = indexed_.colorTable();
    }
    switch (r.pixels) {
      case PixelKind::Rgba8:
      case PixelKind::Cmyk: samples = 4; break;
      case PixelKind::Bilevel: samples = 1; bits = 1; break;
      case PixelKind::Palette:
      case PixelKind::Grey: samples = 1; break;
      default: break;
    }
    const bool deepKind = r.pixels == PixelKind::Rgb8 || r.pixels == PixelKind::Rgba8 ||
                          r.pixels == PixelKind::Cmyk;
    if (deepBits == 16 && deepKind) bits = 16;
  }

  int samples = 3, bits = 8;
  QList<QRgb> palette;

  int Width() const { return rgba_.width(); }
  int Height() const { return rgba_.height(); }
  size_t Bytes() const { return (size_t(Width()) * size_t(samples) * size_t(bits) + 7) / 8; }

  // Row y as the file stores it (samples interleaved, in the machine's byte order).
  std::vector<uint8_t> Row(int y) const {
    std::vector<uint8_t> row(Bytes(), 0);
    const auto* in = reinterpret_cast<const QRgb*>(rgba_.constScanLine(y));
    for (int x = 0; x < Width(); ++x) {
      switch (pixels_) {
        case PixelKind::Bilevel:
          if (grey_.constScanLine(y)[x] >= 128) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
          break;
        case PixelKind::Palette: row[size_t(x)] = indexed_.constScanLine(y)[x]; break;
        case PixelKind::Grey: row[size_t(x)] = grey_.constScanLine(y)[x]; break;
        default: {
          const std::array<uint32_t, 4> values = SampleValues(in[x]);
          for (int s = 0; s < samples; ++s) Put(row, size_t(x) * size_t(samples) + size_t(s), values[size_t(s)]);
        }
      }
    }
    return row;
  }

  // One sample of every pixel of row y: a plane's row.
  std::vector<uint8_t> PlaneRow(int y, int sample) const {
    const std::vector<uint8_t> row = Row(y);
    const size_t bytes = size_t(bits) / 8;
    std::vector<uint8_t> plane(size_t(Width()) * bytes);
    for (size_t x = 0; x < size_t(Width()); ++x)
      std::memcpy(plane.data() + x * bytes, row.data() + (x * size_t(samples) + size_t(sample)) * bytes, bytes);
    return plane;
  }

 private:
  // The stored samples of a colour pixel at this depth. CMYK inks are the inverse of the plain
  // conversion red = (1 - cyan) (1 - black): as much black as the colour is dark, the colour
  // inks for the rest.
  std::array<uint32_t, 4> SampleValues(QRgb p) const {
    const uint32_t top = bits == 16 ? 65535 : 255, scale = top / 255;
    const uint32_t r = uint32_t(qRed(p)) * scale, g = uint32_t(qGreen(p)) * scale,
                   b = uint32_t(qBlue(p)) * scale, a = uint32_t(qAlpha(p)) * scale;
    if (pixels_ != PixelKind::Cmyk) return {r, g, b, a};
    const uint32_t lightest = std::max({r, g, b});
    auto ink = [&](uint32_t v) {
      return lightest == 0 ? 0u : top - uint32_t((uint64_t(v) * top + lightest / 2) / lightest);
    };
    return {ink(r), ink(g), ink(b), top - lightest};
  }

  void Put(std::vector<uint8_t>& row, size_t index, uint32_t value) const {
    if (bits == 16) {
      const uint16_t v = uint16_t(value);
      std::memcpy(row.data() + index * 2, &v, 2);
    } else {
      row[index] = uint8_t(value);
    }
  }

  PixelKind pixels_;
  QImage rgba_, grey_, indexed_;
};

void WriteTiff(const QString& path, const TestPictureRecipe& r) {
  const Rows rows(r, r.tiffBitsPerSample);
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
  if (!tif) Fail(path, QStringLiteral("cannot create the file"));
  std::unique_ptr<TIFF, void (*)(TIFF*)> guard(tif, TIFFClose);
  const uint32_t w = uint32_t(r.picture.width()), h = uint32_t(r.picture.height());
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, rows.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, rows.samples);
  const bool separate = r.tiffSeparatePlanes && rows.samples > 1;
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
  uint16_t photometric = PHOTOMETRIC_RGB;
  if (r.pixels == PixelKind::Bilevel || r.pixels == PixelKind::Grey) photometric = PHOTOMETRIC_MINISBLACK;
  if (r.pixels == PixelKind::Palette) photometric = PHOTOMETRIC_PALETTE;
  if (r.pixels == PixelKind::Cmyk) photometric = PHOTOMETRIC_SEPARATED;
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  if (r.pixels == PixelKind::Rgba8) {
    const uint16_t types[1] = {uint16_t(r.tiffExtraSample)};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, types);
  }
  std::vector<uint16_t> red(256), green(256), blue(256);
  if (r.pixels == PixelKind::Palette) {
    for (int i = 0; i < rows.palette.size() && i < 256; ++i) {
      red[size_t(i)] = uint16_t(qRed(rows.palette[i]) * 257);
      green[size_t(i)] = uint16_t(qGreen(rows.palette[i]) * 257);
      blue[size_t(i)] = uint16_t(qBlue(rows.palette[i]) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  uint16_t compression = COMPRESSION_NONE;
  switch (r.compression) {
    case TiffCompression::Lzw: compression = COMPRESSION_LZW; break;
    case TiffCompression::Deflate: compression = COMPRESSION_ADOBE_DEFLATE; break;
    case TiffCompression::PackBits: compression = COMPRESSION_PACKBITS; break;
    case TiffCompression::Jpeg: compression = COMPRESSION_JPEG; break;
    case TiffCompression::CcittG3: compression = COMPRESSION_CCITTFAX3; break;
    case TiffCompression::CcittG4: compression = COMPRESSION_CCITTFAX4; break;
    case TiffCompression::None: break;
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, r.tiffRowsPerStrip > 0 ? uint32_t(r.tiffRowsPerStrip) : h);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(r.tiffOrientation));
  if (!r.icc.isEmpty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(r.icc.size()), r.icc.constData());
  if (separate) {
    // Plane after plane, each from its first row to its last, as a compressed strip must be.
    for (int s = 0; s < rows.samples; ++s)
      for (uint32_t y = 0; y < h; ++y) {
        std::vector<uint8_t> plane = rows.PlaneRow(int(y), s);
        if (TIFFWriteScanline(tif, plane.data(), y, uint16_t(s)) < 0)
          Fail(path, QStringLiteral("cannot write a row"));
      }
  } else {
    for (uint32_t y = 0; y < h; ++y) {
      std::vector<uint8_t> row = rows.Row(int(y));
      if (TIFFWriteScanline(tif, row.data(), y, 0) < 0) Fail(path, QStringLiteral("cannot write a row"));
    }
  }
  if (!TIFFWriteDirectory(tif)) Fail(path, QStringLiteral("cannot write the directory"));
}

struct PngJump {
  std::jmp_buf jump;
};

void WritePng(const QString& path, const TestPictureRecipe& r) {
  if (r.pixels == PixelKind::Cmyk) Fail(path, QStringLiteral("PNG holds no CMYK"));
  const Rows rows(r, 8);
  FILE* fp = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!fp) Fail(path, QStringLiteral("cannot create the file"));
  auto jump = std::make_unique<PngJump>();
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, jump.get(),
      [](png_structp p, png_const_charp) {
        std::longjmp(static_cast<PngJump*>(png_get_error_ptr(p))->jump, 1);
      }, [](png_structp, png_const_charp) {});
  png_infop info = png_create_info_struct(png);
  // Everything the writer needs lives outside this frame, so the jump leaves nothing behind.
  std::vector<png_text> texts;
  std::vector<QByteArray> textBytes;
  QByteArray exif;
  std::vector<png_color> palette;
  auto row = std::make_unique<std::vector<uint8_t>>();
  std::vector<png_unknown_chunk> chunks;
  if (setjmp(jump->jump)) {
    png_destroy_write_struct(&png, &info);
    std::fclose(fp);
    Fail(path, QStringLiteral("cannot write the PNG file"));
  }
  png_init_io(png, fp);
  int colorType = PNG_COLOR_TYPE_RGB;
  if (r.pixels == PixelKind::Rgba8) colorType = PNG_COLOR_TYPE_RGB_ALPHA;
  if (r.pixels == PixelKind::Bilevel || r.pixels == PixelKind::Grey) colorType = PNG_COLOR_TYPE_GRAY;
  if (r.pixels == PixelKind::Palette) colorType = PNG_COLOR_TYPE_PALETTE;
  png_set_IHDR(png, info, png_uint_32(r.picture.width()), png_uint_32(r.picture.height()), rows.bits,
               colorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (r.pixels == PixelKind::Palette) {
    for (const QRgb c : rows.palette)
      palette.push_back(png_color{png_byte(qRed(c)), png_byte(qGreen(c)), png_byte(qBlue(c))});
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
  }
  if (!r.icc.isEmpty())
    png_set_iCCP(png, info, "test profile", PNG_COMPRESSION_TYPE_BASE,
                 reinterpret_cast<png_const_bytep>(r.icc.constData()), png_uint_32(r.icc.size()));
  for (const auto& [keyword, text] : r.texts) {
    textBytes.push_back(keyword);
    textBytes.push_back(text);
  }
  for (size_t i = 0; i + 1 < textBytes.size(); i += 2) {
    png_text t{};
    t.compression = PNG_TEXT_COMPRESSION_NONE;
    t.key = textBytes[i].data();
    t.text = textBytes[i + 1].data();
    t.text_length = size_t(textBytes[i + 1].size());
    texts.push_back(t);
  }
  if (!texts.empty()) png_set_text(png, info, texts.data(), int(texts.size()));
  if (!r.exifDate.isEmpty()) {
    ExifEdit edit;
    edit.dateTimeOriginal = r.exifDate;
    edit.xpTitle = r.exifXpTitle;
    edit.orientation = r.exifOrientation;
    exif = imaging_detail::EncodeExifBlock(edit);
    png_set_eXIf_1(png, info, png_uint_32(exif.size()), reinterpret_cast<png_bytep>(exif.data()));
  }
  for (const auto& [name, data] : r.privateChunks) {
    png_unknown_chunk c{};
    std::memcpy(c.name, name.constData(), std::min<size_t>(4, size_t(name.size())));
    c.data = reinterpret_cast<png_bytep>(const_cast<char*>(data.constData()));
    c.size = size_t(data.size());
    c.location = PNG_HAVE_IHDR;
    chunks.push_back(c);
  }
  if (!chunks.empty()) {
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(png, info, chunks.data(), int(chunks.size()));
  }
  png_write_info(png, info);
  for (int y = 0; y < rows.Height(); ++y) {
    *row = rows.Row(y);
    png_write_row(png, row->data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fclose(fp) != 0) Fail(path, QStringLiteral("cannot write the file"));
}

// Sets a SHORT or LONG entry of the first directory of a little-endian TIFF in place.
void SetTiffEntry(QByteArray& tiff, int tag, uint32_t value) {
  auto u16 = [&](int at) { return int(uchar(tiff[at])) | int(uchar(tiff[at + 1])) << 8; };
  const int ifd = u16(4) | u16(6) << 16;
  for (int i = 0, n = u16(ifd); i < n; ++i) {
    const int entry = ifd + 2 + 12 * i;
    if (u16(entry) != tag) continue;
    const int bytes = u16(entry + 2) == 3 ? 2 : 4;
    for (int b = 0; b < bytes; ++b) tiff[entry + 8 + b] = char((value >> (8 * b)) & 0xff);
  }
}

}  // namespace

void WriteTestTiffClaimingSize(const QString& path, int width, int height) {
  TestPictureRecipe recipe;
  recipe.picture = QImage(64, 16, QImage::Format_RGB32);
  recipe.picture.fill(Qt::darkCyan);
  recipe.compression = TiffCompression::Jpeg;
  WriteTestPicture(path, recipe);
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) Fail(path, QStringLiteral("cannot open the file"));
  QByteArray tiff = file.readAll();
  for (int tag : {TIFFTAG_IMAGEWIDTH, TIFFTAG_IMAGELENGTH, TIFFTAG_ROWSPERSTRIP})
    SetTiffEntry(tiff, tag, uint32_t(tag == TIFFTAG_IMAGEWIDTH ? width : height));
  const int sof = tiff.indexOf(QByteArray("\xFF\xC0", 2));
  if (sof < 0) Fail(path, QStringLiteral("no JPEG frame in the strip"));
  tiff[sof + 5] = char(height >> 8);
  tiff[sof + 6] = char(height & 0xff);
  tiff[sof + 7] = char(width >> 8);
  tiff[sof + 8] = char(width & 0xff);
  if (!file.seek(0) || file.write(tiff) != tiff.size()) Fail(path, QStringLiteral("cannot write the file"));
}

void SetTestTiffSize(const QString& path, int width, int height) {
  QFile file(path);
  if (!file.open(QIODevice::ReadWrite)) Fail(path, QStringLiteral("cannot open the file"));
  QByteArray tiff = file.readAll();
  if (!tiff.startsWith("II*")) Fail(path, QStringLiteral("not a little-endian TIFF"));
  SetTiffEntry(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  SetTiffEntry(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  if (!file.seek(0) || file.write(tiff) != tiff.size()) Fail(path, QStringLiteral("cannot write the file"));
}

QByteArray PngWithDeclaredHeight(QByteArray png, int height) {
  // The signature (8 bytes), then IHDR: length, type, width, height ..., its CRC over type and data.
  constexpr int kType = 12, kHeight = 20, kDataLength = 13;
  if (png.size() < kType + 4 + kDataLength + 4 || png.mid(kType, 4) != "IHDR") return {};
  for (int b = 0; b < 4; ++b) png[kHeight + b] = char((uint32_t(height) >> (8 * (3 - b))) & 0xff);
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + kType), 4 + kDataLength);
  for (int b = 0; b < 4; ++b) png[kType + 4 + kDataLength + b] = char((crc >> (8 * (3 - b))) & 0xff);
  return png;
}

void WriteTestPicture(const QString& path, const TestPictureRecipe& recipe) {
  const QString ext = imaging_detail::NormalizedExtension(path, true);
  if (ext == u"png") WritePng(path, recipe);
  else WriteTiff(path, recipe);
}

namespace {

// Reads a PNG file whole and hands its info to `use` (nothing when unreadable).
template <typename F>
void WithPngInfo(const QString& path, F&& use) {
  FILE* fp = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!fp) return;
  auto jump = std::make_unique<PngJump>();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, jump.get(),
      [](png_structp p, png_const_charp) {
        std::longjmp(static_cast<PngJump*>(png_get_error_ptr(p))->jump, 1);
      }, [](png_structp, png_const_charp) {});
  png_infop info = png_create_info_struct(png);
  if (setjmp(jump->jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(fp);
    return;
  }
  png_init_io(png, fp);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  use(png, info);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(fp);
}

}  // namespace

QByteArray ReadTestIccProfile(const QString& path) {
  QByteArray icc;
  const QByteArray head = imaging_detail::ReadHead(path, 4);
  if (head.startsWith("II") || head.startsWith("MM")) {
    try {
      return imaging_detail::ReadTiffIccProfile(path);
    } catch (const ImageError&) {
      return {};
    }
  }
  WithPngInfo(path, [&](png_structp png, png_infop info) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep data = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &data, &length) && data)
      icc = QByteArray(reinterpret_cast<const char*>(data), int(length));
  });
  return icc;
}

QList<QPair<QByteArray, QByteArray>> ReadTestPngTexts(const QString& path) {
  QList<QPair<QByteArray, QByteArray>> result;
  WithPngInfo(path, [&](png_structp png, png_infop info) {
    png_textp text = nullptr;
    int count = 0;
    png_get_text(png, info, &text, &count);
    for (int i = 0; i < count; ++i) {
      const size_t length = text[i].text_length ? text[i].text_length : text[i].itxt_length;
      result.append({QByteArray(text[i].key), QByteArray(text[i].text, qsizetype(length))});
    }
  });
  return result;
}

}  // namespace tw
