#include "thumbs/core/thumb_painter.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <algorithm>

#include "thumbs/core/thumb_layout.h"

namespace {

// The picture turned by the rotation mark, on a copy (the stored thumbnail keeps the file's
// orientation). Empty when the turn failed: the caller then draws the unturned picture.
QImage TurnedForMark(const QImage& source, std::uint8_t rotation) {
  if (rotation == rotClockwise) return source.transformed(QTransform().rotate(90));
  if (rotation == rotCounterClockwise) return source.transformed(QTransform().rotate(-90));
  return source;
}

// The frame of a cell: the cell filled with the background colour and a ring of the frame colour
// FrameSize div 2 + 1 pixels wide along its edges (a pen FrameSize wide centred one pixel inside
// the cell's edge, clipped to the cell).
void DrawFrame(QPainter& p, const QRect& cell, int frameSize, const QColor& fill,
               const QColor& frame) {
  p.fillRect(FillAreaOf(cell).adjusted(0, 0, 1, 1), fill);
  const int ring = std::max(0, frameSize) / 2 + 1;
  const int l = cell.left(), t = cell.top(), r = cell.right(), b = cell.bottom();
  const int w = r - l + 1, h = b - t + 1;
  const int rw = std::min(ring, w), rh = std::min(ring, h);
  p.fillRect(QRect(l, t, w, rh), frame);           // top
  p.fillRect(QRect(l, b - rh + 1, w, rh), frame);  // bottom
  p.fillRect(QRect(l, t, rw, h), frame);           // left
  p.fillRect(QRect(r - rw + 1, t, rw, h), frame);  // right
}

// ---- The control pictures

QImage NewArt(int w, int h) {
  QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  return img;
}

QImage CheckBoxArt(bool checked) {
  QImage img = NewArt(13, 13);
  QPainter p(&img);
  p.fillRect(QRect(0, 0, 13, 13), QColor(64, 64, 64));
  p.fillRect(QRect(1, 1, 11, 11), Qt::white);
  if (checked) {
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(0, 128, 0), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const QPointF tick[] = {{3.0, 6.5}, {5.5, 9.0}, {10.0, 3.5}};
    p.drawPolyline(tick, 3);
  }
  return img;
}

QImage InfoBoxArt() {
  QImage img = NewArt(12, 15);
  QPainter p(&img);
  p.fillRect(QRect(0, 0, 12, 15), QColor(40, 90, 180));
  p.fillRect(QRect(1, 1, 10, 13), QColor(70, 130, 220));
  p.fillRect(QRect(5, 3, 2, 2), Qt::white);   // the dot of the "i"
  p.fillRect(QRect(5, 6, 2, 6), Qt::white);   // its stem
  p.fillRect(QRect(4, 11, 4, 1), Qt::white);  // its foot
  return img;
}

// One rotate-button image, side x side: an arc with an arrow head (clockwise or not) or, for
// "no turn", a small upright rectangle.
void DrawRotateSymbol(QPainter& p, const QRect& box, int symbol, bool highlighted) {
  p.fillRect(box, highlighted ? QColor(255, 200, 60) : QColor(235, 235, 235));
  p.setPen(QColor(90, 90, 90));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  const QColor ink = highlighted ? QColor(0, 0, 0) : QColor(60, 60, 60);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF inner = QRectF(box).adjusted(box.width() * 0.25, box.height() * 0.25,
                                            -box.width() * 0.25, -box.height() * 0.25);
  if (symbol == 1) {
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawRect(inner.adjusted(inner.width() * 0.15, 0, -inner.width() * 0.15, 0));
  } else {
    const bool clockwise = symbol == 0;
    p.setPen(QPen(ink, 1.5));
    p.setBrush(Qt::NoBrush);
    // Three quarters of a circle, open at the top, ending in an arrow head.
    p.drawArc(inner, clockwise ? 60 * 16 : 120 * 16, clockwise ? -300 * 16 : 300 * 16);
    const double cx = inner.center().x();
    const double top = inner.top();
    const double dir = clockwise ? 1.0 : -1.0;
    QPainterPath head;
    head.moveTo(cx + dir * 3.5, top);
    head.lineTo(cx - dir * 0.5, top - 2.5);
    head.lineTo(cx - dir * 0.5, top + 2.5);
    head.closeSubpath();
    p.fillPath(head, ink);
  }
  p.setRenderHint(QPainter::Antialiasing, false);
}

QImage RotateStripArt() {
  constexpr int kSide = 20;
  QImage img(6 * kSide, kSide, QImage::Format_RGB32);
  img.fill(QColor(235, 235, 235));
  QPainter p(&img);
  for (int k = 0; k < 6; ++k) DrawRotateSymbol(p, QRect(k * kSide, 0, kSide, kSide), k % 3, k >= 3);
  return img;
}

}  // namespace

