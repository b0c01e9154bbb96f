// Generated picture files for tests: everything is written through the program's own imaging
// layer (tw::SaveImage, tw::WriteExif and the test media writers), so no fixture needs a
// third-party header or a stored sample file.
#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace fixtures {

// The colours of QuadrantPicture: top-left, top-right, bottom-left, bottom-right.
inline const QColor kTopLeft{220, 30, 30}, kTopRight{30, 190, 40}, kBottomLeft{30, 60, 220},
    kBottomRight{235, 225, 40};

// Four flat quadrants, so turns and mirrors can be checked by the colour at each corner.
QImage QuadrantPicture(int width, int height);
// A smooth colour gradient with some texture (compresses like a photo).
QImage GradientPicture(int width, int height);
// A picture with an alpha channel: an opaque red disc on a fully transparent background.
QImage AlphaPicture(int width, int height);

// The picture as a viewer shows pixels `stored` under the EXIF/TIFF orientation tag
// `orientation` (1 to 8; other values: as stored), built pixel by pixel from the tag's meaning:
// where the stored first row and first column stand (5 to 8 swap width and height).
QImage AsOrientationShows(const QImage& stored, int orientation);

// The colour at the centre of each quadrant of `image`, in the order TL, TR, BL, BR.
struct Quadrants {
  QColor topLeft, topRight, bottomLeft, bottomRight;
};
Quadrants QuadrantColors(const QImage& image);
// The largest difference of any channel (alpha included) between two pictures pixel by pixel;
// pictures of different sizes differ beyond any tolerance (INT_MAX).
int WorstDifference(const QImage& a, const QImage& b);
// True when every channel of a and b differs by at most `tolerance`.
bool Near(const QColor& a, const QColor& b, int tolerance = 24);
// True when `q` shows QuadrantPicture's colours in the given corner order.
bool HasQuadrants(const QImage& image, const QColor& tl, const QColor& tr, const QColor& bl,
                  const QColor& br, int tolerance = 24);

// A JPEG file with optional EXIF content.
struct JpegRecipe {
  QImage picture;                    // defaults to QuadrantPicture(width, height)
  int width = 64, height = 48;
  std::optional<QImage> thumbnail;   // the EXIF thumbnail (a null QImage: EXIF without one)
  int orientation = 0;               // 0: no orientation tag
  QString dateTimeOriginal;          // empty: none
  QString xpTitle, xpAuthor, xpComment, xpKeywords;
  int quality = 92;
};
// A recipe for a plain quadrant JPEG of the given size.
JpegRecipe Sized(int width, int height);
// Writes the JPEG (and its EXIF block when any EXIF field is asked for); returns `path`.
QString WriteJpeg(const QString& path, const JpegRecipe& recipe);

// Writes `picture` in the format of the extension of `path` through tw::SaveImage.
QString WritePicture(const QString& path, const QImage& picture);

// The bytes of a file, and writing bytes to a file (for damaging fixtures).
QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

}  // namespace fixtures
