// Writers and readers of TIFF and PNG files in chosen pixel layouts, with an ICC profile,
// PNG text chunks and an eXIf chunk, for tests of rewrites that must keep them. They live
// here because only src/platform may include libtiff and libpng; the program never calls them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QString>

#include "platform/imaging/imaging.h"

namespace tw {

struct TestPictureRecipe {
  QImage picture;                                   // any format; converted as the layout says
  // Rgb8, Rgba8, Bilevel, Palette, Grey, or Cmyk (TIFF only: the colours as inks, as much
  // black as the colour is dark and colour inks for the rest, the inverse of the plain
  // conversion red = (1 - cyan) (1 - black)).
  PixelKind pixels = PixelKind::Rgb8;
  TiffCompression compression = TiffCompression::None;  // TIFF only
  int tiffRowsPerStrip = 0;      // TIFF only: rows in each strip; 0 stores one strip
  int tiffOrientation = 1;       // TIFF only: the Orientation tag (1 top-left ... 8)
  bool tiffSeparatePlanes = false;  // TIFF only: each sample in a plane of its own
  // TIFF only, Rgba8: what the fourth sample is (ExtraSamples: 0 unspecified, 1 associated
  // alpha, 2 unassociated alpha); its values are the picture's alpha as it stands.
  int tiffExtraSample = 2;
  int tiffBitsPerSample = 8;  // TIFF only: 16 stores Rgb8, Rgba8 and Cmyk samples in two bytes each
  QByteArray icc;                                   // ICC profile, none when empty
  QList<QPair<QByteArray, QByteArray>> texts;       // PNG tEXt chunks: keyword, text
  QList<QPair<QByteArray, QByteArray>> privateChunks;  // PNG chunks of our own: name, data
  // PNG only: an eXIf chunk with this capture date, XP title and orientation (none when the
  // date is empty).
  QString exifDate, exifXpTitle;
  int exifOrientation = 1;
};

// Writes the recipe as TIFF or PNG, by the extension of `path`. Throws ImageError.
void WriteTestPicture(const QString& path, const TestPictureRecipe& recipe);

// A JPEG-compressed TIFF of a few hundred bytes in one strip whose directory and JPEG frame both
// claim width x height pixels: a decoder meets the end of the data at once and makes up the rest.
void WriteTestTiffClaimingSize(const QString& path, int width, int height);

// Sets the size the first directory of a little-endian TIFF file claims, in place (its data stays
// as written). Throws ImageError.
void SetTestTiffSize(const QString& path, int width, int height);

// A PNG file's bytes with the height its header declares set to `height`, the header's checksum
// made to match; the image data stays as it is. With a smaller height, the data holds rows past
// the picture's last one. Empty when the bytes do not start with a PNG header.
QByteArray PngWithDeclaredHeight(QByteArray png, int height);

// The ICC profile stored in a TIFF or PNG file (empty when none or unreadable).
QByteArray ReadTestIccProfile(const QString& path);
// The text chunks of a PNG file, in file order (keyword, text).
QList<QPair<QByteArray, QByteArray>> ReadTestPngTexts(const QString& path);

}  // namespace tw
