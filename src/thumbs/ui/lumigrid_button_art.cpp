/*
 * Draws the grid's control pictures into images at run time and builds the copy-drag cursor. The
 * check boxes are painted on magenta and passed through MagentaToTransparent, so their rim becomes
 * see-through. The info box and the rotate strip stay opaque. MakeLumigridButtonBitmaps gathers
 * the images into one TThumbButtonBitmaps, and DragPlusCursor builds its cursor on the first call
 * and returns that same object afterwards.
 */
#include "thumbs/ui/lumigrid_button_art.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

const QColor kMagenta(255, 0, 255);

QImage CheckBox(bool On) {
  QImage img(13, 13, QImage::Format_RGB888);
  img.fill(kMagenta);
  QPainter p(&img);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(Qt::white);
  p.drawRect(1, 1, 10, 10);  // a magenta rim stays around the box and becomes see-through
  if (On) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(20, 120, 40), 2));
    p.drawPolyline(QPolygonF({QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.5)}));
  }
  p.end();
  // This works only because drawRect(1, 1, 10, 10) with a 1-pixel pen covers pixels 1 to 11. That
  // leaves pixel (0, 0) magenta, which is the pixel MagentaToTransparent tests.
  return MagentaToTransparent(img);
}

QImage InfoBox() {
  QImage img(12, 15, QImage::Format_RGB888);
  img.fill(QColor(40, 90, 170));
  QPainter p(&img);
  p.setPen(Qt::white);
  p.fillRect(5, 2, 2, 2, Qt::white);
  p.fillRect(5, 6, 2, 7, Qt::white);
  p.fillRect(4, 6, 1, 1, Qt::white);
  p.fillRect(4, 12, 4, 1, Qt::white);
  return img;
}

// One rotate button: a curved arrow turning clockwise or counter-clockwise; "On" marks the turn.
void RotateButton(QPainter& p, int X, bool Clockwise, bool On) {
  const QRectF cell(X, 0, 20, 20);
  p.fillRect(cell, On ? QColor(255, 200, 60) : QColor(235, 235, 235));
  p.setPen(QColor(120, 120, 120));
  p.setBrush(Qt::NoBrush);
  p.drawRect(cell.adjusted(0, 0, -1, -1));
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(On ? QColor(0, 0, 0) : QColor(70, 70, 70), 2));
  const QRectF arc(X + 5, 5, 10, 10);
  // An arc of three quarters with an arrow head at its open end.
  const int start = 90 * 16;
  // Angles are in sixteenths of a degree and 90 * 16 is the top of the circle. Clockwise gives 90
  // - 270 = -180, ending at the left point (X + 5, 10). Counter-clockwise gives 90 + 270 = 360,
  // ending at the right point (X + 15, 10). The arrow tip is placed at that end.
  const int span = Clockwise ? -270 * 16 : 270 * 16;
  p.drawArc(arc, start, span);
  const QPointF tip = Clockwise ? QPointF(X + 5, 10) : QPointF(X + 15, 10);
  QPainterPath head;
  // The arrow head is a downward triangle: 3 px either side of the tip and 1 px above it, with its
  // point 3 px below.
  head.moveTo(tip + QPointF(-3, -1));
  head.lineTo(tip + QPointF(3, -1));
  head.lineTo(tip + QPointF(0, 3));
  head.closeSubpath();
  p.fillPath(head, On ? QColor(0, 0, 0) : QColor(70, 70, 70));
  // The same painter is reused for the next cell, so antialiasing is turned off to keep that
  // cell's fill and border crisp.
  p.setRenderHint(QPainter::Antialiasing, false);
}

QImage RotateStrip() {
  QImage img(120, 20, QImage::Format_RGB888);
  img.fill(QColor(235, 235, 235));
  QPainter p(&img);
  // Each call paints its own 20-px cell at X = 20 × position, so the six calls fill the 120-px
  // width.
  RotateButton(p, 0, true, false);
  RotateButton(p, 20, true, false);
  RotateButton(p, 40, false, false);
  RotateButton(p, 60, true, true);
  RotateButton(p, 80, false, false);
  RotateButton(p, 100, false, true);
  return img;
}

}  // namespace

QImage MagentaToTransparent(const QImage& Image) {
  // A null image, or one whose top-left pixel is not magenta, comes back as it is, unconverted.
  if (Image.isNull() || Image.pixelColor(0, 0) != kMagenta) return Image;
  QImage out = Image.convertToFormat(QImage::Format_ARGB32);
  const QRgb magenta = kMagenta.rgb();
  for (int y = 0; y < out.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < out.width(); ++x) {
      // OR-ing in full alpha makes the test ignore alpha; kMagenta.rgb() is 0xffff00ff. A match
      // becomes 0, which is fully transparent.
      if ((line[x] | 0xff000000u) == magenta) line[x] = 0;
    }
  }
  return out;
}

TThumbButtonBitmaps MakeLumigridButtonBitmaps() {
  TThumbButtonBitmaps b;
  b.CheckYes = CheckBox(true);
  b.CheckNo = CheckBox(false);
  b.InfoBox = InfoBox();
  b.RotateButtons = RotateStrip();
  return b;
}

const QCursor& DragPlusCursor() {
  // The function-local static runs this lambda once, on the first call; later calls return the
  // same cursor.
  static const QCursor cursor = [] {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(10, 19);
    arrow.lineTo(7, 12);
    arrow.lineTo(12, 12);
    arrow.closeSubpath();
    p.fillPath(arrow, Qt::white);
    p.setPen(QPen(Qt::black, 1));
    p.drawPath(arrow);
    p.fillRect(16, 16, 13, 13, Qt::white);
    p.setPen(Qt::black);
    p.drawRect(16, 16, 12, 12);
    p.fillRect(21, 18, 3, 9, Qt::black);
    p.fillRect(18, 21, 9, 3, Qt::black);
    p.end();
    // The hotspot (1, 1) is the arrow's tip, where its path starts.
    return QCursor(pm, 1, 1);
  }();
  return cursor;
}
