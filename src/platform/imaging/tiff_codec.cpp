// TIFF (and TIFF-wrapped fax) through libtiff. Errors go to a per-handle handler that keeps
// the message (libtiff's default prints to stderr, tiff_handle.h); warnings are muted, but those
// met while the pixels are decoded are noted: libtiff reports a damaged strip and decodes on (an
// error or a warning of the strip's codec), and such a picture must not be written back over
// its file.
#include "platform/imaging/box_reducer.h"
#include "platform/imaging/imaging_internal.h"
#include "platform/imaging/orientation.h"
#include "platform/imaging/stored_samples.h"
#include "platform/imaging/tiff_deflate_check.h"
#include "platform/imaging/tiff_handle.h"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include <tiffio.h>

namespace tw::imaging_detail {
namespace {

int DpiOf(TIFF* tif) {
  float res = 0;
  uint16_t unit = RESUNIT_INCH;
  if (!TIFFGetField(tif, TIFFTAG_XRESOLUTION, &res) || res <= 0) return 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  if (unit == RESUNIT_CENTIMETER) return int(res * 2.54f + 0.5f);
  if (unit == RESUNIT_INCH) return int(res + 0.5f);
  return 0;
}

// How the stored rows are shown: as the Orientation tag says (ExifDisplay: TIFF numbers the
// eight ways as EXIF does). Orientations 1 to 4 only flip: libtiff's RGBA reader flips the rows
// as it reads them, and every decode here flips them the same way. Orientations 5 to 8 put the
// stored rows upright as columns, which libtiff's reader cannot do (asked for a top-left result
// it only flips, and so shows such a picture mirrored): their rows are read as stored, with no
// flip, and the decoded (or reduced) picture is turned afterwards (TurnUpright).
struct Flips {
  bool x = false, y = false;
};

Flips FlipsFor(uint16_t orientation) {
  const Orientation shown = ExifDisplay(orientation);
  if (shown.SwapsSides()) return {};
  return {shown.flipX, shown.flipY};
}

// Whether the picture stands with its stored rows as columns (its width and height swap).
bool SwapsSides(uint16_t orientation) { return ExifDisplay(orientation).SwapsSides(); }

// The picture of rows read as stored, turned the way its orientation 5 to 8 says it stands.
QImage TurnUpright(const QImage& stored, uint16_t orientation) {
  if (!SwapsSides(orientation)) return stored;
  return Apply(stored, ExifDisplay(orientation));
}

// The orientation to ask libtiff's RGBA reader for a whole picture: top-left, for which it flips
// the rows of orientations 1 to 4 as FlipsFor says, or for 5 to 8 the file's own value, for
// which it leaves the rows as stored.
uint16_t WholeRequestFor(uint16_t fileOrientation) {
  return SwapsSides(fileOrientation) ? fileOrientation : uint16_t(ORIENTATION_TOPLEFT);
}

// The full-size decode: the whole raster at once, flipped by libtiff as FlipsFor says. The rows
// of orientations 5 to 8 come as stored and are put where they stand while they are converted
// (each stored row a column), so the picture is upright without a second full-size copy.
QImage DecodeTiffWhole(const QString& path, TiffHandle& h, uint32_t w, uint32_t ht, bool alpha,
                       uint16_t orientation) {
  std::vector<uint32_t> raster(size_t(w) * ht);
  if (!TIFFReadRGBAImageOriented(h.tif, w, ht, raster.data(), WholeRequestFor(orientation), 0))
    Fail(path, h.messages.error.empty() ? QStringLiteral("cannot decode the picture")
                                        : QString::fromStdString(h.messages.error));
  const bool swaps = SwapsSides(orientation);
  // libtiff returns associated (premultiplied) alpha packed as ABGR.
  QImage image(int(swaps ? ht : w), int(swaps ? w : ht),
               alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  auto colour = [alpha](uint32_t p) {
    return qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), alpha ? int(TIFFGetA(p)) : 255);
  };
  if (!swaps) {
    for (uint32_t y = 0; y < ht; ++y) {
      auto* out = reinterpret_cast<QRgb*>(image.scanLine(int(y)));
      const uint32_t* in = raster.data() + size_t(y) * w;
      for (uint32_t x = 0; x < w; ++x) out[x] = colour(in[x]);
    }
    return image;
  }
  // Each stored pixel goes where the tag shows it (stored rows become columns).
  const Orientation shown = ExifDisplay(orientation);
  const QSize stored{int(w), int(ht)};
  auto* bits = reinterpret_cast<uchar*>(image.bits());
  const qsizetype stride = image.bytesPerLine();
  for (uint32_t y = 0; y < ht; ++y) {
    const uint32_t* in = raster.data() + size_t(y) * w;
    for (uint32_t x = 0; x < w; ++x) {
      const QPoint to = Map(shown, stored, QPoint(int(x), int(y)));
      reinterpret_cast<QRgb*>(bits + qsizetype(to.y()) * stride)[to.x()] = colour(in[x]);
    }
  }
  return image;
}

struct RgbaImage {
  TIFFRGBAImage img{};
  bool begun = false;
  ~RgbaImage() {
    if (begun) TIFFRGBAImageEnd(&img);
  }
};

// libtiff's RGBA pixel as a QRgb (associated alpha, as libtiff hands it out).
inline QRgb RgbaPixel(uint32_t p, bool alpha) {
  return qRgba(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p)), alpha ? int(TIFFGetA(p)) : 255);
}

