// Writing EXIF and lossless JPEG turns, both as whole-file atomic replacements: the edit is
// made on a temporary copy beside the original, which is renamed over it only when complete.
#include "platform/imaging/imaging_internal.h"

#include "platform/file_system.h"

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
// left out rather than failing the turn: the file had none before. `pictureBeforeTurn` is the
// picture's size as its header gave it before the turn: the size the grid judged the
// thumbnail on (the turned size has lost the trimmed edge blocks, which near square changes
// that judgement).
void UpdateExifAfterTurn(const QString& temp, const QByteArray& turnedJpeg,
                         const QByteArray& trailer, JpegTransform op, QSize pictureBeforeTurn) {
  ImageInfo info;
  ReadExifFacts(temp, info);
  if (!info.hasExif) return;
  ExifEdit edit;
  edit.orientation = 1;  // the pixels are now stored the way they are to be shown
  const HeaderFacts size = JpegHeader(temp);
  edit.pixelDimensions = QSize(size.width, size.height);
  if (!info.exifThumbnail.isNull()) {
    // The orientation read is still the one the file had. A thumbnail that needs no turn is
    // not touched: its bytes stay as they are.
    const QImage turned = ExifThumbnailAfterTurn(info.exifThumbnail, pictureBeforeTurn,
                                                 info.orientation, OrientationOf(op));
    if (!turned.isNull()) edit.thumbnail = turned;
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

Orientation OrientationOf(JpegTransform op) {
  switch (op) {
    case JpegTransform::Rotate90Clockwise: return Orientation::QuarterClockwise();
    case JpegTransform::Rotate180: return Orientation::HalfTurn();
    case JpegTransform::Rotate90CounterClockwise: return Orientation::QuarterCounterClockwise();
    case JpegTransform::FlipHorizontal: return Orientation::MirrorLeftRight();
    case JpegTransform::FlipVertical: return Orientation::MirrorTopBottom();
  }
  return Orientation::Identity();
}

bool ExifThumbnailStoredUpright(int orientation, QSize thumbnail, QSize picture) {
  if (orientation <= 1) return false;  // no tag to stand the picture otherwise than stored
  if (thumbnail.width() <= 0 || thumbnail.height() <= 0 || picture.width() <= 0 || picture.height() <= 0)
    return false;
  const double thumbAspect = double(thumbnail.width()) / thumbnail.height();
  const double pictureAspect = double(picture.width()) / picture.height();
  return std::abs(thumbAspect - pictureAspect) > kExifThumbnailAspectTolerance &&
         thumbnail.width() < thumbnail.height();
}

Orientation ExifThumbnailTurn(QSize thumbnail, QSize pictureBeforeTurn, int orientationBeforeTurn,
                              Orientation turn) {
  // An upright thumbnail shows the stored pixels as the tag shows them (the grid turns it back
  // by the inverse); the file will store them as `turn` leaves them.
  return ExifThumbnailStoredUpright(orientationBeforeTurn, thumbnail, pictureBeforeTurn)
             ? Then(Inverse(ExifDisplay(orientationBeforeTurn)), turn)
             : turn;
}

QImage ExifThumbnailAfterTurn(const QImage& thumbnail, QSize pictureBeforeTurn, int orientationBeforeTurn,
                              Orientation turn) {
  const Orientation thumbnailTurn =
      ExifThumbnailTurn(thumbnail.size(), pictureBeforeTurn, orientationBeforeTurn, turn);
  return thumbnailTurn == Orientation::Identity() ? QImage() : Apply(thumbnail, thumbnailTurn);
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
    const fs::FileVersion readAs = fs::VersionOf(path);  // a change from here on is not lost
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
    // The size the grid reads, before the turn trims anything (read once the transform has
    // shown the data sound, so that damage is still reported as damage).
    QSize before;
    if (updateExif) {
      const HeaderFacts header = JpegHeader(path);
      before = QSize(header.width, header.height);
    }
    RewritePictureFileAtomically(path, [&](const QString& temp) {
      WriteBytes(temp, turned + trailer);
      if (updateExif) UpdateExifAfterTurn(temp, turned, trailer, op, before);
      if (!trailer.isEmpty() && !ReadWholeFile(temp).endsWith(trailer))
        Fail(path, QStringLiteral("the data after the picture could not be kept"));
    }, &readAs);
  });
}

}  // namespace tw
