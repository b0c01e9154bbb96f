#include "thumbs/core/thumb_layout.h"

#include <algorithm>

#include "platform/rounding.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/thumb.h"

int FontSizeInPoints(const QFont& Font) {
  if (Font.pointSize() > 0) return Font.pointSize();
  if (Font.pixelSize() > 0) return tw::Round(Font.pixelSize() * 72.0 / 96.0);
  return 0;
}

int CaptionLineHeight(const QFont& Font) { return 2 * FontSizeInPoints(Font); }

// The stored thumbnail fitted into the ThumbSize square, never enlarged.
void TThumb::CalcSize() {
  const int t = ThumbSize;
  if (BufferHeight < BufferWidth) {
    if (BufferWidth > t) {
      DrawWidth = t;
      DrawHeight = tw::Round(double(t) * BufferHeight / BufferWidth);
    } else {
      DrawWidth = BufferWidth;
      DrawHeight = BufferHeight;
    }
  } else {
    if (BufferHeight > t) {
      DrawHeight = t;
      DrawWidth = BufferHeight == 0 ? 0 : tw::Round(double(t) * BufferWidth / BufferHeight);
    } else {
      DrawWidth = BufferWidth;
      DrawHeight = BufferHeight;
    }
  }
  ItemWidth = ItemHeight = 2 * FrameSize + ThumbSize;
}

int TThumbEx::CaptionFontPoints() const { return CaptionFont ? FontSizeInPoints(*CaptionFont) : 0; }

void TThumbEx::CalcSize() {
  TThumb::CalcSize();
  const int f = FrameSize;
  const int s = 2 * f + ThumbSize;  // side of the cell
  const int e = s - 1;              // its last pixel

  CellRect = LRect(0, 0, e, e);
  PictureArea = LRect(f, f, e - f, e - f);

  // Check box in the lower left corner of the picture area.
  const QImage& checkYes = ButtonBitmaps.CheckYes;
  if (Shows(sfCheckBox) && !checkYes.isNull()) {
    const int w = checkYes.width(), h = checkYes.height();
    CheckRect = LRect(f + 1, e - f - h - 1, f + w, e - f);
  } else {
    CheckRect = LRect(0, 0, 0, 0);
  }

  // Info button in the lower right corner.
  const QImage& infoBox = ButtonBitmaps.InfoBox;
  if (Shows(sfInfoButton) && !infoBox.isNull()) {
    const int w = infoBox.width(), h = infoBox.height();
    InfoRect = LRect(e - f - w - 2, e - f - h - 2, e - f, e - f);
  } else {
    InfoRect = LRect(0, 0, 0, 0);
  }

  CaptionHeight = (CaptionFont && Shows(sfCaptions))
                      ? 2 * CaptionLineCount(CaptionSettings) * CaptionFontPoints()
                      : 0;

  // Rotate buttons: square, as high as the button strip.
  if (Shows(sfRotateButtons)) {
    const int side = ButtonBitmaps.RotateButtons.isNull() ? 16 : ButtonBitmaps.RotateButtons.height();
    RotateButtonWidth = RotateButtonHeight = side;
  } else {
    RotateButtonHeight = 0;
    RotateButtonWidth = 16;
  }
  const int w = RotateButtonWidth, h = RotateButtonHeight;
  RotateRightRect = LRect(f, f, f + w, f + h);
  RotateNoneRect = LRect(-1, -1, -1, -1);
  RotateLeftRect = LRect(PictureArea.right() - w, PictureArea.top(), PictureArea.right(),
                         PictureArea.top() + h);

  // The caption band starts on the last row of the cell.
  const int c = std::max(RotateLeftRect.bottom(), e);
  CaptionRect = LRect(0, c, s, c + CaptionHeight);

  DrawWidth = Bitmap.width();
  DrawHeight = Bitmap.height();
  FitPicture(std::uint32_t(std::max(0, DrawWidth)), std::uint32_t(std::max(0, DrawHeight)));

  // ItemHeight was just set to s by TThumb::CalcSize; it never accumulates.
  ItemHeight = std::max(0, RotateLeftRect.bottom() - e) + ItemHeight + CaptionHeight;
  ItemRect = LRect(0, 0, s, ItemHeight);
}

void TThumbEx::FitPicture(std::uint32_t W, std::uint32_t H) {
  PictureRect = PictureArea;
  if (W == 0 || H == 0) return;

  // Clearances that keep the picture off the controls that are shown.
  const auto widthOf = [](const QRect& r) { return r.right() - r.left() + 2; };
  const auto heightOf = [](const QRect& r) { return r.bottom() - r.top() + 2; };
  const int rw = Shows(sfRotateButtons) ? RotateButtonWidth + 2 : 0;
  const int rh = Shows(sfRotateButtons) ? RotateButtonHeight + 2 : 0;
  const int cw = Shows(sfCheckBox) ? widthOf(CheckRect) : 0;
  const int ch = Shows(sfCheckBox) ? heightOf(CheckRect) : 0;
  const int iw = Shows(sfInfoButton) ? widthOf(InfoRect) : 0;
  const int ih = Shows(sfInfoButton) ? heightOf(InfoRect) : 0;
  int mx = 2 * std::max({rw, cw, iw});
  int my = 2 * std::max({rh, ch, ih});

  const int t = ThumbSize;
  int aw = std::min(t - mx, Buffer_ThumbSize);
  int ah = std::min(t - my, Buffer_ThumbSize);
  // A picture limited by the width may use the full width and keeps clear of the button rows;
  // one limited by the height uses the full height and keeps clear of the button columns.
  if (double(ah) / double(H) >= double(aw) / double(W)) {
    aw = t;
    mx = 0;
  } else {
    ah = t;
    my = 0;
  }
  FitKeepingAspect(W, H, aw, ah);
  DrawWidth = int(W);
  DrawHeight = int(H);
  PictureRect = LRect(PictureArea.left() + mx / 2, PictureArea.top() + my / 2,
                      PictureArea.right() - mx / 2, PictureArea.bottom() - my / 2);
}

std::uint8_t TThumbEx::HitTest(Qt::MouseButton Button, int X, int Y) const {
  if (Button == Qt::RightButton) return htNothing;
  const QPoint p(X, Y);
  if (Shows(sfCaptions) && PointInRect(p, CaptionRect)) return htCaption;
  if (Shows(sfCheckBox) && PointInRect(p, CheckRect)) return htCheckBox;
  if (Shows(sfInfoButton) && PointInRect(p, InfoRect)) return htInfoButton;
  if (Shows(sfRotateButtons)) {
    // Each corner button toggles between its turn and no turn.
    if (PointInRect(p, RotateRightRect))
      return Rotation != rotClockwise ? htRotateClockwise : htRotateNone;
    if (PointInRect(p, RotateLeftRect))
      return Rotation != rotCounterClockwise ? htRotateCounterClockwise : htRotateNone;
  }
  return PointInRect(p, ItemRect) ? htItem : htNothing;
}
