// Writing EXIF and lossless JPEG turns, both as whole-file atomic replacements: the edit is
// made on a temporary copy beside the original, which is renamed over it only when complete.
#include "platform/imaging/imaging_internal.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace tw {
namespace {

using namespace imaging_detail;

void CopyInto(const QString& from, const QString& to) {
  QFile in(from), out(to);
  if (!in.open(QIODevice::ReadOnly)) Fail(from, in.errorString());
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail(from, out.errorString());
  QByteArray chunk;
  while (!(chunk = in.read(1 << 20)).isEmpty())
    if (out.write(chunk) != chunk.size()) Fail(from, out.errorString());
  if (in.error() != QFileDevice::NoError) Fail(from, in.errorString());
  if (!out.flush()) Fail(from, out.errorString());
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile out(path);
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size() ||
      !out.flush())
    Fail(path, out.errorString());
}

QImage TransformThumbnail(const QImage& thumb, JpegTransform op) {
  switch (op) {
    case JpegTransform::Rotate90Clockwise: return Rotate(thumb, 270);
    case JpegTransform::Rotate180: return Rotate(thumb, 180);
    case JpegTransform::Rotate90CounterClockwise: return Rotate(thumb, 90);
    case JpegTransform::FlipHorizontal: return Mirror(thumb, true, false);
    case JpegTransform::FlipVertical: return Mirror(thumb, false, true);
  }
  return thumb;
}

// The thumbnail made anew from the turned picture when the file had none: 150 pixels on its
// longer side, the shorter rounded half to even, resampled with Lanczos3.
QImage RegeneratedThumbnail(const QByteArray& turnedJpeg, const QString& name) {
  constexpr int kSide = 150;
  const QImage picture = DecodeJpegBytesCovering(turnedJpeg, name, kSide);
  if (picture.width() <= 0 || picture.height() <= 0) return {};
  const double ratio = double(picture.width()) / double(picture.height());
  int w = kSide, h = kSide;
  if (ratio > 1) h = std::max(1, int(std::nearbyint(kSide / ratio)));
  else w = std::max(1, int(std::nearbyint(kSide * ratio)));
  return Resample(picture, w, h, ResampleFilter::Lanczos3);
}

// After a lossless turn: the EXIF thumbnail turned the same way (made anew when the file has
// EXIF but no usable thumbnail), orientation 1 and the new pixel size, in the temporary that
// holds turnedJpeg + trailer. A new thumbnail that does not fit the 64 KiB EXIF segment is
// left out rather than failing the turn: the file had none before.
void UpdateExifAfterTurn(const QString& temp, const QByteArray& turnedJpeg,
                         const QByteArray& trailer, JpegTransform op) {
  ImageInfo info;
  ReadExifFacts(temp, info);
  if (!info.hasExif) return;
  ExifEdit edit;
  edit.orientation = 1;  // the pixels are now stored the way they are to be shown
  const HeaderFacts size = JpegHeader(temp);
  edit.pixelDimensions = QSize(size.width, size.height);
  if (!info.exifThumbnail.isNull()) {
    // The size before a quarter turn is the turned size transposed (a trimmed edge block or two
    // changes no shape this rule can see).
    const bool quarterTurn = op == JpegTransform::Rotate90Clockwise || op == JpegTransform::Rotate90CounterClockwise;
    if (!quarterTurn || ExifThumbnailTurnsWithPicture(info.exifThumbnail.size(), QSize(size.height, size.width)))
      edit.thumbnail = TransformThumbnail(info.exifThumbnail, op);
    ApplyExifEdit(temp, edit);
    return;
  }
  const QImage made = RegeneratedThumbnail(turnedJpeg, temp);
  if (!made.isNull()) {
    ExifEdit withThumbnail = edit;
    withThumbnail.thumbnail = made;
    try {
      ApplyExifEdit(temp, withThumbnail);
      return;
    } catch (const ImageAborted&) {
      throw;
    } catch (const ImageError&) {
      WriteBytes(temp, turnedJpeg + trailer);  // start again from the plain turned data
    }
  }
  ApplyExifEdit(temp, edit);
}

// Errors of the temporary copy name the original file. A stop and damaged picture data keep
// their own types: the caller acts on them.
template <typename F>
void OnOriginal(const QString& path, F&& body) {
  try {
    body();
  } catch (const ImageAborted&) {
    throw;
  } catch (const ImageDamaged&) {
    throw;
  } catch (const std::exception& e) {
    const QString why = QString::fromStdString(e.what());
    const int colon = why.indexOf(QStringLiteral("\": "));
    Fail(path, colon >= 0 ? why.mid(colon + 3) : why);
  }
}

}  // namespace

bool ExifThumbnailTurnsWithPicture(QSize thumbnail, QSize pictureBeforeTurn) {
  constexpr double kSameShape = 0.08;
  if (thumbnail.width() <= 0 || thumbnail.height() <= 0 || pictureBeforeTurn.width() <= 0 ||
      pictureBeforeTurn.height() <= 0)
    return true;
  const double thumbAspect = double(thumbnail.width()) / thumbnail.height();
  const double pictureAspect = double(pictureBeforeTurn.width()) / pictureBeforeTurn.height();
  if (std::abs(thumbAspect - pictureAspect) <= kSameShape) return true;
  // The turned picture's sides are the other way round.
  const bool turnedIsPortrait = pictureBeforeTurn.width() > pictureBeforeTurn.height();
  const bool turnedIsLandscape = pictureBeforeTurn.width() < pictureBeforeTurn.height();
  const bool thumbIsPortrait = thumbnail.width() < thumbnail.height();
  const bool thumbIsLandscape = thumbnail.width() > thumbnail.height();
  return !((turnedIsPortrait && thumbIsPortrait) || (turnedIsLandscape && thumbIsLandscape));
}

void WriteExif(const QString& path, const ExifEdit& edit) {
  OnOriginal(path, [&] {
    if (!QFileInfo(path).isFile()) Fail(path, QStringLiteral("no such file"));
    RewritePictureFileAtomically(path, [&](const QString& temp) {
      CopyInto(path, temp);
      ApplyExifEdit(temp, edit);
    });
  });
}

void LosslessJpegTransform(const QString& path, JpegTransform op, bool updateExif) {
  OnOriginal(path, [&] {
    const QByteArray original = ReadWholeFile(path);
    if (!original.startsWith("\xFF\xD8\xFF")) Fail(path, QStringLiteral("not a JPEG file"));
    // Bytes after the picture's end marker (a motion photo's video, further pictures) are
    // not part of the picture the transform rewrites: they are carried over unchanged.
    const JpegExtent extent = JpegPrimaryExtent(original, path);
    const QByteArray trailer = original.mid(extent.primaryLength);
    if (!trailer.isEmpty() && extent.multiPictureIndex)
      Fail(path, QStringLiteral("its further pictures are located by offsets that a turn would "
                                "invalidate; it is left unturned"));
    const QByteArray turned = TransformJpegBytes(original.left(extent.primaryLength), op, path);
    RewritePictureFileAtomically(path, [&](const QString& temp) {
      WriteBytes(temp, turned + trailer);
      if (updateExif) UpdateExifAfterTurn(temp, turned, trailer, op);
      if (!trailer.isEmpty() && !ReadWholeFile(temp).endsWith(trailer))
        Fail(path, QStringLiteral("the data after the picture could not be kept"));
    });
  });
}

}  // namespace tw
