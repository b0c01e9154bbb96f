#pragma once
// Geometry of a thumbnail item: the cell, the picture area, the controls over it and the
// caption band, all in the item's own coordinates with inclusive right and bottom edges.
// The layout itself lives in TThumb::CalcSize, TThumbEx::CalcSize, FitPicture and HitTest
// (thumb_layout.cpp); these are the small rules they share with the painter.
#include <QFont>
#include <QRect>

// The size of a font in points as the layout counts it: pixel-sized fonts are taken at 96 dots
// per inch.
int FontSizeInPoints(const QFont& Font);

// The pixel height of one caption line of Font: twice its size in points.
int CaptionLineHeight(const QFont& Font);

// The area a fill of an inclusive rectangle covers when its right and bottom edges are left
// out, as a rectangle fill of the edge coordinates does (R = (10, 10, 30, 30) fills 10..29).
inline QRect FillAreaOf(const QRect& R) {
  return QRect(R.left(), R.top(), R.right() - R.left(), R.bottom() - R.top());
}