// Whether a strip-organised file is better read one row at a time than in bands: its strips are
// taller than a band (scanners and some editors store the whole picture as one strip), so a band
// decode would decode each strip again, from its start, for every band it holds. Row reads keep
// the decoder's place within the strip. Only pixel layouts whose rows stand alone qualify (no
// subsampled YCbCr, which libtiff stores in blocks of rows; no old-style JPEG, whose decoder
// works by strips). Samples may be interleaved or stored plane after plane.
bool ReadRowByRow(TIFF* tif, const TIFFRGBAImage& img, uint32_t band) {
  if (TIFFIsTiled(tif) || img.photometric == PHOTOMETRIC_YCBCR) return false;
  if (img.isContig ? !img.put.contig : !img.put.separate) return false;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (compression == COMPRESSION_OJPEG) return false;
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  return rowsPerStrip > band && TIFFScanlineSize64(tif) > 0;
}

// The planes libtiff's conversion of a picture stored plane after plane takes, as its own strip
// reader picks them: the colour planes (one for grey and palette pictures, three otherwise),
// then the plane after them when it asks for a fourth sample (alpha, or the black of CMYK).
uint16_t ColourPlanes(const TIFFRGBAImage& img) {
  const bool grey = img.photometric == PHOTOMETRIC_MINISWHITE ||
                    img.photometric == PHOTOMETRIC_MINISBLACK || img.photometric == PHOTOMETRIC_PALETTE;
  return grey ? 1 : 3;
}
uint16_t PlanesConverted(const TIFFRGBAImage& img) { return ColourPlanes(img) + (img.alpha ? 1 : 0); }

// The longest stored row read into a buffer of ours. Real rows stay far below it (a million
// pixels of four 16-bit samples take 8 MB), while a header of a few bytes can declare rows of
// gigabytes (a wide picture of thousands of samples), which libtiff's allocation cap never sees.
constexpr uint64_t kMaxRowBytes = uint64_t(64) << 20;

// One stream of file rows: interleaved samples, or one plane of a picture stored plane after
// plane.
struct RowSource {
  TiffHandle* handle;
  uint16_t sample;
  std::vector<uint8_t> scanline;
};

// The row sources of a tall-stripped picture. Its planes cannot share one handle: a compressed
// strip decodes only forward, so a handle taking plane after plane for each row would decode
// every plane's strip again from its start for every row. Each plane gets a handle of its own,
// opened on the file the first handle holds open (through its descriptor, so a file put in the
// picture's place meanwhile cannot mix in); each holds one strip's compressed bytes and its
// decoder's state, as the first one does; each notes what it meets while decoding, as the first
// one does (TakePlaneMessages). Empty when a plane cannot be opened alike; the caller then reads
// the file another way or not at all. `planes` is the number of planes read, from the first.
// Throws when a row is longer than kMaxRowBytes.
std::vector<RowSource> RowSources(const QString& path, TiffHandle& h, bool contig, uint16_t planes,
                                  uint32_t height,
                                  std::vector<std::unique_ptr<TiffHandle>>& planeHandles) {
  const uint64_t rowBytes = uint64_t(TIFFScanlineSize64(h.tif));
  if (rowBytes > kMaxRowBytes) Fail(path, QStringLiteral("its rows are too long"));
  const auto scanline = size_t(rowBytes);
  std::vector<RowSource> sources;
  if (contig) {
    sources.push_back(RowSource{&h, 0, std::vector<uint8_t>(scanline)});
    return sources;
  }
  for (uint16_t sample = 0; sample < planes; ++sample) {
    TiffHandle* handle = &h;
    if (!sources.empty()) {
      try {
        planeHandles.push_back(
            OpenAs(path, QByteArray("/proc/self/fd/") + QByteArray::number(TIFFFileno(h.tif)), "rm"));
      } catch (const ImageError&) {
        return {};
      }
      handle = planeHandles.back().get();
      handle->messages.decoding = true;
      uint32_t planeHeight = 0;
      TIFFGetField(handle->tif, TIFFTAG_IMAGELENGTH, &planeHeight);
      // The same file, so the same layout; checked all the same, since each buffer below is
      // filled by its own handle.
      if (planeHeight != height || size_t(TIFFScanlineSize64(handle->tif)) != scanline) return {};
    }
    sources.push_back(RowSource{handle, sample, std::vector<uint8_t>(scanline)});
  }
  return sources;
}

