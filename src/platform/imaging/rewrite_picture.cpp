// Rewriting a picture file in its own format after its pixels changed (a turn by decoding):
// the layout of the stored pixels read from the file's content, and a rewrite that carries
// over everything else the file holds, or refuses before anything is replaced.
#include "platform/imaging/imaging_internal.h"

#include <QFileInfo>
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

[[noreturn]] void NotKept(const QString& path, const QString& why) {
  throw ImageContentNotKept(QStringLiteral("Cannot rewrite picture \"%1\": %2")
                                .arg(QFileInfo(path).fileName(), why)
                                .toStdString());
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
  } catch (...) {
    return PictureLayout{};
  }
  return layout;
}

void RewritePicture(const QImage& image, const QString& path, const SaveParameters& params) {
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
  });
}

}  // namespace tw
