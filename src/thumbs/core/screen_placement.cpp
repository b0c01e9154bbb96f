#include "thumbs/core/screen_placement.h"

#include <algorithm>
#include <limits>

namespace {

// Squared distance from P to the nearest point of R (0 inside).
qint64 DistanceSquared(QPoint P, const QRect& R) {
  const qint64 dx = P.x() < R.left() ? R.left() - P.x() : (P.x() > R.right() ? P.x() - R.right() : 0);
  const qint64 dy = P.y() < R.top() ? R.top() - P.y() : (P.y() > R.bottom() ? P.y() - R.bottom() : 0);
  return dx * dx + dy * dy;
}

}  // namespace

QPoint PlaceOnScreen(QPoint Wanted, QSize Window, const QList<TScreenArea>& Screens) {
  const TScreenArea* screen = nullptr;
  qint64 best = std::numeric_limits<qint64>::max();
  for (const TScreenArea& s : Screens) {
    const qint64 d = DistanceSquared(Wanted, s.Geometry);
    if (d < best) {
      best = d;
      screen = &s;
    }
  }
  if (!screen) return Wanted;
  const QRect a = screen->Available.isValid() ? screen->Available : screen->Geometry;
  int top = std::min(a.top() + a.height() - Window.height() - 10, std::max(a.top(), Wanted.y()));
  int left = std::min(a.left() + a.width() - Window.width(), std::max(a.left(), Wanted.x()));
  top = std::max(top, a.top());
  left = std::max(left, a.left());
  return QPoint(left, top);
}