// What the plane handles met while decoding, into the first handle's notes (where the check for
// damage looks), where those hold nothing yet.
void TakePlaneMessages(const std::vector<std::unique_ptr<TiffHandle>>& planeHandles, TiffHandle& h) {
  for (const auto& plane : planeHandles) {
    if (h.messages.error.empty()) h.messages.error = plane->messages.error;
    if (h.messages.decodeWarning.empty()) h.messages.decodeWarning = plane->messages.decodeWarning;
  }
}

// The thumbnail decode of a picture with tall strips: each file row is decoded once (each plane's
// row, when the samples are stored plane after plane), turned into RGBA by libtiff's own
// conversion for the file's layout, and added to the reducer. Rows arrive in file order; with a
// vertical flip that is bottom-up, which the reducer takes as well, since the rows of one output
// row still come together.
void ReduceRowByRow(const QString& path, TIFFRGBAImage& img, std::vector<RowSource>& sources,
                    bool flipX, bool flipY, bool alpha, BoxReducer& reducer) {
  const uint32_t w = img.width, ht = img.height;
  std::vector<uint32_t> rgba(w);
  std::vector<QRgb> row(w);
  // The planes as the conversion takes them: red, green and blue (all three the one plane of a
  // grey or palette picture), then the fourth sample or none.
  const uint16_t colours = img.isContig ? 1 : ColourPlanes(img);
  auto plane = [&](size_t i) { return sources[i].scanline.data(); };
  for (uint32_t fileRow = 0; fileRow < ht; ++fileRow) {
    for (RowSource& s : sources)
      if (TIFFReadScanline(s.handle->tif, s.scanline.data(), fileRow, s.sample) < 0)
        DecodeFail(path, *s.handle);
    if (img.isContig)
      img.put.contig(&img, rgba.data(), 0, fileRow, w, 1, 0, 0, plane(0));
    else
      img.put.separate(&img, rgba.data(), 0, fileRow, w, 1, 0, 0, plane(0), plane(colours / 2),
                       plane(colours - 1), img.alpha ? plane(colours) : nullptr);
    for (uint32_t x = 0; x < w; ++x) row[x] = RgbaPixel(rgba[flipX ? w - 1 - x : x], alpha);
    reducer.AddRow(int(flipY ? ht - 1 - fileRow : fileRow), row.data(), true);
  }
}

// The band decode (strips or tile rows of ordinary height): each band whole through
// TIFFRGBAImageGet, read in the file's own row order.
void ReduceByBands(const QString& path, TiffHandle& h, TIFFRGBAImage& img, uint32_t band, bool flipX,
                   bool flipY, bool alpha, BoxReducer& reducer) {
  const uint32_t w = img.width, ht = img.height;
  std::vector<uint32_t> raster(size_t(w) * band);
  std::vector<QRgb> row(w);
  const uint32_t bands = (ht + band - 1) / band;
  for (uint32_t b = 0; b < bands; ++b) {
    // With a vertical flip the last file rows are the first picture rows.
    const uint32_t index = flipY ? bands - 1 - b : b;
    const uint32_t first = index * band, count = std::min(band, ht - first);
    img.row_offset = int(first);
    img.col_offset = 0;
    if (!TIFFRGBAImageGet(&img, raster.data(), w, count)) DecodeFail(path, h);
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t r = flipY ? count - 1 - i : i;
      const uint32_t* in = raster.data() + size_t(r) * w;
      for (uint32_t x = 0; x < w; ++x) row[x] = RgbaPixel(in[flipX ? w - 1 - x : x], alpha);
      const uint32_t fileRow = first + r;
      reducer.AddRow(int(flipY ? ht - 1 - fileRow : fileRow), row.data(), true);
    }
  }
}