TThumbButtonBitmaps DefaultButtonBitmaps() {
  TThumbButtonBitmaps b;
  b.CheckYes = CheckBoxArt(true);
  b.CheckNo = CheckBoxArt(false);
  b.InfoBox = InfoBoxArt();
  b.RotateButtons = RotateStripArt();
  return b;
}

QString FitCaptionTextBy(const QString& Text, int MaxWidth, const TTextWidthFunc& TextWidth) {
  QString r = Text;
  while (!r.isEmpty() && TextWidth(r) >= MaxWidth - 4) r.chop(1);
  if (r.size() < Text.size()) {
    const qsizetype dot = Text.lastIndexOf(u'.');
    const QString ext = dot < 0 ? QString() : Text.mid(dot);
    if (ext.isEmpty()) {
      r.chop(std::min<qsizetype>(2, r.size()));
      r += QStringLiteral("..");
    } else {
      r = r.left(std::max<qsizetype>(0, r.size() - ext.size() - 1)) + QStringLiteral("..") + ext;
    }
  }
  return r;
}

QImage RotateButtonImage(const QImage& Strip, int k, int Side) {
  if (Strip.isNull() || Side <= 0) return {};
  const QRect block = QRect(k * Side, 0, Side, Side).intersected(Strip.rect());
  if (block.isEmpty()) return {};
  return Strip.copy(block);
}

QString TThumbEx::FitCaptionText(const QString& Text, int MaxWidth, const QFont& Font) {
  const QFontMetrics metrics(Font);
  return FitCaptionTextBy(Text, MaxWidth,
                          [&](const QString& s) { return metrics.horizontalAdvance(s); });
}

