#pragma once
// The pictures of the item controls and the copy-drag cursor, drawn by the program itself:
// check box on and off (13 x 13), info button (12 x 15), the rotate-button strip (120 x 20,
// six 20 x 20 images: 0 clockwise off, 2 counter-clockwise off, 3 clockwise on, 5
// counter-clockwise on; 1 and 4 spare) and a drag cursor with a plus sign.
#include <QCursor>
#include <QImage>

#include "thumbs/core/thumb.h"

TThumbButtonBitmaps MakeLumigridButtonBitmaps();

// Magenta RGB(255, 0, 255) becomes transparent when the top-left pixel has it (the rule of the
// check box pictures); any other picture is returned unchanged.
QImage MagentaToTransparent(const QImage& Image);

// Cursor shown while thumbnails are copied inside the grid (Ctrl held).
const QCursor& DragPlusCursor();