// The thumbnail decode: bands of rows through libtiff's RGBA interface into a BoxReducer, so
// only one band (a strip or a row of tiles) and the reduced picture are held at a time. The
// band is read in the file's own row order and flipped here the way TIFFReadRGBAImageOriented
// flips for a top-left result (FlipsFor), so both decodes agree; the rows of orientations 5 to 8
// are taken as stored and the caller turns the reduced picture. Strips taller than a band are read row by
// row instead (ReadRowByRow).
QImage DecodeTiffReduced(const QString& path, TiffHandle& h, uint32_t w, uint32_t ht, int reduction,
                         bool alpha) {
  RgbaImage rgba;
  char emsg[1024] = "";
  if (!TIFFRGBAImageBegin(&rgba.img, h.tif, 0, emsg)) Fail(path, QString::fromLatin1(emsg));
  rgba.begun = true;
  // Ask for the file's own orientation, for which libtiff flips nothing; the flips are made here.
  const Flips flips = FlipsFor(rgba.img.orientation);
  const bool flipX = flips.x, flipY = flips.y;
  rgba.img.req_orientation = rgba.img.orientation;
  uint32_t band = 0;
  if (TIFFIsTiled(h.tif)) TIFFGetField(h.tif, TIFFTAG_TILELENGTH, &band);
  else TIFFGetFieldDefaulted(h.tif, TIFFTAG_ROWSPERSTRIP, &band);
  // Whole strips or tile rows, so none is decoded twice; a band of a few megapixels at most
  // (taller strips are read row by row).
  band = std::clamp<uint32_t>(band, 1, std::max<uint32_t>(1, uint32_t(4'000'000 / std::max<uint32_t>(w, 1))));
  band = std::min(band, ht);
  BoxReducer reducer(int(w), int(ht), reduction, alpha, BoxReducer::Order::TopDown);
  std::vector<std::unique_ptr<TiffHandle>> planeHandles;
  std::vector<RowSource> sources;
  if (ReadRowByRow(h.tif, rgba.img, band))
    sources = RowSources(path, h, rgba.img.isContig, PlanesConverted(rgba.img), rgba.img.height,
                         planeHandles);
  if (!sources.empty()) {
    ReduceRowByRow(path, rgba.img, sources, flipX, flipY, alpha, reducer);
    TakePlaneMessages(planeHandles, h);
  } else
    ReduceByBands(path, h, rgba.img, band, flipX, flipY, alpha, reducer);
  QImage image = reducer.Take();
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  return image;
}

// 16-bit CMYK (print work and scanners store it so) is outside libtiff's RGBA conversion, which
// takes inks of 8 bits only. Such pictures are read here a row at a time, whole or into a
// BoxReducer, and each pixel's inks are turned into colour by the plain formula libtiff uses for
// 8-bit inks, red = (1 - cyan) (1 - black), in 16-bit precision; as in 8 bits, samples after the
// four inks and any ICC profile are left aside. The rows are flipped as FlipsFor says; those of
// orientations 5 to 8 are taken as stored, and the caller turns the picture.
bool IsCmyk16(TIFF* tif) {
  uint16_t photometric = 0, bits = 1, format = SAMPLEFORMAT_UINT;
  TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &format);
  return photometric == PHOTOMETRIC_SEPARATED && bits == 16 && format == SAMPLEFORMAT_UINT;
}

inline uint32_t Sample16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);  // libtiff hands out samples in the machine's byte order
  return v;
}

inline QRgb InkColour(uint32_t c, uint32_t m, uint32_t y, uint32_t k) {
  constexpr uint64_t kScale = 65535ull * 257;  // a product of two 16-bit levels to 8 bits
  const uint64_t paper = 65535 - k;
  auto level = [&](uint32_t ink) { return int((paper * (65535 - ink) + kScale / 2) / kScale); };
  return qRgb(level(c), level(m), level(y));
}