QImage TThumbEx::RenderItem(bool Fast) {
  if (ItemWidth <= 0 || ItemHeight <= 0) return {};
  if (Owner) KeepDecoded();  // a grid item on screen keeps its pixels
  QImage canvas(ItemWidth, ItemHeight, QImage::Format_RGB32);
  canvas.fill(BackColor);
  QPainter p(&canvas);

  // 1-2. Frame. The brush colour is remembered: the rotate buttons are filled with it later.
  QColor brush = Selected ? BackSelectedColor : BackColor;
  DrawFrame(p, CellRect, FrameSize, brush, Selected ? FrameSelectedColor : FrameColor);
  if (Owner) Owner->OnDrawFrame(this, p, CellRect);

  // 3-4. Picture, turned by the rotation mark, never enlarged.
  const QRect picture = PlacePicture();
  if (!picture.isEmpty())
    p.drawImage(picture.topLeft(), PictureForDisplay(picture.width(), picture.height(),
                                                     DisplayFilter(Fast)));
  if (Owner) Owner->OnDrawPicture(this, p, PictureArea);

  // 5. Check box.
  if (Shows(sfCheckBox) && !ButtonBitmaps.CheckYes.isNull() && !ButtonBitmaps.CheckNo.isNull())
    p.drawImage(CheckRect.topLeft(), Checked ? ButtonBitmaps.CheckYes : ButtonBitmaps.CheckNo);

  // 6-7. Captions, centred, one line every CaptionLineHeight pixels, clipped to the band.
  if (Shows(sfCaptions) && CaptionFont) {
    if (Selected) {
      p.fillRect(FillAreaOf(CaptionRect), FrameSelectedColor);
      brush = FrameSelectedColor;
    }
    p.setFont(*CaptionFont);
    p.setPen(Selected ? CaptionFontSelectedColor : CaptionFontColor);
    const QFontMetrics metrics(*CaptionFont, &canvas);
    const int bandWidth = CaptionRect.right() - CaptionRect.left();
    const int lineHeight = CaptionLineHeight(*CaptionFont);
    for (int i = 0; i < Captions.size(); ++i) {
      const QString t = FitCaptionTextBy(Captions[i], bandWidth, [&](const QString& s) {
        return metrics.horizontalAdvance(s);
      });
      const int x = CaptionRect.left() + (bandWidth - metrics.horizontalAdvance(t)) / 2;
      const int y = CaptionRect.top() + i * lineHeight;
      const QRect clip(x, y, CaptionRect.right() - x, CaptionRect.bottom() - y);
      if (clip.isEmpty()) continue;
      p.save();
      p.setClipRect(clip);
      p.drawText(clip, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
      p.restore();
    }
  }
  if (Owner) Owner->OnDrawCaption(this, p, CaptionRect);

  // 8. Rotate buttons over the upper corners of the picture area.
  if (Shows(sfRotateButtons)) {
    p.fillRect(FillAreaOf(RotateLeftRect), brush);
    p.fillRect(FillAreaOf(RotateRightRect), brush);
    const QImage& strip = ButtonBitmaps.RotateButtons;
    if (!strip.isNull()) {  // without a strip only the backgrounds are drawn
      const QImage right =
          RotateButtonImage(strip, Rotation == rotClockwise ? 3 : 0, RotateButtonWidth);
      const QImage left =
          RotateButtonImage(strip, Rotation == rotCounterClockwise ? 5 : 2, RotateButtonWidth);
      if (!right.isNull()) p.drawImage(RotateRightRect.topLeft(), right);
      if (!left.isNull()) p.drawImage(RotateLeftRect.topLeft(), left);
    }
  }

  // 9. Info button.
  if (Shows(sfInfoButton) && !ButtonBitmaps.InfoBox.isNull())
    p.drawImage(InfoRect.topLeft(), ButtonBitmaps.InfoBox);

  p.end();
  return canvas;
}

void TThumbEx::DrawItem(QPainter* Canvas, int X, int Y, bool Fast) {
  if (!Canvas) return;
  const QImage item = RenderItem(Fast);
  if (!item.isNull()) Canvas->drawImage(X, Y, item);  // one copy: never half drawn
}

QRect TThumbEx::PlacePicture() {
  if (Bitmap.isNull() || Bitmap.width() <= 0 || Bitmap.height() <= 0) return {};
  std::uint32_t w = Bitmap.width(), h = Bitmap.height();
  if (Rotation != rotNone) std::swap(w, h);
  FitPicture(w, h);
  const std::uint32_t sw = Rotation == rotNone ? Bitmap.width() : Bitmap.height();
  const std::uint32_t sh = Rotation == rotNone ? Bitmap.height() : Bitmap.width();
  int dw = int(sw), dh = int(sh);
  if (DrawWidth < dw && DrawHeight < dh) {
    dw = DrawWidth;
    dh = DrawHeight;
  }
  if (dw <= 0 || dh <= 0) return {};
  const int pw = PictureRect.right() - PictureRect.left() + 1;
  const int ph = PictureRect.bottom() - PictureRect.top() + 1;
  return QRect(PictureRect.left() + (pw - dw) / 2, PictureRect.top() + (ph - dh) / 2, dw, dh);
}

tw::ResampleFilter TThumbEx::DisplayFilter(bool Fast) const {
  return Fast ? tw::ResampleFilter::Bilinear : DisplayMethod;
}

bool TThumbEx::NeedsDecodeToDraw() const {
  return !Bitmap.IsDecoded() && !Bitmap.Compressed().isEmpty();
}

void TThumbEx::PrepareDrawing(bool Fast) {
  if (ItemWidth <= 0 || ItemHeight <= 0) return;
  if (Owner) KeepDecoded();
  const QRect picture = PlacePicture();
  if (!picture.isEmpty()) PictureForDisplay(picture.width(), picture.height(), DisplayFilter(Fast));
}

QImage TThumbEx::PictureForDisplay(int W, int H, tw::ResampleFilter Filter) {
  // Turning and scaling are the costly part of drawing; the last result is reused while the
  // thumbnail, the mark, the size and the filter stay the same.
  const DisplayCache key{Bitmap.cacheKey(), Rotation, QSize(W, H), Filter, {}};
  if (displayCache_.SameAs(key) && !displayCache_.image.isNull()) return displayCache_.image;
  QImage source = TurnedForMark(Bitmap, Rotation);
  if (source.isNull()) source = Bitmap;  // a failed turn draws the picture unturned
  QImage scaled = source;
  if (source.width() != W || source.height() != H) {
    try {
      scaled = tw::Resample(source, W, H, Filter);
    } catch (...) {
      scaled = source.scaled(W, H, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
  }
  displayCache_ = key;
  displayCache_.image = scaled;
  return scaled;
}

void TThumb::DrawTo(QPainter& Canvas, int X, int Y) {
  if (Bitmap.isNull() || Bitmap.width() == 0 || Bitmap.height() == 0) return;
  if (ItemWidth <= 0 || ItemHeight <= 0) return;
  QImage canvas(ItemWidth, ItemHeight, QImage::Format_RGB32);
  canvas.fill(BackColor);
  QPainter p(&canvas);
  const int half = FrameSize / 2;
  p.setBrush(Selected ? BackSelectedColor : BackColor);
  p.setPen(QPen(Selected ? FrameSelectedColor : FrameColor, std::max(1, FrameSize)));
  p.drawRect(QRect(QPoint(half, half), QPoint(ItemWidth - half - 1, ItemHeight - half - 1)));
  if (DrawWidth > 0 && DrawHeight > 0) {
    QImage scaled;
    try {
      scaled = tw::Resample(Bitmap, DrawWidth, DrawHeight, DisplayMethod);
    } catch (...) {
      scaled = Bitmap.scaled(DrawWidth, DrawHeight);
    }
    p.drawImage((ItemWidth - DrawWidth) / 2, (ItemHeight - DrawHeight) / 2, scaled);
  }
  p.end();
  Canvas.drawImage(X, Y, canvas);
}
