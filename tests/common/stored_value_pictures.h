// Small BMP and PNM files written byte by byte with chosen stored values (bit fields, palettes,
// header kinds, maxvals), and the samples ImageMagick's own command reads from any picture: an
// independent reader for what a decode or a rewrite must keep.
#pragma once

#include <QByteArray>
#include <QList>
#include <QRgb>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

namespace fixtures {

struct BmpRecipe {
  int width = 4, height = 3;
  int bits = 24;                 // per pixel: 1, 8, 16, 24 or 32
  quint32 compression = 0;       // 0 none, 3 bit fields
  quint32 headerSize = 40;       // 40, 108 (V4) or 124 (V5)
  // Red, green, blue and alpha masks: after a 40-byte header with bit fields, inside a V4 or V5
  // header always (where compression 0 leaves them without meaning).
  std::array<quint32, 4> masks{};
  QList<QRgb> palette;           // for 1 and 8 bits
  // The stored value of pixel (x, y), y from the top: an index, a 16- or 32-bit word, or 0xRRGGBB.
  std::function<quint32(int x, int y)> value;
};
QByteArray BmpBytes(const BmpRecipe& recipe);

// A binary PPM ("P6") of width x height colour samples, three per pixel, rows top first.
QByteArray PpmBytes(int width, int height, int maxval, const std::vector<int>& samples);

// A picture's samples as `convert` (ImageMagick) reads them: red, green, blue and alpha of every
// pixel at 16 bits, rows top first. Empty when ImageMagick is missing or cannot read the file.
struct Rgba16 {
  int width = 0, height = 0;
  std::vector<std::array<quint16, 4>> pixels;
  const std::array<quint16, 4>& At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
  bool operator==(const Rgba16&) const = default;
};
Rgba16 ReadWithImageMagick(const QString& path);
void PrintTo(const Rgba16& picture, std::ostream* os);
// The file's depth and channels as ImageMagick describes them ("%z %[channels]").
QString ImageMagickLayout(const QString& path);
// ImageMagick's convert command, empty when it is not installed.
QString ImageMagickConvert();

// `picture` turned a quarter clockwise.
Rgba16 TurnedClockwise(const Rgba16& picture);

}  // namespace fixtures
