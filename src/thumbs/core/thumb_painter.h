#pragma once
// Drawing of a thumbnail item (TThumbEx::DrawItem, TThumb::DrawTo) and the pictures of its
// controls.
//
// The rotate-button strip holds six square images, each as wide as the strip is high:
// 0 turn clockwise, 1 no turn, 2 turn counter-clockwise, and 3, 4, 5 the same three symbols
// highlighted (shown for the mark that is set).
#include <QImage>
#include <QString>

#include <functional>

#include "thumbs/core/thumb.h"

// The program's own control pictures, drawn in code: CheckYes and CheckNo 13 x 13, InfoBox
// 12 x 15, RotateButtons 120 x 20. The grid hands them to every item.
TThumbButtonBitmaps DefaultButtonBitmaps();

// Width of a text in pixels, as the caption font measures it.
using TTextWidthFunc = std::function<int(const QString&)>;

// One caption line shortened for a band MaxWidth pixels wide: characters are removed from the
// end while the text is at least MaxWidth - 4 wide; a shortened name keeps its extension after
// ".." ("IMG_1234.JPG" may become "IMG_...JPG"), a name without one gets ".." at its end. The
// result may still be wider than the band; it is clipped when drawn.
QString FitCaptionTextBy(const QString& Text, int MaxWidth, const TTextWidthFunc& TextWidth);

// Block k (0..5) of a rotate-button strip whose images are Side pixels square, clipped to the
// strip (a null image when the strip is too narrow to hold it).
QImage RotateButtonImage(const QImage& Strip, int k, int Side);
