// Rewriting a picture file in its own format after its pixels changed (a turn by decoding):
// the layout of the stored pixels read from the file's content, and a rewrite that carries
// over everything else the file holds, or refuses before anything is replaced.
#include "platform/imaging/imaging_internal.h"
#include "platform/imaging/stored_samples.h"

#include <QImageReader>

namespace tw {
namespace {

using namespace imaging_detail;

PixelKind KindOfQtFormat(QImage::Format format) {
  switch (format) {
    case QImage::Format_Mono:
    case QImage::Format_MonoLSB: return PixelKind::Bilevel;
    case QImage::Format_Indexed8: return PixelKind::Palette;
    case QImage::Format_Grayscale8:
    case QImage::Format_Alpha8: return PixelKind::Grey;
    case QImage::Format_Grayscale16:
    case QImage::Format_RGBX64:
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied: return PixelKind::Deep;
    case QImage::Format_RGB32:
    case QImage::Format_RGB888:
    case QImage::Format_BGR888: return PixelKind::Rgb8;
    case QImage::Format_ARGB32:
    case QImage::Format_ARGB32_Premultiplied:
    case QImage::Format_RGBA8888: return PixelKind::Rgba8;
    case QImage::Format_Invalid: return PixelKind::Unknown;
    default: return PixelKind::Other;
  }
}

// Formats Qt describes from their header, read with the reader for that format only.
void QtLayout(const QString& path, const char* format, PictureLayout& layout) {
  QImageReader reader(path, format);
  reader.setDecideFormatFromContent(false);
  layout.frameCount = std::max(reader.imageCount(), reader.canRead() ? 1 : 0);
  layout.pixels = KindOfQtFormat(reader.imageFormat());
}

// The format a writable extension names, in PictureLayout's terms; empty for formats that
// RewritePicture does not write.
QString FormatOfExtension(const QString& ext) {
  if (ext == u"tif" || ext == u"tiff") return QStringLiteral("tiff");
  if (ext == u"png") return QStringLiteral("png");
  if (ext == u"bmp" || ext == u"dib" || ext == u"rle") return QStringLiteral("bmp");
  if (ext == u"pbm" || ext == u"ppm" || ext == u"pxm") return QStringLiteral("pnm");
  return {};
}

// What a decode holds exactly and the format's encoder writes back exactly, told from how the
// file stores its samples (not from what a reader announces): 8-bit RGB, 8-bit RGB with an
// unassociated alpha (PNG, TIFF) and 1-bit black and white. Everything else is described by
// kind only, and a rewrite refuses it.
PixelKind KindOfStored(const StoredLayout& s) {
  const QRgba64 black = QRgba64::fromRgba(0, 0, 0, 255), white = QRgba64::fromRgba(255, 255, 255, 255);
  if (s.format == u"tiff") {
    const int p = s.photometric;
    const bool whole = s.sampleFormat == 1;
    const auto& extra = s.extraSamples;
    if (p == 3) return PixelKind::Palette;
    if (p == 5) return PixelKind::Cmyk;
    if (s.bitsPerSample > 8) return PixelKind::Deep;
    if ((p == 2 || (p == 6 && s.lossy)) && whole && s.bitsPerSample == 8 && s.channels == 3 && extra.empty())
      return PixelKind::Rgb8;
    if (p == 2 && whole && s.bitsPerSample == 8 && s.channels == 4 && extra == std::vector<int>{2})
      return PixelKind::Rgba8;
    if ((p == 0 || p == 1) && s.channels == 1 && s.bitsPerSample == 1 && whole)
      return PixelKind::Bilevel;  // written back with its own photometric
    if (p == 0 || p == 1) return PixelKind::Grey;
    return PixelKind::Other;
  }
  if (s.format == u"png") {
    if (s.pngColourType == 3) return PixelKind::Palette;
    if (s.bitsPerSample > 8) return PixelKind::Deep;
    if (s.pngColourType == 2 && s.bitsPerSample == 8 && !s.transparentColour) return PixelKind::Rgb8;
    if (s.pngColourType == 6 && s.bitsPerSample == 8) return PixelKind::Rgba8;
    if (s.pngColourType == 0 && s.bitsPerSample == 1 && !s.transparentColour) return PixelKind::Bilevel;
    if (s.pngColourType == 0 || s.pngColourType == 4) return PixelKind::Grey;
    return PixelKind::Other;
  }
  if (s.format == u"bmp") {
    // The encoder writes a 40-byte header without compression; a V4 or V5 header's colour space
    // would be lost.
    const bool plain = s.coding.startsWith(QStringLiteral("header 40, compression 0,"));
    if (plain && s.bitsPerSample == 24) return PixelKind::Rgb8;
    if (plain && s.bitsPerSample == 1 && s.palette.size() == 2 &&
        ((s.palette[0] == black && s.palette[1] == white) || (s.palette[0] == white && s.palette[1] == black)))
      return PixelKind::Bilevel;
    return s.bitsPerSample <= 8 ? PixelKind::Palette : PixelKind::Other;
  }
  if (s.format == u"pnm") {
    if (s.coding == u"bitmap") return PixelKind::Bilevel;
    if (s.maxValue > 255) return PixelKind::Deep;
    if (s.coding == u"grey") return PixelKind::Grey;
    return s.maxValue == 255 ? PixelKind::Rgb8 : PixelKind::Other;
  }
  return PixelKind::Unknown;
}

// A black-and-white BMP as its file has it: its two colours in the file's order, so that the
// rewrite stores the same indices (Qt's conversion would put white first).
QImage BilevelInFileOrder(const QImage& image, const QString& path) {
  StoredLayout stored;
  BmpStoredLayout(path, stored);
  if (stored.palette.size() != 2) NotKept(path, QStringLiteral("its two colours cannot be read"));
  const QImage grey = Flatten(image, Qt::white);
  QImage mono(grey.size(), QImage::Format_Mono);
  if (mono.isNull()) Fail(path, QStringLiteral("out of memory"));
  mono.setColorTable({stored.palette[0].toArgb32(), stored.palette[1].toArgb32()});
  const uint whiteIndex = qGray(stored.palette[1].toArgb32()) == 255 ? 1 : 0;
  for (int y = 0; y < grey.height(); ++y)
    for (int x = 0; x < grey.width(); ++x)
      mono.setPixel(x, y, qGray(grey.pixel(x, y)) >= 128 ? whiteIndex : 1 - whiteIndex);
  mono.setDotsPerMeterX(image.dotsPerMeterX());
  mono.setDotsPerMeterY(image.dotsPerMeterY());
  return mono;
}

bool LayoutFits(const PictureLayout& layout, const QString& ext) {
  const bool alphaKept = layout.format == u"tiff" || layout.format == u"png";
  if (layout.format == u"pnm")  // the extension chooses between 1-bit and colour output
    return ext == u"pbm" ? layout.pixels == PixelKind::Bilevel : layout.pixels == PixelKind::Rgb8;
  switch (layout.pixels) {
    case PixelKind::Rgb8:
    case PixelKind::Bilevel: return true;
    case PixelKind::Rgba8: return alphaKept;
    default: return false;
  }
}

bool SameExifTexts(const ImageInfo& a, const ImageInfo& b) {
  return a.hasExif == b.hasExif && a.exifDateTimeOriginal == b.exifDateTimeOriginal &&
         a.xpTitle == b.xpTitle && a.xpAuthor == b.xpAuthor && a.xpComment == b.xpComment &&
         a.xpKeywords == b.xpKeywords;
}

}  // namespace

PictureLayout ReadPictureLayout(const QString& path) noexcept {
  PictureLayout layout;
  try {
    const CodecChoice sniffed = CodecForSignature(ReadHead(path, 16));
    const QByteArray coder(sniffed.coder);
    switch (sniffed.codec) {
      case Codec::Png: layout.format = QStringLiteral("png"); PngLayout(path, layout); break;
      case Codec::Tiff: layout.format = QStringLiteral("tiff"); TiffLayout(path, layout); break;
      case Codec::Jpeg:
        layout.format = QStringLiteral("jpeg");
        QtLayout(path, "jpeg", layout);
        JpegSaveFacts(path, layout);
        break;
      case Codec::Gif: layout.format = QStringLiteral("gif"); QtLayout(path, "gif", layout); break;
      case Codec::Qt:
        layout.format = coder == "ppm" ? QStringLiteral("pnm") : QString::fromLatin1(coder);
        QtLayout(path, sniffed.coder, layout);
        break;
      case Codec::Jpeg2000: layout.format = QStringLiteral("jpeg2000"); break;
      case Codec::Magick: layout.format = QString::fromLatin1(coder).toLower(); break;
      default: break;
    }
    if (layout.format.isEmpty()) return PictureLayout{};
    if (layout.format == u"png" || layout.format == u"tiff" || layout.format == u"bmp" ||
        layout.format == u"pnm") {
      try {
        layout.pixels = KindOfStored(ReadStoredLayout(path));
      } catch (const ImageError&) {
        layout.pixels = PixelKind::Unknown;
      }
    }
  } catch (...) {
    return PictureLayout{};
  }
  return layout;
}

void RewritePicture(const QImage& image, const QString& path, const SaveParameters& params,
                    Orientation turn, const fs::FileVersion* readAs) {
  if (image.isNull()) Fail(path, QStringLiteral("there is no picture to save"));
  const PictureLayout layout = ReadPictureLayout(path);
  const QString ext = NormalizedExtension(path, true);
  const QString named = FormatOfExtension(ext);
  if (layout.format.isEmpty() || named.isEmpty())
    NotKept(path, QStringLiteral("its format cannot be written back keeping all it holds"));
  if (layout.format != named)
    NotKept(path, QStringLiteral("its content is not in the format its name says"));
  if (layout.frameCount != 1) NotKept(path, QStringLiteral("it holds more than one picture"));
  if (!LayoutFits(layout, ext))
    NotKept(path, QStringLiteral("its pixel layout cannot be written back"));
  if (layout.format == u"tiff" && !layout.tiffCompressionKnown)
    NotKept(path, QStringLiteral("its compression cannot be written"));

  // The file's own parameters: its compression, interlacing and bit depth.
  SaveParameters own = params;
  own.bilevel = layout.pixels == PixelKind::Bilevel;
  if (layout.format == u"tiff") own.tiffCompression = layout.tiffCompression;
  if (layout.format == u"png") own.pngInterlaced = layout.pngInterlaced;
  ImageInfo before;
  ReadExifFacts(path, before);
  const QSize size = image.size();

  RewritePictureFileAtomically(path, [&](const QString& temp) {
    if (layout.format == u"png") {
      EncodePng(image, temp, own, path,
                [&](const QByteArray& block) { return UprightExifBlock(block, size); });
    } else if (layout.format == u"tiff") {
      EncodeTiffOver(image, temp, own, path);
      CarryTiffMetadata(path, temp, size);
    } else if (layout.format == u"bmp" && own.bilevel) {
      EncodeForExtension(BilevelInFileOrder(image, path), temp, ext, own);
    } else {
      EncodeForExtension(image, temp, ext, own);
    }
    ImageInfo after;
    ReadExifFacts(temp, after);
    if (after.hasExif && after.orientation > 1) {
      // EXIF kept in a PNG text chunk comes over verbatim: make it upright here.
      ExifEdit upright;
      upright.orientation = 1;
      upright.pixelDimensions = size;
      ApplyExifEdit(temp, upright);
      after = ImageInfo{};
      ReadExifFacts(temp, after);
    }
    if (!SameExifTexts(before, after))
      NotKept(path, QStringLiteral("its EXIF data cannot be carried over"));
    // Read back before it replaces the file: every sample, at the file's own depth, must be the
    // original's, turned, in the same layout (whatever the decode and the encoder did).
    CheckRewriteHolds(path, temp, turn);
  }, readAs);
}

}  // namespace tw
