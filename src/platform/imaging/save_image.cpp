// SaveImage: one explicit encoder per writable extension; every file is written to a
// temporary beside the target and renamed into place.
#include "platform/imaging/imaging_internal.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageWriter>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace tw {
namespace {

using namespace imaging_detail;

enum class Encoder { None, Jpeg, Png, Tiff, Bmp, Ico, Pnm, Pgm, Pbm, Jp2, J2k, Pdf, Magick };

struct EncoderChoice {
  Encoder encoder = Encoder::None;
  const char* coder = "";
};

EncoderChoice EncoderFor(const QString& ext) {
  const QString e = NormalizedExtension(ext, false);
  static const struct {
    const char* ext;
    Encoder encoder;
    const char* coder;
  } kTable[] = {
      {"jpg", Encoder::Jpeg, ""},   {"jpeg", Encoder::Jpeg, ""},  {"jpe", Encoder::Jpeg, ""},
      {"png", Encoder::Png, ""},    {"tif", Encoder::Tiff, ""},   {"tiff", Encoder::Tiff, ""},
      {"bmp", Encoder::Bmp, ""},    {"dib", Encoder::Bmp, ""},    {"rle", Encoder::Bmp, ""},
      {"ico", Encoder::Ico, ""},    {"ppm", Encoder::Pnm, ""},    {"pxm", Encoder::Pnm, ""},
      {"pgm", Encoder::Pgm, ""},    {"pbm", Encoder::Pbm, ""},    {"jp2", Encoder::Jp2, ""},
      {"j2k", Encoder::J2k, ""},    {"jpc", Encoder::J2k, ""},    {"pdf", Encoder::Pdf, ""},
      {"gif", Encoder::Magick, "GIF"}, {"pcx", Encoder::Magick, "PCX"},
      {"tga", Encoder::Magick, "TGA"}, {"targa", Encoder::Magick, "TGA"},
      {"vda", Encoder::Magick, "TGA"}, {"icb", Encoder::Magick, "TGA"},
      {"vst", Encoder::Magick, "TGA"}, {"pix", Encoder::Magick, "TGA"},
      {"ps", Encoder::Magick, "PS"},   {"eps", Encoder::Magick, "EPS"},
  };
  for (const auto& row : kTable)
    if (e == QLatin1String(row.ext)) return {row.encoder, row.coder};
  return {};
}

QImage WithDpi(QImage image, const SaveParameters& p) {
  if (p.dpiX > 0) {
    image.setDotsPerMeterX(int(p.dpiX / 0.0254 + 0.5));
    image.setDotsPerMeterY(int((p.dpiY > 0 ? p.dpiY : p.dpiX) / 0.0254 + 0.5));
  }
  return image;
}

// Qt's writers flush their file without looking at the result: a full disk would leave a
// short file that looks written. They write into memory, and the file is written checked.
void WriteWithQt(const QImage& image, const QString& path, const char* format) {
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (!writer.write(image)) Fail(path, writer.errorString());
  WriteFileBytes(path, buffer.data());
}

void WritePdf(const QImage& image, const QString& path, const SaveParameters& p) {
  const int dpi = p.dpiX > 0 ? p.dpiX : 72;
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter writer(&buffer);
  writer.setResolution(dpi);
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  writer.setPageSize(QPageSize(QSizeF(image.width() * 72.0 / dpi, image.height() * 72.0 / dpi),
                               QPageSize::Point, QString(), QPageSize::ExactMatch));
  QPainter painter;
  if (!painter.begin(&writer)) Fail(path, QStringLiteral("cannot start the PDF writer"));
  painter.drawImage(QRect(0, 0, image.width(), image.height()), image);
  if (!painter.end()) Fail(path, QStringLiteral("cannot finish the PDF file"));
  WriteFileBytes(path, buffer.data());
}

void Encode(const QImage& image, const QString& path, const EncoderChoice& choice,
            const SaveParameters& p) {
  switch (choice.encoder) {
    case Encoder::Jpeg: EncodeJpegFile(image, path, p); break;
    case Encoder::Png: EncodePng(image, path, p); break;
    case Encoder::Tiff: EncodeTiff(image, path, p); break;
    case Encoder::Bmp: {
      // A black-and-white picture given with its own two colours keeps them in their order.
      if (image.format() == QImage::Format_Mono) {
        WriteWithQt(WithDpi(image, p), path, "bmp");
        break;
      }
      QImage bmp = WithDpi(Flatten(image, p.background), p);
      if (p.bilevel) bmp = bmp.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
      WriteWithQt(bmp, path, "bmp");
      break;
    }
    case Encoder::Ico: {
      // An icon holds at most 256 x 256 pixels.
      QImage icon = ToCanonical(image);
      if (icon.width() > 256 || icon.height() > 256)
        icon = icon.scaled(256, 256, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      WriteWithQt(icon, path, "ico");
      break;
    }
    case Encoder::Pnm: WriteWithQt(Flatten(image, p.background).convertToFormat(QImage::Format_RGB888), path, "ppm"); break;
    case Encoder::Pgm: WriteWithQt(Flatten(image, p.background).convertToFormat(QImage::Format_Grayscale8), path, "pgm"); break;
    case Encoder::Pbm: WriteWithQt(Flatten(image, p.background).convertToFormat(QImage::Format_Mono), path, "pbm"); break;
    case Encoder::Jp2: EncodeJpeg2000(image, path, p, false); break;
    case Encoder::J2k: EncodeJpeg2000(image, path, p, true); break;
    case Encoder::Pdf: WritePdf(Flatten(image, p.background), path, p); break;
    case Encoder::Magick: EncodeMagick(image, path, choice.coder, p); break;
    case Encoder::None: Fail(path, QStringLiteral("this format cannot be written"));
  }
}

}  // namespace

namespace imaging_detail {

void EncodeForExtension(const QImage& image, const QString& path, const QString& extension,
                        const SaveParameters& params) {
  const EncoderChoice choice = EncoderFor(extension);
  Encode(image, path, choice, params);
}

}  // namespace imaging_detail

bool CanEncode(const QString& extension) {
  const EncoderChoice c = EncoderFor(extension);
  if (c.encoder == Encoder::Magick) return MagickMayWrite(c.coder);
  return c.encoder != Encoder::None;
}

void SaveImage(const QImage& image, const QString& path, const SaveParameters& params) {
  if (image.isNull()) Fail(path, QStringLiteral("there is no picture to save"));
  const EncoderChoice choice = EncoderFor(NormalizedExtension(path, true));
  if (choice.encoder == Encoder::None) Fail(path, QStringLiteral("this format cannot be written"));
  ReplaceFileAtomically(path, [&](const QString& temp) { Encode(image, temp, choice, params); });
}

void SaveNewImage(const QImage& image, const QString& path, const SaveParameters& params) {
  if (image.isNull()) Fail(path, QStringLiteral("there is no picture to save"));
  const EncoderChoice choice = EncoderFor(NormalizedExtension(path, true));
  if (choice.encoder == Encoder::None) Fail(path, QStringLiteral("this format cannot be written"));
  if (QFileInfo(path).exists() || QFileInfo(path).isSymLink())
    throw ImageNameTaken(QStringLiteral("\"%1\" exists").arg(path).toStdString());
  WriteNewFileAtomically(path, [&](const QString& temp) { Encode(image, temp, choice, params); });
}

}  // namespace tw
