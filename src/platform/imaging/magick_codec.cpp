// The legacy long tail (PCX, Targa family, PSD, Photo CD, Dr. Halo CUT, G3 fax, WMF) and the
// GIF/PCX/TGA writers through Magick++. The coder is always named explicitly and the bytes
// are handed over as a blob, so ImageMagick neither guesses a coder from the content nor
// interprets the file name (no "[0]" frame syntax, no "@" lists).
#include "platform/imaging/imaging_internal.h"
#include "platform/imaging/stored_samples.h"

#include <QFile>

#include <Magick++.h>

namespace tw::imaging_detail {
namespace {

// With `refuseDamaged`, a warning (ImageMagick's coders warn of corrupt or short data and read
// on) refuses the picture; otherwise warnings (odd but readable files) are not even raised.
Magick::Image ReadBytes(const QByteArray& bytes, const QString& path, const char* coder,
                        bool pingOnly, bool refuseDamaged) {
  Magick::Blob blob(bytes.constData(), size_t(bytes.size()));
  Magick::Image image;
  image.quiet(!refuseDamaged);
  try {
    image.magick(coder);
    if (pingOnly) image.ping(blob);
    else image.read(blob);
  } catch (const Magick::Warning& e) {
    if (refuseDamaged) FailDamaged(path, QString::fromStdString(e.what()));
    // A warning leaves a usable picture.
  } catch (const Magick::Exception& e) {
    Fail(path, QString::fromStdString(e.what()));
  } catch (const std::exception& e) {
    Fail(path, QString::fromStdString(e.what()));
  }
  return image;
}

Magick::Image ReadBlob(const QString& path, const char* coder, bool pingOnly, bool refuseDamaged) {
  return ReadBytes(ReadWholeFile(path, std::int64_t(512) << 20), path, coder, pingOnly, refuseDamaged);
}

}  // namespace

HeaderFacts MagickHeader(const QString& path, const char* coder) {
  Magick::Image image = ReadBlob(path, coder, true, false);
  HeaderFacts f{int(image.columns()), int(image.rows()), 0};
  try {
    const Magick::Geometry density = image.density();
    if (density.width() > 0) f.dpiX = int(density.width());
  } catch (...) {
  }
  return f;
}

QImage DecodeMagick(const QString& path, const char* coder, bool refuseDamaged) {
  Magick::Image image = ReadBlob(path, coder, false, refuseDamaged);
  const size_t w = image.columns(), h = image.rows();
  CheckPixelCount(path, std::int64_t(w), std::int64_t(h));
  const bool alpha = image.matte();
  QImage out(int(w), int(h), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
  if (out.isNull()) Fail(path, QStringLiteral("out of memory"));
  try {
    // BGRA bytes are QImage's 32-bit layout on little-endian machines.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "BGRA export assumes little-endian");
    image.write(0, 0, w, h, "BGRA", Magick::CharPixel, out.bits());
  } catch (const Magick::Warning&) {
  } catch (const std::exception& e) {
    Fail(path, QString::fromStdString(e.what()));
  }
  if (!alpha)  // Magick leaves the fourth byte as its opacity; make it opaque for RGB32
    for (int y = 0; y < out.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
      for (int x = 0; x < out.width(); ++x) line[x] |= 0xFF000000u;
    }
  return out;
}

Magick16 DecodeMagick16(const QByteArray& bytes, const QString& path, const char* coder,
                        bool refuseDamaged) {
  Magick::Image image = ReadBytes(bytes, path, coder, false, refuseDamaged);
  Magick16 out;
  const size_t w = image.columns(), h = image.rows();
  CheckPixelCount(path, std::int64_t(w), std::int64_t(h));
  out.width = int(w);
  out.height = int(h);
  out.alpha = image.matte();
  out.rgba.resize(w * h * 4);
  try {
    image.write(0, 0, w, h, "RGBA", Magick::ShortPixel, out.rgba.data());
  } catch (const Magick::Warning&) {
  } catch (const std::exception& e) {
    Fail(path, QString::fromStdString(e.what()));
  }
  return out;
}

void MagickStoredColours(const QString& path, const char* coder, int maxValue, StoredSamples& samples) {
  const Magick16 read = DecodeMagick16(ReadWholeFile(path, std::int64_t(512) << 20), path, coder, true);
  if (read.width != samples.layout.size.width() || read.height != samples.layout.size.height())
    Fail(path, QStringLiteral("its size is read otherwise than its header states"));
  const auto max = std::uint32_t(maxValue);
  samples.channels = 3;
  samples.maxValue = maxValue;
  samples.Allocate();
  for (size_t i = 0, o = 0; i < read.rgba.size(); i += 4)
    for (size_t c = 0; c < 3; ++c) samples.Set(o++, std::uint16_t((read.rgba[i + c] * max + 32767u) / 65535u));
}

bool MagickMayWrite(const char* coder) {
  return MagickCore::IsRightsAuthorized(MagickCore::CoderPolicyDomain, MagickCore::WritePolicyRights,
                                        coder) != MagickCore::MagickFalse;
}

void EncodeMagick(const QImage& source, const QString& path, const char* coder,
                  const SaveParameters& params) {
  const QString name = QString::fromLatin1(coder);
  if (!MagickMayWrite(coder))
    Fail(path, QStringLiteral("writing %1 files is not allowed by this system's ImageMagick policy").arg(name));
  const bool keepsAlpha = name == QLatin1String("TGA") || name == QLatin1String("GIF");
  const QImage image = keepsAlpha ? ToCanonical(source) : Flatten(source, params.background);
  const bool alpha = image.format() == QImage::Format_ARGB32;
  Magick::Blob blob;
  try {
    Magick::Image m(size_t(image.width()), size_t(image.height()), alpha ? "BGRA" : "BGRP",
                    Magick::CharPixel, image.constBits());
    m.quiet(true);
    m.matte(alpha);
    if (params.dpiX > 0) {
      m.resolutionUnits(Magick::PixelsPerInchResolution);
      m.density(Magick::Geometry(size_t(params.dpiX), size_t(params.dpiY > 0 ? params.dpiY : params.dpiX)));
    }
    if (name == QLatin1String("TGA"))
      m.compressType(params.tgaCompressed ? Magick::RLECompression : Magick::NoCompression);
    if (name == QLatin1String("GIF") && params.gifInterlaced) m.interlaceType(Magick::LineInterlace);
    m.write(&blob, coder);
  } catch (const Magick::Warning&) {
  } catch (const std::exception& e) {
    Fail(path, QString::fromStdString(e.what()));
  }
  if (blob.length() == 0) Fail(path, QStringLiteral("the %1 encoder wrote nothing").arg(name));
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(static_cast<const char*>(blob.data()), qint64(blob.length())) != qint64(blob.length()) ||
      !f.flush())
    Fail(path, f.errorString());
}

}  // namespace tw::imaging_detail
