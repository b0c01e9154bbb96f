// PNG through libpng. libpng reports errors by longjmp to the setjmp point of the calling
// function; state that must survive the jump lives in a heap struct reached by pointer.
#include "platform/imaging/box_reducer.h"
#include "platform/imaging/imaging_internal.h"
#include "platform/imaging/stored_samples.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <png.h>

namespace tw::imaging_detail {
namespace {

struct PngState {
  FILE* fp = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  bool headerOnly = false;
  bool tooLarge = false;
  bool wantIcc = false;
  bool refuseDamaged = false;
  int boxWidth = 0, boxHeight = 0;  // a thumbnail box: decode reduced, row by row
  QByteArray icc;
  HeaderFacts facts;
  int colorType = 0, depth = 0;
  bool interlaced = false, transparentColour = false;
  QImage image;
  std::vector<png_bytep> rows;
  std::unique_ptr<BoxReducer> reducer;
  std::vector<QRgb> row;
  char message[256] = "unknown error";
  ~PngState() {
    if (fp) std::fclose(fp);
  }
};

void PngError(png_structp png, png_const_charp msg) {
  auto* s = static_cast<PngState*>(png_get_error_ptr(png));
  std::snprintf(s->message, sizeof s->message, "%s", msg ? msg : "error");
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// libpng reads past some damage on its own: an ancillary chunk with a broken checksum is dropped
// with a warning, and "benign" errors (too much image data, a chunk that does not parse) are
// warnings while reading. A picture that is to replace its file must stop there instead: what
// was dropped would be gone from the new file.
void StopAtDamage(png_structp png) {
  png_set_crc_action(png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_set_benign_errors(png, 0);
}

// Reads the picture row by row into a BoxReducer, so only a row and the reduced picture are
// ever held. Interlaced files are read pass by pass, each pass's rows placed where they belong.
// Runs inside RunRead's setjmp frame.
void ReadReduced(PngState* s, int reduction, bool alpha) {
  const int w = s->facts.width, h = s->facts.height;
  const bool interlaced = png_get_interlace_type(s->png, s->info) == PNG_INTERLACE_ADAM7;
  png_read_update_info(s->png, s->info);
  s->reducer = std::make_unique<BoxReducer>(
      w, h, reduction, alpha, interlaced ? BoxReducer::Order::Any : BoxReducer::Order::TopDown);
  s->row.resize(size_t(w));
  auto* bytes = reinterpret_cast<png_bytep>(s->row.data());
  if (!interlaced) {
    for (int y = 0; y < h; ++y) {
      png_read_row(s->png, bytes, nullptr);
      s->reducer->AddRow(y, s->row.data(), false);
    }
  } else {
    for (int pass = 0; pass < 7; ++pass) {
      const int cols = int(PNG_PASS_COLS(png_uint_32(w), pass));
      const int rows = int(PNG_PASS_ROWS(png_uint_32(h), pass));
      if (cols == 0 || rows == 0) continue;  // libpng skips empty passes
      for (int yp = 0; yp < rows; ++yp) {
        png_read_row(s->png, bytes, nullptr);
        s->reducer->AddPixels(int(PNG_ROW_FROM_PASS_ROW(png_uint_32(yp), pass)), int(PNG_PASS_START_COL(pass)),
                              1 << PNG_PASS_COL_SHIFT(pass), cols, s->row.data(), false);
      }
    }
  }
  png_read_end(s->png, nullptr);
  png_destroy_read_struct(&s->png, &s->info, nullptr);
  s->image = s->reducer->Take();
  s->reducer.reset();
  if (s->image.isNull()) std::snprintf(s->message, sizeof s->message, "out of memory");
}

// The read and info structures of `s`; false (nothing left to free) when they cannot be made.
bool CreatePngRead(PngState* s) {
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, PngError, PngWarning);
  if (!s->png) return false;
  s->info = png_create_info_struct(s->png);
  if (!s->info) {
    png_destroy_read_struct(&s->png, nullptr, nullptr);
    return false;
  }
  return true;
}

// Reads the header of the file into `s->info`, with the size limits of every read. Called inside
// the caller's setjmp frame: a libpng error jumps back there.
void ReadPngHeader(PngState* s, bool stopAtDamage) {
  if (stopAtDamage) StopAtDamage(s->png);
  png_init_io(s->png, s->fp);
  png_set_user_limits(s->png, 1'000'000, 1'000'000);
  png_read_info(s->png, s->info);
}

bool RunRead(PngState* s) {
  if (!CreatePngRead(s)) return false;
  if (setjmp(png_jmpbuf(s->png))) {
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    return false;
  }
  ReadPngHeader(s, s->refuseDamaged);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(s->png, s->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  s->facts.width = int(w);
  s->facts.height = int(h);
  s->colorType = colorType;
  s->depth = depth;
  s->interlaced = interlace != PNG_INTERLACE_NONE;
  s->transparentColour = png_get_valid(s->png, s->info, PNG_INFO_tRNS) != 0;
  png_uint_32 resX = 0, resY = 0;
  int unit = 0;
  if (png_get_pHYs(s->png, s->info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER)
    s->facts.dpiX = int(resX * 0.0254 + 0.5);
  if (s->headerOnly) {
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    return true;
  }
  if (s->wantIcc) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(s->png, s->info, &name, &compression, &profile, &length) && profile)
      s->icc = QByteArray(reinterpret_cast<const char*>(profile), int(length));
  }
  if (std::int64_t(w) * h > kMaxPixels) {
    s->tooLarge = true;
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    return true;
  }
  const bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(s->png, s->info, PNG_INFO_tRNS);
  png_set_expand(s->png);
  png_set_scale_16(s->png);  // 16 bits to 8 rounded, not cut
  png_set_gray_to_rgb(s->png);
  png_set_bgr(s->png);
  if (!alpha) png_set_filler(s->png, 0xFF, PNG_FILLER_AFTER);
  const int reduction = ReductionToCover(int(w), int(h), s->boxWidth, s->boxHeight);
  if (reduction > 1) {
    ReadReduced(s, reduction, alpha);
    return true;
  }
  png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  s->image = QImage(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (s->image.isNull()) png_error(s->png, "out of memory");
  s->rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) s->rows[y] = s->image.scanLine(int(y));
  png_read_image(s->png, s->rows.data());
  png_read_end(s->png, nullptr);
  png_destroy_read_struct(&s->png, &s->info, nullptr);
  return true;
}

// The samples as stored, for StoredSamples: palette indices, grey levels and colours at their
// own depth (below 8 bits one to a byte), nothing expanded, stripped or premultiplied. Runs
// inside its own setjmp frame.
struct PngStoredRead {
  StoredLayout* layout = nullptr;
  StoredSamples* samples = nullptr;
  std::vector<png_byte> raw;
  std::vector<png_bytep> rows;
};

bool RunStoredRead(PngState* s, PngStoredRead* r) {
  if (!CreatePngRead(s)) return false;
  if (setjmp(png_jmpbuf(s->png))) {
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    return false;
  }
  // The layout alone is read as the decoders read it; samples stop at damage.
  ReadPngHeader(s, r->samples != nullptr);
  png_uint_32 w = 0, h = 0;
  int depth = 0, colorType = 0, interlace = 0;
  png_get_IHDR(s->png, s->info, &w, &h, &depth, &colorType, &interlace, nullptr, nullptr);
  StoredLayout& layout = *r->layout;
  layout.format = QStringLiteral("png");
  layout.size = QSize(int(w), int(h));
  layout.bitsPerSample = depth;
  layout.channels = png_get_channels(s->png, s->info);
  layout.maxValue = (1 << depth) - 1;
  png_bytep trnsAlpha = nullptr;
  int trnsCount = 0;
  png_color_16p trnsColour = nullptr;
  const bool trns = png_get_tRNS(s->png, s->info, &trnsAlpha, &trnsCount, &trnsColour) != 0;
  QString transparent = QStringLiteral("none");
  if (trns && colorType != PNG_COLOR_TYPE_PALETTE && trnsColour)
    transparent = colorType == PNG_COLOR_TYPE_GRAY
                      ? QString::number(trnsColour->gray)
                      : QStringLiteral("%1 %2 %3").arg(trnsColour->red).arg(trnsColour->green).arg(trnsColour->blue);
  layout.coding = QStringLiteral("colour type %1, transparent colour %2").arg(colorType).arg(transparent);
  layout.pngColourType = colorType;
  layout.transparentColour = trns;
  png_colorp plte = nullptr;
  int plteCount = 0;
  if (colorType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(s->png, s->info, &plte, &plteCount) && plte)
    for (int i = 0; i < plteCount; ++i) {
      const int a = trnsAlpha && i < trnsCount ? trnsAlpha[i] : 255;
      layout.palette.append(QRgba64::fromRgba(plte[i].red, plte[i].green, plte[i].blue, quint8(a)));
    }
  if (!r->samples) {
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    return true;
  }
  if (std::int64_t(w) * h > kMaxPixels) {
    s->tooLarge = true;
    png_destroy_read_struct(&s->png, &s->info, nullptr);
    return true;
  }
  if (depth < 8) png_set_packing(s->png);
  png_set_interlace_handling(s->png);
  png_read_update_info(s->png, s->info);
  const size_t rowBytes = png_get_rowbytes(s->png, s->info);
  r->raw.resize(rowBytes * h);
  r->rows.resize(h);
  for (png_uint_32 y = 0; y < h; ++y) r->rows[y] = r->raw.data() + rowBytes * y;
  png_read_image(s->png, r->rows.data());
  png_read_end(s->png, nullptr);
  png_destroy_read_struct(&s->png, &s->info, nullptr);
  StoredSamples& out = *r->samples;
  out.channels = layout.channels;
  out.maxValue = layout.maxValue;
  const size_t count = size_t(w) * h * size_t(layout.channels);
  out.layout.size = layout.size;
  out.Allocate();
  for (size_t i = 0; i < count; ++i)
    out.Set(i, depth == 16 ? uint16_t(r->raw[2 * i] << 8 | r->raw[2 * i + 1]) : r->raw[i]);
  return true;
}

std::unique_ptr<PngState> Read(const QString& path, bool headerOnly, bool wantIcc = false,
                               int boxWidth = 0, int boxHeight = 0, bool refuseDamaged = false) {
  auto s = std::make_unique<PngState>();
  s->headerOnly = headerOnly;
  s->wantIcc = wantIcc;
  s->refuseDamaged = refuseDamaged;
  s->boxWidth = boxWidth;
  s->boxHeight = boxHeight;
  s->fp = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!s->fp) Fail(path, QStringLiteral("cannot open the file"));
  if (!RunRead(s.get())) {
    if (refuseDamaged) FailDamaged(path, QString::fromLatin1(s->message));
    Fail(path, QString::fromLatin1(s->message));
  }
  if (s->tooLarge) CheckPixelCount(path, s->facts.width, s->facts.height);
  if (!headerOnly && s->image.isNull()) Fail(path, QString::fromLatin1(s->message));
  return s;
}

// The source file of a rewrite, read whole with every chunk kept, so that its ancillary
// chunks can be written into the new file. Its structs stay alive until the write is done:
// the chunk data written are the ones libpng holds here.
struct PngCarryState {
  FILE* fp = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  char message[256] = "unknown error";
  ~PngCarryState() {
    if (png) png_destroy_read_struct(&png, &info, nullptr);
    if (fp) std::fclose(fp);
  }
};

bool RunCarryRead(PngCarryState* s) {
  s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, nullptr, PngWarning);
  if (!s->png) return false;
  png_set_error_fn(s->png, s, [](png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngCarryState*>(png_get_error_ptr(png));
    std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "error");
    png_longjmp(png, 1);
  }, PngWarning);
  s->info = png_create_info_struct(s->png);
  if (!s->info) return false;
  if (setjmp(png_jmpbuf(s->png))) return false;
  StopAtDamage(s->png);  // a chunk dropped here would be missing from the rewritten file
  png_init_io(s->png, s->fp);
  png_set_user_limits(s->png, 1'000'000, 1'000'000);
  png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
  png_read_png(s->png, s->info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

struct PngWriteState {
  FILE* fp = nullptr;
  png_structp png = nullptr;
  png_infop info = nullptr;
  const QImage* image = nullptr;
  const SaveParameters* params = nullptr;
  const PngCarryState* carry = nullptr;
  const std::function<QByteArray(const QByteArray&)>* editExif = nullptr;
  QByteArray exif;  // the edited EXIF block, alive until written
  std::vector<png_bytep> rows;
  std::vector<uint8_t> packed;
  bool notKept = false;
  char message[256] = "unknown error";
};

// Copies the source's ancillary chunks into the new file's info. A chunk that cannot be
// carried over (one whose meaning depends on the pixel data, or an unknown one marked unsafe
// to copy) stops the write: the caller keeps the original.
void CarryChunks(PngWriteState* s, int writtenColorType) {
  png_structp rp = s->carry->png;
  png_infop ri = s->carry->info;
  png_structp wp = s->png;
  png_infop wi = s->info;
  auto refuse = [&](const char* what) {
    s->notKept = true;
    std::snprintf(s->message, sizeof s->message, "its %s chunk cannot be carried over", what);
    png_longjmp(wp, 1);
  };
  if (png_get_valid(rp, ri, PNG_INFO_oFFs)) refuse("oFFs");
  if (png_get_valid(rp, ri, PNG_INFO_pCAL)) refuse("pCAL");
  if (png_get_valid(rp, ri, PNG_INFO_sCAL)) refuse("sCAL");
  if (png_get_valid(rp, ri, PNG_INFO_sPLT)) refuse("sPLT");
  if (png_get_valid(rp, ri, PNG_INFO_hIST)) refuse("hIST");
  const int sourceColorType = png_get_color_type(rp, ri);
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(rp, ri, &gamma)) png_set_gAMA_fixed(wp, wi, gamma);
  png_fixed_point wx, wy, rx, ry, gx, gy, bx, by;
  if (png_get_cHRM_fixed(rp, ri, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by))
    png_set_cHRM_fixed(wp, wi, wx, wy, rx, ry, gx, gy, bx, by);
  int intent = 0;
  if (png_get_sRGB(rp, ri, &intent)) png_set_sRGB(wp, wi, intent);
  png_charp iccName = nullptr;
  int iccCompression = 0;
  png_bytep icc = nullptr;
  png_uint_32 iccLength = 0;
  if (png_get_iCCP(rp, ri, &iccName, &iccCompression, &icc, &iccLength) && icc)
    png_set_iCCP(wp, wi, iccName, iccCompression, icc, iccLength);
  // Significant bits and background are stated per channel of the colour type.
  if ((sourceColorType & ~PNG_COLOR_MASK_ALPHA) == (writtenColorType & ~PNG_COLOR_MASK_ALPHA)) {
    png_color_8p sig = nullptr;
    if (png_get_sBIT(rp, ri, &sig) && sig) png_set_sBIT(wp, wi, sig);
    png_color_16p background = nullptr;
    if (png_get_bKGD(rp, ri, &background) && background) png_set_bKGD(wp, wi, background);
  }
  png_timep time = nullptr;
  if (png_get_tIME(rp, ri, &time) && time) png_set_tIME(wp, wi, time);
  png_textp text = nullptr;
  int textCount = 0;
  if (png_get_text(rp, ri, &text, &textCount) > 0 && text) png_set_text(wp, wi, text, textCount);
  png_uint_32 exifLength = 0;
  png_bytep exif = nullptr;
  if (png_get_eXIf_1(rp, ri, &exifLength, &exif) && exif && exifLength > 0) {
    s->exif = QByteArray(reinterpret_cast<const char*>(exif), int(exifLength));
    if (s->editExif && *s->editExif) s->exif = (*s->editExif)(s->exif);
    png_set_eXIf_1(wp, wi, png_uint_32(s->exif.size()),
                   reinterpret_cast<png_bytep>(s->exif.data()));
  }
  png_unknown_chunkp unknown = nullptr;
  const int unknownCount = png_get_unknown_chunks(rp, ri, &unknown);
  for (int i = 0; i < unknownCount; ++i)
    if ((unknown[i].name[3] & 0x20) == 0) refuse(reinterpret_cast<const char*>(unknown[i].name));
  if (unknownCount > 0) {
    png_set_keep_unknown_chunks(wp, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_unknown_chunks(wp, wi, unknown, unknownCount);
  }
}

bool RunWrite(PngWriteState* s) {
  s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, nullptr, nullptr);
  if (!s->png) return false;
  png_set_error_fn(s->png, s, [](png_structp png, png_const_charp msg) {
    auto* st = static_cast<PngWriteState*>(png_get_error_ptr(png));
    std::snprintf(st->message, sizeof st->message, "%s", msg ? msg : "error");
    png_longjmp(png, 1);
  }, PngWarning);
  s->info = png_create_info_struct(s->png);
  if (!s->info) {
    png_destroy_write_struct(&s->png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(s->png))) {
    png_destroy_write_struct(&s->png, &s->info);
    return false;
  }
  png_init_io(s->png, s->fp);
  const bool bilevel = s->image->format() == QImage::Format_Grayscale8;
  const bool alpha = s->image->format() == QImage::Format_ARGB32;
  const int colorType = bilevel ? PNG_COLOR_TYPE_GRAY : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
  png_set_IHDR(s->png, s->info, png_uint_32(s->image->width()), png_uint_32(s->image->height()),
               bilevel ? 1 : 8, colorType,
               s->params->pngInterlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (s->carry) CarryChunks(s, colorType);
  png_set_compression_level(s->png, std::clamp(s->params->pngCompression, 0, 9));
  if (s->params->dpiX > 0) {
    const int dpiY = s->params->dpiY > 0 ? s->params->dpiY : s->params->dpiX;
    png_set_pHYs(s->png, s->info, png_uint_32(s->params->dpiX / 0.0254 + 0.5),
                 png_uint_32(dpiY / 0.0254 + 0.5), PNG_RESOLUTION_METER);
  }
  png_write_info(s->png, s->info);
  s->rows.resize(size_t(s->image->height()));
  if (bilevel) {
    // 1 bit per pixel, 1 = white, rows packed from the most significant bit.
    const int w = s->image->width();
    const size_t stride = size_t(w + 7) / 8;
    s->packed.assign(stride * size_t(s->image->height()), 0);
    for (int y = 0; y < s->image->height(); ++y) {
      const uchar* in = s->image->constScanLine(y);
      png_bytep out = s->packed.data() + stride * size_t(y);
      for (int x = 0; x < w; ++x)
        if (in[x] >= 128) out[x / 8] |= png_byte(0x80 >> (x % 8));
      s->rows[size_t(y)] = out;
    }
  } else {
    png_set_bgr(s->png);
    if (!alpha) png_set_filler(s->png, 0, PNG_FILLER_AFTER);  // drop the 4th byte of RGB32
    for (int y = 0; y < s->image->height(); ++y)
      s->rows[size_t(y)] = const_cast<png_bytep>(s->image->constScanLine(y));
  }
  png_write_image(s->png, s->rows.data());
  png_write_end(s->png, nullptr);
  png_destroy_write_struct(&s->png, &s->info);
  return true;
}

}  // namespace

HeaderFacts PngHeader(const QString& path) { return Read(path, true)->facts; }

QImage DecodePng(const QString& path, const LoadOptions& options) {
  const bool colorManage = options.colorManage;
  auto s = Read(path, false, colorManage, options.targetWidth, options.targetHeight,
               options.refuseDamaged);
  QImage image = std::move(s->image);
  if (colorManage) ApplyIccProfile(image, s->icc);
  if (s->facts.dpiX > 0) {
    image.setDotsPerMeterX(int(s->facts.dpiX / 0.0254 + 0.5));
    image.setDotsPerMeterY(image.dotsPerMeterX());
  }
  return image;
}

void PngLayout(const QString& path, PictureLayout& layout) {
  auto s = Read(path, true);
  layout.frameCount = 1;
  layout.pngInterlaced = s->interlaced;
  layout.dpiX = layout.dpiY = s->facts.dpiX;
}

void PngStored(const QString& path, StoredLayout& layout, StoredSamples* samples) {
  auto s = std::make_unique<PngState>();
  s->fp = std::fopen(QFile::encodeName(path).constData(), "rb");
  if (!s->fp) Fail(path, QStringLiteral("cannot open the file"));
  PngStoredRead read;
  read.layout = &layout;
  read.samples = samples;
  if (!RunStoredRead(s.get(), &read)) FailDamaged(path, QString::fromLatin1(s->message));
  if (s->tooLarge) CheckPixelCount(path, layout.size.width(), layout.size.height());
  if (samples) samples->layout = layout;
}

void EncodePng(const QImage& source, const QString& path, const SaveParameters& params,
               const QString& carryFrom, const std::function<QByteArray(const QByteArray&)>& editExif) {
  const QImage image = params.bilevel
                           ? Flatten(source, Qt::white).convertToFormat(QImage::Format_Grayscale8)
                           : ToCanonical(source);
  std::unique_ptr<PngCarryState> carry;
  if (!carryFrom.isEmpty()) {
    carry = std::make_unique<PngCarryState>();
    carry->fp = std::fopen(QFile::encodeName(carryFrom).constData(), "rb");
    if (!carry->fp) Fail(carryFrom, QStringLiteral("cannot open the file"));
    if (!RunCarryRead(carry.get())) FailDamaged(carryFrom, QString::fromLatin1(carry->message));
  }
  auto s = std::make_unique<PngWriteState>();
  s->image = &image;
  s->params = &params;
  s->carry = carry.get();
  s->editExif = &editExif;
  s->fp = std::fopen(QFile::encodeName(path).constData(), "wb");
  if (!s->fp) Fail(path, QStringLiteral("cannot create the file"));
  const bool ok = RunWrite(s.get());
  const bool closed = std::fclose(s->fp) == 0;
  if (s->notKept) NotKept(carryFrom, QString::fromLatin1(s->message));
  if (!ok) Fail(path, QString::fromLatin1(s->message));
  if (!closed) Fail(path, QStringLiteral("cannot write the file"));
}

}  // namespace tw::imaging_detail
