// Loading and saving pictures with the program's fixed camera-RAW settings, and keeping the
// EXIF thumbnail of a JPEG in step after a lossless turn. Thin wrappers over tw:: imaging;
// every error of the imaging layer (tw::ImageError) passes through to the caller.
#pragma once

#include "platform/imaging/imaging.h"

#include <QImage>
#include <QString>

// The program's camera-RAW loads, each with its fixed LibRaw settings. This is the one place
// that says how a RAW file is developed; every RAW load of the program goes through it.
enum class RawLoad {
  EmbeddedPreview,  // thumbnails: the preview the camera stored (decoded for the box)
  HalfSize,         // thumbnails without a preview: a half-size development
  Whole,            // the program's own whole-picture loads (print, turn, convert)
  Viewer,           // the picture window: the whole picture with the camera's white balance
};

// The development values: gamma 0.6, brightness 1, no chromatic-aberration scaling, quick
// (bilinear) interpolation, three-colour RGB, no automatic brightness; the white balance is the
// camera's for the Viewer load and the automatic one for every other load.
tw::RawParameters ProgramRawParameters(RawLoad Load);

// Sets the RAW fields of `options` (rawHalfSize, getThumbnail, raw) for `Load`; the rest stays.
void SetRawLoad(tw::LoadOptions& options, RawLoad Load);

// Sets the program's fixed load parameters on `options` (white icon background, the camera-RAW
// development values) and loads FileName: by content (known signatures, falling back to the
// extension) when options.getThumbnail is set, otherwise by extension with colour management.
// The caller's targetWidth/targetHeight, jpegScale, rawHalfSize and progress stay as set;
// options.raw becomes ProgramRawParameters of the preview load when getThumbnail is set, of
// the Whole load otherwise (both use the automatic white balance).
QImage LoadWithRawParameters(tw::LoadOptions& options, const QString& FileName);

// Loads the whole picture into Bitmap with LoadWithRawParameters and default options.
void LoadPictureFile(QImage& Bitmap, const QString& FileName);

// Saves Bitmap in the format FileName's extension names, without colour profile or copied
// markers (the imaging layer never writes them).
void SavePictureFile(const QImage& Bitmap, const QString& FileName,
                     const tw::SaveParameters& Params = {});

// Follows a turn of FileName's picture by Angle degrees counter-clockwise (270 = a quarter turn
// clockwise), made while its orientation tag stayed: turns the EXIF thumbnail so that it shows
// the turned picture (tw::ExifThumbnailTurn: one the grid takes as stored upright gets the
// tag's transform undone first, judged on the turned size turned back, which near square can
// differ from the size before a lossless turn trimmed its edge blocks) and writes orientation
// 1; regenerates it when the file has EXIF but no usable thumbnail; does nothing without EXIF.
void RotateExifThumbnail(const QString& FileName, int Angle);

// Replaces the EXIF thumbnail with one made from the whole picture (Lanczos3), as large as the
// old one's longer side (150 when there was none), and writes orientation 1. Does nothing
// unless the file has an EXIF block and a non-zero size.
void RegenerateExifThumbnail(const QString& FileName);
