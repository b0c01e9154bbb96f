#include "platform/imaging/orientation.h"

#include <QTransform>

namespace tw {

QImage Apply(const QImage& image, Orientation o) {
  if (image.isNull() || o == Orientation::Identity()) return image;
  QImage out = image;
  Orientation left = o;  // what remains to be done after a turn
  if (o.transpose) {
    // Qt moves pixels exactly for quarter turns (a positive angle turns clockwise on screen);
    // the turn that leaves the fewer mirrors is taken.
    const bool clockwise = o.flipX || !o.flipY;
    const Orientation turn =
        clockwise ? Orientation::QuarterClockwise() : Orientation::QuarterCounterClockwise();
    out = image.transformed(QTransform().rotate(clockwise ? 90 : -90), Qt::FastTransformation);
    if (out.format() != image.format()) out.convertTo(image.format());
    left = Then(Inverse(turn), o);
  }
  // Both arguments always: QImage::mirrored() without them mirrors top-bottom.
  if (left.flipX || left.flipY) out = out.mirrored(left.flipX, left.flipY);
  return out;
}

}  // namespace tw