// Rows that do not decode are left without ink and noted in `h` (where the check for damage
// looks, as for libtiff's own strip errors); a picture of which no row decodes is an error.
QImage DecodeCmyk16(const QString& path, TiffHandle& h, uint32_t w, uint32_t ht, int reduction) {
  // Scanlines come from strips only; tiles would need a band of tile rows read whole. Such files
  // are refused with a message of their own (README lists them).
  if (TIFFIsTiled(h.tif)) Fail(path, QStringLiteral("16-bit CMYK stored in tiles cannot be decoded"));
  uint16_t samples = 0, planar = PLANARCONFIG_CONTIG, orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(h.tif, TIFFTAG_ORIENTATION, &orientation);
  if (samples < 4) Fail(path, QStringLiteral("a CMYK picture needs four inks"));
  const bool contig = planar == PLANARCONFIG_CONTIG;
  const size_t stride = contig ? size_t(samples) * 2 : 2;  // bytes from one pixel's ink to the next
  const uint64_t scanline = uint64_t(w) * stride;
  if (uint64_t(TIFFScanlineSize64(h.tif)) != scanline) DecodeFail(path, h);
  std::vector<std::unique_ptr<TiffHandle>> planeHandles;
  std::vector<RowSource> sources = RowSources(path, h, contig, contig ? 1 : 4, ht, planeHandles);
  if (sources.empty()) Fail(path, QStringLiteral("its ink planes cannot be read"));

  const Flips flips = FlipsFor(orientation);
  std::unique_ptr<BoxReducer> reducer;
  QImage whole;
  if (reduction > 1) {
    reducer = std::make_unique<BoxReducer>(int(w), int(ht), reduction, false, BoxReducer::Order::TopDown);
  } else {
    whole = QImage(int(w), int(ht), QImage::Format_RGB32);
    if (whole.isNull()) Fail(path, QStringLiteral("out of memory"));
  }
  std::vector<QRgb> reduced(reducer ? w : 0);
  // Where each ink of the first pixel lies: one interleaved row, or one plane each.
  const uint8_t* inks[4];
  for (size_t i = 0; i < 4; ++i) inks[i] = contig ? sources[0].scanline.data() + 2 * i : sources[i].scanline.data();
  uint32_t decoded = 0;
  std::string firstFailure;
  for (uint32_t fileRow = 0; fileRow < ht; ++fileRow) {
    bool read = true;
    for (RowSource& s : sources)
      if (TIFFReadScanline(s.handle->tif, s.scanline.data(), fileRow, s.sample) < 0) {
        std::fill(s.scanline.begin(), s.scanline.end(), uint8_t(0));
        read = false;
      }
    if (read) ++decoded;
    else if (firstFailure.empty()) firstFailure = "row " + std::to_string(fileRow) + " does not decode";
    const uint32_t pictureRow = flips.y ? ht - 1 - fileRow : fileRow;
    QRgb* out = reducer ? reduced.data() : reinterpret_cast<QRgb*>(whole.scanLine(int(pictureRow)));
    for (uint32_t x = 0; x < w; ++x) {
      const size_t at = size_t(x) * stride;
      out[flips.x ? w - 1 - x : x] = InkColour(Sample16(inks[0] + at), Sample16(inks[1] + at),
                                               Sample16(inks[2] + at), Sample16(inks[3] + at));
    }
    if (reducer) reducer->AddRow(int(pictureRow), reduced.data(), false);
  }
  TakePlaneMessages(planeHandles, h);
  if (h.messages.error.empty()) h.messages.error = firstFailure;
  if (decoded == 0) DecodeFail(path, h);
  if (!reducer) return whole;
  QImage image = reducer->Take();
  if (image.isNull()) Fail(path, QStringLiteral("out of memory"));
  return image;
}

}  // namespace

HeaderFacts TiffHeader(const QString& path) {
  auto h = Open(path, "rm");
  HeaderFacts f;
  uint32_t w = 0, ht = 0;
  TIFFGetField(h->tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h->tif, TIFFTAG_IMAGELENGTH, &ht);
  f.width = int(std::min<uint32_t>(w, INT32_MAX));
  f.height = int(std::min<uint32_t>(ht, INT32_MAX));
  f.dpiX = DpiOf(h->tif);
  // The size of the picture as it stands, as every decode gives it.
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(h->tif, TIFFTAG_ORIENTATION, &orientation);
  if (SwapsSides(orientation)) std::swap(f.width, f.height);
  return f;
}

// A picture to be turned is taken from the stored samples where they are colours: libtiff's
// RGBA reader premultiplies an unassociated alpha at 8 bits (a colour under alpha 0 comes out
// black) and divides the colours by an unspecified extra sample.
bool TakeAsStored(const QString& path, const LoadOptions& options) {
  if (!options.asStored) return false;
  try {
    StoredLayout layout;
    TiffStored(path, layout, nullptr);
    const int p = layout.photometric;
    return !layout.lossy && (p == PHOTOMETRIC_RGB || p == PHOTOMETRIC_MINISBLACK ||
                             p == PHOTOMETRIC_MINISWHITE || p == PHOTOMETRIC_PALETTE);
  } catch (const ImageError&) {
    return false;  // the usual decode says what is wrong
  }
}

