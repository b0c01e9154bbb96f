#pragma once
// Where a released slider settles, and the hint of the thumbnail-size slider.
#include <QString>

// Position moved to the nearest multiple of Increment; exactly half-way it goes to the even
// multiple (117 -> 115 and 118 -> 120 in steps of 5; 112.5 is not a position, but 25 in steps
// of 10 gives 20 and 35 gives 40). An Increment of 0 or less leaves Position as it is.
int TW_SnapToIncrement(int Position, int Increment);

// "Change Thumb Size (117)".
QString TW_ThumbSizeHint(int Size);
