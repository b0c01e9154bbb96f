// Writing EXIF and lossless JPEG turns, both as whole-file atomic replacements: the edit is
// made on a temporary copy beside the original, which is renamed over it only when complete.
#include "platform/imaging/imaging_internal.h"

#include <QFile>
#include <QFileInfo>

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

// Errors of the temporary copy name the original file.
template <typename F>
void OnOriginal(const QString& path, F&& body) {
  try {
    body();
  } catch (const ImageAborted&) {
    throw;
  } catch (const std::exception& e) {
    const QString why = QString::fromStdString(e.what());
    const int colon = why.indexOf(QStringLiteral("\": "));
    Fail(path, colon >= 0 ? why.mid(colon + 3) : why);
  }
}

}  // namespace

void WriteExif(const QString& path, const ExifEdit& edit) {
  OnOriginal(path, [&] {
    if (!QFileInfo(path).isFile()) Fail(path, QStringLiteral("no such file"));
    ReplaceFileAtomically(path, [&](const QString& temp) {
      CopyInto(path, temp);
      ApplyExifEdit(temp, edit);
    });
  });
}

void LosslessJpegTransform(const QString& path, JpegTransform op, bool updateExif) {
  OnOriginal(path, [&] {
    const QByteArray original = ReadWholeFile(path);
    if (!original.startsWith("\xFF\xD8\xFF")) Fail(path, QStringLiteral("not a JPEG file"));
    const QByteArray turned = TransformJpegBytes(original, op, path);
    ReplaceFileAtomically(path, [&](const QString& temp) {
      WriteBytes(temp, turned);
      if (!updateExif) return;
      ImageInfo info;
      ReadExifFacts(temp, info);
      if (!info.hasExif) return;
      ExifEdit edit;
      edit.orientation = 1;  // the pixels are now stored the way they are to be shown
      const HeaderFacts size = JpegHeader(temp);
      edit.pixelDimensions = QSize(size.width, size.height);
      if (!info.exifThumbnail.isNull()) edit.thumbnail = TransformThumbnail(info.exifThumbnail, op);
      ApplyExifEdit(temp, edit);
    });
  });
}

}  // namespace tw