QImage DecodeTiff(const QString& path, const LoadOptions& options) {
  const bool colorManage = options.colorManage;
  if (TakeAsStored(path, options)) {
    try {
      QImage image = TiffPictureAsStored(path, true);
      if (const HeaderFacts facts = TiffHeader(path); facts.dpiX > 0) {
        image.setDotsPerMeterX(int(facts.dpiX / 0.0254 + 0.5));
        image.setDotsPerMeterY(image.dotsPerMeterX());
      }
      return image;
    } catch (const ImageDamaged&) {
      if (options.refuseDamaged) throw;
      // What of a damaged file still decodes is taken, as libtiff's reader gives it.
    }
  }
  auto h = Open(path, "rm");
  uint32_t w = 0, ht = 0;
  TIFFGetField(h->tif, TIFFTAG_IMAGEWIDTH, &w);
  TIFFGetField(h->tif, TIFFTAG_IMAGELENGTH, &ht);
  CheckPixelCount(path, w, ht);
  char emsg[1024] = "";
  if (!TIFFRGBAImageOK(h->tif, emsg)) Fail(path, QString::fromLatin1(emsg));
  h->messages.decoding = true;
  uint16_t extra = 0;
  uint16_t* extraTypes = nullptr;
  TIFFGetFieldDefaulted(h->tif, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
  // An extra sample said to be of no known kind (a mask, a spare channel) is no alpha: libtiff
  // would take it for an associated one and the colours would be divided by it.
  const bool alpha = extra > 0 && extraTypes && extraTypes[0] != EXTRASAMPLE_UNSPECIFIED;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(h->tif, TIFFTAG_ORIENTATION, &orientation);
  // The box is one for the picture as it stands: the stored rows of a picture that stands
  // turned are reduced to cover the box turned alike.
  const bool swaps = SwapsSides(orientation);
  const int reduction = ReductionToCover(int(w), int(ht), swaps ? options.targetHeight : options.targetWidth,
                                         swaps ? options.targetWidth : options.targetHeight);
  QImage image;
  const bool cmyk16 = IsCmyk16(h->tif);
  if (cmyk16) {
    image = DecodeCmyk16(path, *h, w, ht, reduction);
  } else if (reduction > 1) {
    image = DecodeTiffReduced(path, *h, w, ht, reduction, alpha);
  } else {
    image = DecodeTiffWhole(path, *h, w, ht, alpha, orientation);  // upright already
  }
  if (cmyk16 || reduction > 1) image = TurnUpright(image, orientation);
  // libtiff decodes past a damaged strip (its rows stay empty) and reports it; an error met
  // while the directory was read means a tag was dropped.
  if (options.refuseDamaged && !h->messages.error.empty())
    FailDamaged(path, QString::fromStdString(h->messages.error));
  if (options.refuseDamaged && !h->messages.decodeWarning.empty())
    FailDamaged(path, QString::fromStdString(h->messages.decodeWarning));
  if (options.refuseDamaged)
    if (const std::string why = DamagedDeflateStrip(h->tif); !why.empty())
      FailDamaged(path, QString::fromStdString(why));
  if (const int dpi = DpiOf(h->tif); dpi > 0) {
    image.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    image.setDotsPerMeterY(image.dotsPerMeterX());
  }
  image = ToCanonical(image);
  uint16_t photometric = 0;
  TIFFGetFieldDefaulted(h->tif, TIFFTAG_PHOTOMETRIC, &photometric);
  uint32_t iccLength = 0;
  void* icc = nullptr;
  if (colorManage && photometric != PHOTOMETRIC_SEPARATED &&
      TIFFGetField(h->tif, TIFFTAG_ICCPROFILE, &iccLength, &icc) && icc)
    ApplyIccProfile(image, QByteArray(static_cast<const char*>(icc), int(iccLength)));
  return image;
}

int TiffPageCount(const QString& path) {
  try {
    return int(TIFFNumberOfDirectories(Open(path, "rm")->tif));
  } catch (const ImageError&) {
    return 0;
  }
}

void TiffLayout(const QString& path, PictureLayout& layout) {
  auto h = Open(path, "rm");
  TIFF* tif = h->tif;
  layout.frameCount = int(TIFFNumberOfDirectories(tif));
  TIFFSetDirectory(tif, 0);
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  layout.tiffCompressionKnown = true;
  switch (compression) {
    case COMPRESSION_NONE: layout.tiffCompression = TiffCompression::None; break;
    case COMPRESSION_LZW: layout.tiffCompression = TiffCompression::Lzw; break;
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: layout.tiffCompression = TiffCompression::Deflate; break;
    case COMPRESSION_PACKBITS: layout.tiffCompression = TiffCompression::PackBits; break;
    case COMPRESSION_JPEG: layout.tiffCompression = TiffCompression::Jpeg; break;
    case COMPRESSION_CCITTFAX3: layout.tiffCompression = TiffCompression::CcittG3; break;
    case COMPRESSION_CCITTFAX4: layout.tiffCompression = TiffCompression::CcittG4; break;
    default: layout.tiffCompressionKnown = false; break;
  }
  float res = 0;
  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  const double perInch = unit == RESUNIT_CENTIMETER ? 2.54 : unit == RESUNIT_INCH ? 1.0 : 0.0;
  if (TIFFGetField(tif, TIFFTAG_XRESOLUTION, &res) && res > 0) layout.dpiX = int(res * perInch + 0.5);
  if (TIFFGetField(tif, TIFFTAG_YRESOLUTION, &res) && res > 0) layout.dpiY = int(res * perInch + 0.5);
}

namespace {

uint16_t CompressionCode(TiffCompression c, bool bilevel, bool alpha) {
  switch (c) {
    case TiffCompression::None: return COMPRESSION_NONE;
    case TiffCompression::Lzw: return COMPRESSION_LZW;
    case TiffCompression::Deflate: return COMPRESSION_ADOBE_DEFLATE;
    case TiffCompression::PackBits: return COMPRESSION_PACKBITS;
    case TiffCompression::Jpeg: return bilevel || alpha ? COMPRESSION_LZW : COMPRESSION_JPEG;
    case TiffCompression::CcittG3: return bilevel ? COMPRESSION_CCITTFAX3 : COMPRESSION_LZW;
    case TiffCompression::CcittG4: return bilevel ? COMPRESSION_CCITTFAX4 : COMPRESSION_LZW;
  }
  return COMPRESSION_NONE;
}

// One row as the file stores it: 1 bit per pixel (grey 128 and up is white; CCITT coding by
// fax convention stores 1 as black), or 8-bit RGB(A).
void PackRow(const QImage& image, int y, bool bilevel, bool oneIsBlack, int samples,
             std::vector<uint8_t>& row) {
  std::fill(row.begin(), row.end(), uint8_t(0));
  if (bilevel) {
    const uchar* in = image.constScanLine(y);
    for (int x = 0; x < image.width(); ++x)
      if ((in[x] >= 128) != oneIsBlack) row[size_t(x) / 8] |= uint8_t(0x80 >> (x % 8));
    return;
  }
  const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
  for (int x = 0; x < image.width(); ++x) {
    uint8_t* p = row.data() + size_t(x) * samples;
    p[0] = uint8_t(qRed(in[x]));
    p[1] = uint8_t(qGreen(in[x]));
    p[2] = uint8_t(qBlue(in[x]));
    if (samples == 4) p[3] = uint8_t(qAlpha(in[x]));
  }
}

}  // namespace

namespace {

QByteArray IccProfileOf(TIFF* tif) {
  uint32_t length = 0;
  void* data = nullptr;
  if (TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &data) && data && length > 0)
    return QByteArray(static_cast<const char*>(data), qsizetype(length));
  return {};
}

}  // namespace

