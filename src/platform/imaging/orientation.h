// The eight ways a picture can lie, as one value type: the EXIF and TIFF orientation tags, the
// quarter turns and mirrors of a lossless JPEG transform, and what the grid does to a thumbnail
// are all described by it, so that they cannot disagree.
//
// An Orientation maps a picture's pixels to a new picture: first the rows become columns
// (transpose: the pixel at (x, y) moves to (y, x), width and height swap), then the result is
// mirrored left-right (flipX) and top-bottom (flipY). Every combination of quarter turns and
// mirrors is exactly one of the eight values.
#pragma once

#include <QImage>
#include <QPoint>
#include <QSize>

namespace tw {

struct Orientation {
  bool transpose = false;
  bool flipX = false;
  bool flipY = false;

  constexpr bool operator==(const Orientation&) const = default;

  // Whether width and height swap.
  constexpr bool SwapsSides() const { return transpose; }

  static constexpr Orientation Identity() { return {}; }
  // On screen, y pointing down.
  static constexpr Orientation QuarterClockwise() { return {true, true, false}; }
  static constexpr Orientation QuarterCounterClockwise() { return {true, false, true}; }
  static constexpr Orientation HalfTurn() { return {false, true, true}; }
  static constexpr Orientation MirrorLeftRight() { return {false, true, false}; }
  static constexpr Orientation MirrorTopBottom() { return {false, false, true}; }
};

// `first`, then `second`.
constexpr Orientation Then(Orientation first, Orientation second) {
  // Mirrors made before a transpose come out of it along the other axis.
  const bool x = second.transpose ? first.flipY : first.flipX;
  const bool y = second.transpose ? first.flipX : first.flipY;
  return {first.transpose != second.transpose, x != second.flipX, y != second.flipY};
}

// What undoes `o`.
constexpr Orientation Inverse(Orientation o) {
  return o.transpose ? Orientation{true, o.flipY, o.flipX} : o;
}

// What turning a picture by `degrees` counter-clockwise does to its pixels, for the quarter
// turns (a multiple of 90, of either sign); any other angle: Identity.
constexpr Orientation TurnCounterClockwise(int degrees) {
  switch (((degrees % 360) + 360) % 360) {
    case 90: return Orientation::QuarterCounterClockwise();
    case 180: return Orientation::HalfTurn();
    case 270: return Orientation::QuarterClockwise();
    default: return Orientation::Identity();
  }
}

// How pixels stored under the EXIF (or TIFF) orientation tag `tag` are shown: the tag says where
// the stored first row and first column stand. 1 upright; 2 mirrored left-right; 3 a half
// turn; 4 mirrored top-bottom; 5 a transpose; 6 a quarter turn clockwise; 7 the transverse
// (transpose and half turn); 8 a quarter turn counter-clockwise. Any other value: as stored.
constexpr Orientation ExifDisplay(int tag) {
  switch (tag) {
    case 2: return Orientation::MirrorLeftRight();
    case 3: return Orientation::HalfTurn();
    case 4: return Orientation::MirrorTopBottom();
    case 5: return {true, false, false};
    case 6: return Orientation::QuarterClockwise();
    case 7: return {true, true, true};
    case 8: return Orientation::QuarterCounterClockwise();
    default: return Orientation::Identity();
  }
}

// Where the pixel at `p` of a picture of size `size` lands.
constexpr QPoint Map(Orientation o, QSize size, QPoint p) {
  const int w = o.transpose ? size.height() : size.width();
  const int h = o.transpose ? size.width() : size.height();
  const int x = o.transpose ? p.y() : p.x();
  const int y = o.transpose ? p.x() : p.y();
  return {o.flipX ? w - 1 - x : x, o.flipY ? h - 1 - y : y};
}

// The picture transformed; the pixels move exactly, nothing is resampled, and the pixel format
// is kept. A null picture stays null.
QImage Apply(const QImage& image, Orientation o);

}  // namespace tw
