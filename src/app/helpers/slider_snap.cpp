#include "app/helpers/slider_snap.h"

#include <cstdlib>

int TW_SnapToIncrement(int Position, int Increment) {
  if (Increment <= 0) return Position;
  // Whole-number arithmetic: no rounding mode can move a tie.
  long long q = Position / Increment;
  long long r = Position % Increment;
  if (r < 0) {  // floor division, so the remainder is 0 .. Increment - 1
    --q;
    r += Increment;
  }
  const long long twice = 2 * r;
  if (twice > Increment || (twice == Increment && (q % 2 != 0))) ++q;
  return int(q * Increment);
}

QString TW_ThumbSizeHint(int Size) {
  return QStringLiteral("Change Thumb Size (") + QString::number(Size) + QStringLiteral(")");
}