QByteArray ReadTiffIccProfile(const QString& path) { return IccProfileOf(Open(path, "rm")->tif); }

namespace {

// Tags of a TIFF's picture that describe it without being part of how its pixels are stored:
// page number, white point and primaries, transfer function, halftone hints. Exiv2 leaves them
// to the file's own writer (it counts them among a TIFF's image tags), so a rewrite carries
// them over here; ImageMagick, for one, writes the first three into every TIFF.
void CarryDescriptiveTags(TIFF* from, TIFF* to) {
  uint16_t first = 0, second = 0;
  if (TIFFGetField(from, TIFFTAG_PAGENUMBER, &first, &second))
    TIFFSetField(to, TIFFTAG_PAGENUMBER, first, second);
  if (TIFFGetField(from, TIFFTAG_HALFTONEHINTS, &first, &second))
    TIFFSetField(to, TIFFTAG_HALFTONEHINTS, first, second);
  float* values = nullptr;
  if (TIFFGetField(from, TIFFTAG_WHITEPOINT, &values) && values)
    TIFFSetField(to, TIFFTAG_WHITEPOINT, values);
  values = nullptr;
  if (TIFFGetField(from, TIFFTAG_PRIMARYCHROMATICITIES, &values) && values)
    TIFFSetField(to, TIFFTAG_PRIMARYCHROMATICITIES, values);
  // One curve per colour channel, of 2^bits entries: only where both files agree on both.
  uint16_t bitsFrom = 1, bitsTo = 1, samplesFrom = 1, samplesTo = 1, extraFrom = 0, extraTo = 0;
  uint16_t* types = nullptr;
  TIFFGetFieldDefaulted(from, TIFFTAG_BITSPERSAMPLE, &bitsFrom);
  TIFFGetFieldDefaulted(to, TIFFTAG_BITSPERSAMPLE, &bitsTo);
  TIFFGetFieldDefaulted(from, TIFFTAG_SAMPLESPERPIXEL, &samplesFrom);
  TIFFGetFieldDefaulted(to, TIFFTAG_SAMPLESPERPIXEL, &samplesTo);
  TIFFGetFieldDefaulted(from, TIFFTAG_EXTRASAMPLES, &extraFrom, &types);
  TIFFGetFieldDefaulted(to, TIFFTAG_EXTRASAMPLES, &extraTo, &types);
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (bitsFrom == bitsTo && samplesFrom - extraFrom == samplesTo - extraTo &&
      TIFFGetField(from, TIFFTAG_TRANSFERFUNCTION, &red, &green, &blue) && red)
    TIFFSetField(to, TIFFTAG_TRANSFERFUNCTION, red, green, blue);
}

// The TIFF writer; the descriptive tags of `from` (when given) are carried into the new file.
void WriteTiff(const QImage& source, const QString& path, const SaveParameters& params,
               const QByteArray& icc, TIFF* from) {
  const bool bilevel = params.bilevel;
  const QImage image = bilevel ? Flatten(source, Qt::white).convertToFormat(QImage::Format_Grayscale8)
                               : ToCanonical(source);
  const bool alpha = image.format() == QImage::Format_ARGB32;
  const uint16_t compression = CompressionCode(params.tiffCompression, bilevel, alpha);
  const bool ccitt = compression == COMPRESSION_CCITTFAX3 || compression == COMPRESSION_CCITTFAX4;
  // Black and white as 1 = white, or 1 = black by fax convention; a rewrite keeps the file's own.
  uint16_t photometric = !bilevel ? PHOTOMETRIC_RGB : ccitt ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK;
  uint16_t fromPhotometric = 0;
  if (bilevel && from && TIFFGetField(from, TIFFTAG_PHOTOMETRIC, &fromPhotometric) &&
      (fromPhotometric == PHOTOMETRIC_MINISWHITE || fromPhotometric == PHOTOMETRIC_MINISBLACK))
    photometric = fromPhotometric;
  auto h = Open(path, "w");
  TIFF* tif = h->tif;
  const int samples = bilevel ? 1 : alpha ? 4 : 3;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bilevel ? 1 : 8);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
  if (alpha) {
    const uint16_t types[1] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, types);
  }
  TIFFSetField(tif, TIFFTAG_COMPRESSION, compression);
  if (compression == COMPRESSION_JPEG)
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, std::clamp(params.tiffJpegQuality, 1, 100));
  if (!bilevel && (compression == COMPRESSION_LZW || compression == COMPRESSION_ADOBE_DEFLATE))
    TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP,
               ccitt ? uint32_t(image.height()) : TIFFDefaultStripSize(tif, 0));
  if (params.dpiX > 0) {
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(params.dpiX));
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(params.dpiY > 0 ? params.dpiY : params.dpiX));
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  if (!params.tiffDocumentName.isEmpty())
    TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, params.tiffDocumentName.toUtf8().constData());
  if (!params.tiffImageDescription.isEmpty())
    TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, params.tiffImageDescription.toUtf8().constData());
  if (!icc.isEmpty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.constData());
  if (from) CarryDescriptiveTags(from, tif);
  std::vector<uint8_t> row(bilevel ? size_t(image.width() + 7) / 8 : size_t(image.width()) * samples);
  for (int y = 0; y < image.height(); ++y) {
    PackRow(image, y, bilevel, photometric == PHOTOMETRIC_MINISWHITE, samples, row);
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) < 0)
      Fail(path, QString::fromStdString(h->messages.error));
  }
  if (!TIFFWriteDirectory(tif)) Fail(path, QString::fromStdString(h->messages.error));
  TIFFClose(tif);
  h->tif = nullptr;
  if (!h->messages.error.empty()) Fail(path, QString::fromStdString(h->messages.error));
}

}  // namespace

void EncodeTiff(const QImage& image, const QString& path, const SaveParameters& params,
                const QByteArray& icc) {
  WriteTiff(image, path, params, icc, nullptr);
}

void EncodeTiffOver(const QImage& image, const QString& path, const SaveParameters& params,
                    const QString& original) {
  auto source = Open(original, "rm");
  WriteTiff(image, path, params, IccProfileOf(source->tif), source->tif);
}

}  // namespace tw::imaging_detail
