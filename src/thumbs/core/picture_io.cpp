#include "thumbs/core/picture_io.h"

#include "platform/rounding.h"

tw::RawParameters ProgramRawParameters(RawLoad Load) {
  tw::RawParameters raw;
  raw.gamma = 0.6;
  raw.bright = 1.0;
  raw.redScale = 1.0;
  raw.blueScale = 1.0;
  raw.quickInterpolate = true;
  raw.useAutoWB = Load != RawLoad::Viewer;
  raw.useCameraWB = Load == RawLoad::Viewer;
  raw.fourColorRGB = false;
  raw.autoAdjustColors = false;
  return raw;
}

void SetRawLoad(tw::LoadOptions& options, RawLoad Load) {
  options.getThumbnail = Load == RawLoad::EmbeddedPreview;
  // A preview that turns out missing falls back to a development: half size for thumbnails.
  options.rawHalfSize = Load == RawLoad::EmbeddedPreview || Load == RawLoad::HalfSize;
  options.raw = ProgramRawParameters(Load);
}

QImage LoadWithRawParameters(tw::LoadOptions& options, const QString& FileName) {
  options.iconBackground = QColor(255, 255, 255);
  options.raw = ProgramRawParameters(options.getThumbnail ? RawLoad::EmbeddedPreview : RawLoad::Whole);
  // Colour management is a per-call option here (never a process-wide switch flipped by a
  // worker thread), on only for the full load by extension.
  options.byContent = options.getThumbnail;
  options.colorManage = !options.getThumbnail;
  return tw::LoadImage(FileName, options);
}

void LoadPictureFile(QImage& Bitmap, const QString& FileName) {
  tw::LoadOptions options;
  Bitmap = LoadWithRawParameters(options, FileName);
}

void SavePictureFile(const QImage& Bitmap, const QString& FileName, const tw::SaveParameters& Params) {
  tw::SaveImage(Bitmap, FileName, Params);
}

void RotateExifThumbnail(const QString& FileName, int Angle) {
  const tw::ImageInfo info = tw::ReadImageInfo(FileName);
  if (!info.hasExif) return;
  if (info.exifThumbnail.isNull() || info.exifThumbnail.width() == 0 || info.exifThumbnail.height() == 0) {
    RegenerateExifThumbnail(FileName);
    return;
  }
  tw::ExifEdit edit;
  const int angle = (Angle % 360 + 360) % 360;
  if (angle % 90 != 0) {
    edit.thumbnail = tw::Rotate(info.exifThumbnail, Angle);
  } else {
    // Called after the picture itself was turned, with the file's orientation tag still as it
    // was. The thumbnail gets what makes it show the turned picture (a thumbnail the camera
    // stored upright may need no turn, or a half turn). The size before the turn is the turned
    // one turned back: edge blocks a lossless turn trimmed are no longer known here (the
    // program's own turn, tw::LosslessJpegTransform, reads the size before it turns).
    const tw::Orientation turn = tw::TurnCounterClockwise(angle);
    const QSize after(info.width, info.height);
    const QImage turned = tw::ExifThumbnailAfterTurn(
        info.exifThumbnail, turn.SwapsSides() ? after.transposed() : after, info.orientation, turn);
    if (!turned.isNull()) edit.thumbnail = turned;
  }
  edit.orientation = 1;  // upright: the pixels were turned, so no viewer may turn them again
  tw::WriteExif(FileName, edit);
}

void RegenerateExifThumbnail(const QString& FileName) {
  const tw::ImageInfo info = tw::ReadImageInfo(FileName);
  if (!info.hasExif || !info.hasExifThumbnailObject || info.width == 0 || info.height == 0) return;
  const double ratio = double(info.width) / double(info.height);
  int side = std::max(info.exifThumbnail.width(), info.exifThumbnail.height());
  if (side == 0) side = 150;
  tw::LoadOptions options;
  options.byContent = true;
  // A reduced JPEG decode that still covers the thumbnail keeps this fast on camera files.
  options.jpegScale = 0;
  options.targetWidth = side;
  options.targetHeight = side;
  const QImage picture = tw::LoadImage(FileName, options);
  int w = side, h = side;
  if (ratio > 1) h = int(tw::Round(side / ratio));
  else w = int(tw::Round(side * ratio));
  tw::ExifEdit edit;
  edit.thumbnail = tw::Resample(picture, std::max(w, 1), std::max(h, 1), tw::ResampleFilter::Lanczos3);
  edit.orientation = 1;
  tw::WriteExif(FileName, edit);
}
