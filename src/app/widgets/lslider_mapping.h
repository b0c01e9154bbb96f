#pragma once
// The slider's arithmetic between positions and pixels along its track, kept apart from the
// widget so that it can be checked case by case. Extent is the control's length along the
// track, KnobExtent the knob's length along it; the knob's centre runs from KnobExtent div 2 to
// Extent - KnobExtent + KnobExtent div 2. Halves round to even.

// The pixel of the knob's centre for Position in MinValue..MaxValue; 1 for an empty range.
int LSliderPositionToPixel(int Position, int MinValue, int MaxValue, int Extent, int KnobExtent);

// The position whose knob centre is nearest to Pixel (not limited to the range). A track no
// longer than the knob maps every pixel to MinValue.
int LSliderPixelToPosition(int Pixel, int MinValue, int MaxValue, int Extent, int KnobExtent);

// Where tick I of Units (0..Units) is drawn along the track.
int LSliderTickPixel(int I, int Units, int Extent, int KnobExtent);
