#pragma once
// Where a window goes so that it stays on the screen under a point, among several screens.
// Pure arithmetic over the screens' rectangles, so it is tested without real monitors.
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

struct TScreenArea {
  QRect Geometry;   // the whole screen in virtual-desktop coordinates
  QRect Available;  // without panels and docks
};

// The top-left corner for a window of size Window that wants its top-left corner at Wanted.
// The screen is the one whose geometry holds Wanted, else the one nearest to it. Within that
// screen's available area the window is pulled back so it ends at the right edge and 10 pixels
// above the bottom edge at the latest; a window larger than the area keeps its top-left corner
// on it. Without any screen Wanted is returned.
QPoint PlaceOnScreen(QPoint Wanted, QSize Window, const QList<TScreenArea>& Screens);
