// Writers of small media files for tests and benchmarks that need a library to produce them
// (video, camera RAW). They live here because only src/platform may include those libraries;
// the program itself never calls them.
#pragma once

#include <QColor>
#include <QImage>
#include <QString>

namespace tw {

// The solid colour of frame `index` in a clip from WriteTestVideo: every frame differs, so a
// test can tell which frame a decoder returned (MJPEG keeps such flat colours within a few
// levels).
QColor TestVideoFrameColor(int index);

// Writes an MJPEG clip in an AVI container (or the container the extension names, when
// libavformat knows it) of `frameCount` frames at 10 frames per second. Throws ImageError.
void WriteTestVideo(const QString& path, int width, int height, int frameCount);

// Writes a synthetic DNG: an RGGB Bayer mosaic of width x height 16-bit samples (a smooth
// gradient) and, when `preview` is not null, an embedded baseline-JPEG preview in IFD0 as
// cameras store it (the mosaic then lives in a sub-IFD). Make "Tarnwick", model "Test DNG".
// `orientation` (1..8) is written as the TIFF Orientation tag. With `jpegPreview` the preview
// is stored as one baseline JPEG (as most cameras store theirs) instead of plain RGB.
// Throws ImageError.
void WriteTestDng(const QString& path, int width, int height, const QImage& preview = {},
                  int orientation = 1, bool jpegPreview = false);

// Writes a CMYK JPEG filled with one ink mix (0..255 = no ink .. full ink) the way Adobe
// programs store it: an Adobe marker and inverted sample values. Throws ImageError.
void WriteTestCmykJpeg(const QString& path, int width, int height, int cyan, int magenta,
                       int yellow, int black);

}  // namespace tw
