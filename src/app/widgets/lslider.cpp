/*
 * Implements TLSlider. Each setter stores its property and schedules a repaint. The mouse and
 * wheel handlers move SliderPos_ through the LSlider pixel mapping and raise OnChanging or
 * OnChange. paintEvent draws the ticks, track, knob and border with pixel-exact line helpers in
 * the classic colours. A drag starts on a press over the knob and updates the position on each
 * move, with OnChanging throttled by a repeating timer that sets Ready_; it ends on release, which
 * fires the change. AutoSlider recomputes the knob sizes at every paint, so stored sizes hold only
 * while it is off.
 */
#include "app/widgets/lslider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <initializer_list>

#include "app/widgets/lslider_mapping.h"
#include "app/widgets/message_box_prompter.h"

namespace {

// The classic desktop colours the slider's look was drawn with.
const QColor kBtnFace(240, 240, 240);
const QColor kGray(128, 128, 128);
const QColor kBtnShadow(160, 160, 160);
const QColor kBtnHighlight(255, 255, 255);

// The throttle interval: while dragging, OnChanging fires at most once per 90 ms.
constexpr int kThrottleMs = 90;
// One whole wheel notch as Qt reports angle deltas, in eighths of a degree.
constexpr int kWheelNotch = 120;

// Clamps before narrowing, so 30 stays 30 but 300 becomes 255 instead of wrapping.
std::uint8_t ToByte(int Value) { return std::uint8_t(std::clamp(Value, 0, 255)); }

// Lines as the classic drawing calls make them: every pixel from From up to, but not
// including, To. The slider draws only horizontal and vertical lines.
void PixelLine(QPainter& P, QPoint From, QPoint To, const QColor& Color) {
  // Example: From (5,2) to (1,2) fills x 2..5, four pixels. To is left out whichever way the line
  // runs.
  if (From.y() == To.y()) {
    const int a = From.x() < To.x() ? From.x() : To.x() + 1;
    const int n = std::abs(To.x() - From.x());
    if (n > 0) P.fillRect(a, From.y(), n, 1, Color);
  } else if (From.x() == To.x()) {
    const int a = From.y() < To.y() ? From.y() : To.y() + 1;
    const int n = std::abs(To.y() - From.y());
    if (n > 0) P.fillRect(From.x(), a, 1, n, Color);
  }
}

// Since each line leaves out its end, a shared corner is drawn by the next segment's start, and
// the last point itself is never drawn.
void PixelPolyline(QPainter& P, std::initializer_list<QPoint> Points, const QColor& Color) {
  const QPoint* prev = nullptr;
  for (const QPoint& pt : Points) {
    if (prev) PixelLine(P, *prev, pt, Color);
    prev = &pt;
  }
}

// A rectangle by its edges; Right and Bottom lie outside it, and it may be inverted.
struct Edges {
  int Left, Top, Right, Bottom;
};

// A three-dimensional frame of Width rings inside R: the top and left edges in TopColor, the
// bottom and right edges in BottomColor.
void Frame3D(QPainter& P, Edges R, const QColor& TopColor, const QColor& BottomColor, int Width) {
  // Right and Bottom lie outside the rectangle, so they step in to the last column and row before
  // drawing.
  --R.Bottom;
  --R.Right;
  // Each pass draws one ring and moves one pixel inward on every side; a Width of 0 draws nothing.
  while (Width-- > 0) {
    const QPoint topLeft(R.Left, R.Top), topRight(R.Right, R.Top);
    const QPoint bottomRight(R.Right, R.Bottom);
    // Tracing the exclusions: top-left ends in TopColor, while top-right and bottom-left end in
    // BottomColor, because the last segment runs to Left - 1 and so covers the bottom-left pixel.
    PixelPolyline(P, {QPoint(R.Left, R.Bottom), topLeft, topRight}, TopColor);
    PixelPolyline(P, {topRight, bottomRight, QPoint(R.Left - 1, R.Bottom)}, BottomColor);
    ++R.Left;
    ++R.Top;
    --R.Right;
    --R.Bottom;
  }
}

// A filled four-cornered knob whose outline passes through every corner.
void Knob(QPainter& P, QPoint A, QPoint B, QPoint C, QPoint D, const QColor& Fill,
          const QColor& Outline) {
  // The fill covers the corners' bounding box including its right and bottom pixels; the outline
  // then closes back to A, which its first segment already drew.
  const int left = std::min({A.x(), B.x(), C.x(), D.x()});
  const int right = std::max({A.x(), B.x(), C.x(), D.x()});
  const int top = std::min({A.y(), B.y(), C.y(), D.y()});
  const int bottom = std::max({A.y(), B.y(), C.y(), D.y()});
  P.fillRect(left, top, right - left + 1, bottom - top + 1, Fill);
  PixelPolyline(P, {A, B, C, D, A}, Outline);
}

}  // namespace

TLSlider::TLSlider(QWidget* Parent)
    : QWidget(Parent),
      SliderColor_(kBtnFace),
      SliderBorderColor_(kGray),
      SliderLongLineColor_(kGray),
      BackColor_(kBtnFace) {
  // UnitsLength is taken from this default height, 32 / 4 = 8, before any form resizes the
  // control.
  resize(250, 32);
  UnitsLength_ = height() / 4;
  setFocusPolicy(Qt::ClickFocus);
  // paintEvent fills the whole rectangle with BackColor first, so Qt need not clear the
  // background.
  setAttribute(Qt::WA_OpaquePaintEvent);
  Timer_ = new QTimer(this);
  Timer_->setInterval(kThrottleMs);
  // The timer only sets Ready_; the first move of a drag starts it and each release stops it.
  connect(Timer_, &QTimer::timeout, this, [this] { ThrottleTick(); });
}

TLSlider::~TLSlider() = default;

// ---- Properties

void TLSlider::SetSliderPos(int Value) {
  // Dropped rather than clamped: 150 with a range of 0..100 leaves the old position.
  if (Value < MinValue_ || Value > MaxValue_) return;
  SliderPos_ = Value;
  update();
}

void TLSlider::SetMinValue(int Value) {
  // While initializing, Min may pass Max, so a form can set Min 200 before raising Max from 100 to
  // 300. Either way the position is pulled up to the new minimum.
  if (!IsInitializing() && Value > MaxValue_) return;
  MinValue_ = Value;
  if (SliderPos_ < MinValue_) SliderPos_ = MinValue_;
  update();
}

void TLSlider::SetMaxValue(int Value) {
  if (!IsInitializing() && Value < MinValue_) return;
  MaxValue_ = Value;
  if (SliderPos_ > MaxValue_) SliderPos_ = MaxValue_;
  update();
}

void TLSlider::SetUnits(std::uint8_t Value) {
  // The old Units value is kept; with no prompter set, a temporary MessageBoxPrompter on the
  // top-level window shows the error.
  if (Value == 0) {
    const QString text =
        QStringLiteral("Sorry - At least one unit is necessary! Use ShowUnits() to disable units");
    if (Prompter_) {
      Prompter_->Message(TW_UserPrompter::Kind::Error, text);
    } else {
      MessageBoxPrompter boxes(window());
      boxes.Message(TW_UserPrompter::Kind::Error, text);
    }
  } else {
    Units_ = Value;
  }
  update();
}

void TLSlider::SetShowUnits(bool Value) {
  ShowUnits_ = Value;
  update();
}
void TLSlider::SetUnitsLength(int Value) {
  UnitsLength_ = Value;
  update();
}
void TLSlider::SetShowText(bool Value) {
  ShowText_ = Value;
  update();
}

void TLSlider::SetSliderWidth(std::uint8_t Value) {
  // Example: a horizontal control 250 wide cuts a request of 200 down to 125; a vertical one caps
  // it at the height instead.
  const int limit = Vertical() ? height() : width() / 2;
  SliderWidth_ = ToByte(std::min<int>(Value, limit));
  AutoSlider_ = false;
  update();
}

void TLSlider::SetSliderHeight(std::uint8_t Value) {
  const int limit = Vertical() ? width() : height();
  SliderHeight_ = ToByte(std::min<int>(Value, limit));
  AutoSlider_ = false;
  update();
}

void TLSlider::SetAutoSlider(bool Value) {
  AutoSlider_ = Value;
  if (Value) {
    // Example: 250x32 gives a knob of 25 by 4, but paintEvent uses H / 5, so the height becomes 6
    // at the next paint.
    SliderWidth_ = ToByte(width() / 10);
    SliderHeight_ = ToByte(height() / 8);
    update();
  }
}

void TLSlider::SetOrientation(TLSliderOrientation Value) {
  // Outside initialization a turn swaps the knob sizes and the control's width and height, so
  // 250x32 becomes 32x250.
  if (Value != Orientation_ && !IsInitializing()) {
    std::swap(SliderWidth_, SliderHeight_);
    resize(height(), width());
  }
  Orientation_ = Value;
  update();
}

void TLSlider::SetPanelState(TLsliderPanelState Value) {
  PanelState_ = Value;
  update();
}
void TLSlider::SetPanelwidth(std::uint8_t Value) {
  // Example: 5 is stored as 2; the Raised and Lowered borders draw this many rings.
  Panelwidth_ = std::min<std::uint8_t>(Value, 2);
  update();
}
void TLSlider::SetSliderColor(const QColor& Value) {
  SliderColor_ = Value;
  update();
}
void TLSlider::SetSliderBorderColor(const QColor& Value) {
  SliderBorderColor_ = Value;
  update();
}
void TLSlider::SetSliderLongLineColor(const QColor& Value) {
  SliderLongLineColor_ = Value;
  update();
}
void TLSlider::SetBackColor(const QColor& Value) {
  BackColor_ = Value;
  update();
}

// ---- Mapping

int TLSlider::PositionToPixel() const {
  // TrackExtent and KnobExtent pick width or height, and the knob's size along the track, by
  // orientation, so one mapping serves both directions.
  return LSliderPositionToPixel(SliderPos_, MinValue_, MaxValue_, TrackExtent(), KnobExtent());
}

int TLSlider::PixelToPosition(int Pixel) const {
  return LSliderPixelToPosition(Pixel, MinValue_, MaxValue_, TrackExtent(), KnobExtent());
}

void TLSlider::ClampPosition() {
  if (SliderPos_ < MinValue_) SliderPos_ = MinValue_;
  if (SliderPos_ > MaxValue_) SliderPos_ = MaxValue_;
}

int TLSlider::AlongTrack(const QMouseEvent* e) const {
  // position() is in widget coordinates as floating point; toPoint rounds it to whole pixels.
  const QPoint at = e->position().toPoint();
  return Vertical() ? at.y() : at.x();
}

void TLSlider::FireChange() {
  // SliderPos_ itself is passed, so whatever a handler writes becomes the position.
  if (OnChange)
    OnChange(this, SliderPos_, 1);
  else if (OnChanging)
    OnChanging(this, SliderPos_, 1);
}

// ---- Mouse and wheel

void TLSlider::mousePressEvent(QMouseEvent* e) {
  if (!hasFocus()) setFocus(Qt::MouseFocusReason);
  // Only the coordinate along the track decides whether the knob was hit. A track no longer
  // than the knob cannot be dragged: it would have no positions to map to.
  if (!Dragging_ && TrackExtent() > KnobExtent() &&
      std::abs(AlongTrack(e) - PositionToPixel()) <= KnobExtent() / 2)
    Dragging_ = true;
  e->accept();
}

void TLSlider::mouseMoveEvent(QMouseEvent* e) {
  if (Dragging_) {
    if (!Timer_->isActive()) Timer_->start();  // a running timer keeps its phase
    // Example: range 0..100, track 250, knob 25: pixel 137 gives round((137 - 12) * 100 / 225) =
    // 56.
    SliderPos_ = std::max(std::min(PixelToPosition(AlongTrack(e)), MaxValue_), MinValue_);
    // Ready_ is cleared here and set again only by a timer tick; its value carries over from the
    // previous drag.
    if (OnChanging && Ready_) {
      Ready_ = false;
      OnChanging(this, SliderPos_, 1);
    }
  }
  // Runs after OnChanging, so a value a handler writes outside the range is pulled back.
  ClampPosition();
  // repaint paints at once instead of waiting for the event loop, so the knob keeps up with the
  // mouse.
  if (Dragging_) repaint();
  e->accept();
}

void TLSlider::mouseReleaseEvent(QMouseEvent* e) {
  Timer_->stop();
  // A click at or before the knob's centre pixel steps down, and one past it steps up.
  if (!Dragging_) {
    // A click on the track steps towards the click.
    if (PositionToPixel() < AlongTrack(e))
      SliderPos_ += Increment_;
    else
      SliderPos_ -= Increment_;
  }
  ClampPosition();
  repaint();
  // Every release fires a change, whether it ended a drag or was a click on the track.
  FireChange();
  // Cleared only after FireChange, so Dragging() is still true inside the handler at the end of a
  // drag.
  Dragging_ = false;
  e->accept();
}

void TLSlider::wheelEvent(QWheelEvent* e) {
  e->accept();
  const int delta = e->angleDelta().y();
  // Sideways scrolling comes with no vertical angle; it is not a step.
  if (delta == 0) return;
  // Fine-grained wheels and touch pads send parts of a notch: one step per whole notch, and a
  // turn the other way starts afresh.
  if ((delta > 0) != (WheelRest_ > 0)) WheelRest_ = 0;
  // Example: deltas of 40, 40 and 50 give one step at 130, leaving 10; a following -30 resets the
  // rest and then holds -30.
  WheelRest_ += delta;
  while (std::abs(WheelRest_) >= kWheelNotch) {
    // Turning the wheel away from the user lowers the position.
    if (WheelRest_ > 0) {
      SliderPos_ -= Increment_;
      WheelRest_ -= kWheelNotch;
    } else {
      SliderPos_ += Increment_;
      WheelRest_ += kWheelNotch;
    }
    // Each notch clamps, repaints and fires on its own, so a delta of 240 gives two change events.
    ClampPosition();
    repaint();
    FireChange();
  }
}

// ---- Painting

void TLSlider::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // With antialiasing off, the one-pixel lines and fills land on whole pixels.
  p.setRenderHint(QPainter::Antialiasing, false);
  const int W = width(), H = height();
  p.fillRect(rect(), BackColor_);

  // Example: 250x32 gives a knob of 25 by 6.
  if (AutoSlider_) {
    SliderWidth_ = ToByte(W / 10);
    SliderHeight_ = ToByte(H / 5);
  }
  const int SW = SliderWidth_, SH = SliderHeight_;

  if (ShowUnits_) {
    // Ticks run across the track from L to 2 * L, two pixels thick. With Units 10, width 250 and
    // knob 25, tick 0 sits at 12 and tick 10 at 237, the knob centres at MinValue and MaxValue.
    const int L = UnitsLength_;
    for (int i = 0; i <= Units_; ++i) {
      if (Vertical()) {
        const int y = LSliderTickPixel(i, Units_, H, SH);
        PixelLine(p, {L, y}, {2 * L, y}, SliderLongLineColor_);
        PixelLine(p, {L, y + 1}, {2 * L, y + 1}, SliderLongLineColor_);
      } else {
        const int x = LSliderTickPixel(i, Units_, W, SW);
        PixelLine(p, {x, L}, {x, 2 * L}, SliderLongLineColor_);
        PixelLine(p, {x + 1, L}, {x + 1, 2 * L}, SliderLongLineColor_);
      }
    }
  }

  if (OnGetSliderBMP) OnGetSliderBMP(nullptr);
  if (Vertical()) {
    // Keeps the knob centre at least one pixel inside the far end; for example, H 250 and SH 6
    // give at most 246.
    const int c = std::min(H - SH / 2 - 1, PositionToPixel());
    // The track is a one-ring frame with both of its edges in SliderLongLineColor.
    Frame3D(p, {SW / 2, SH / 2, SW / 6 + 3, H - SH / 2}, SliderLongLineColor_, SliderLongLineColor_,
            1);
    // Corners go from bottom-left clockwise; the knob spans x 0..SW and SH pixels around the
    // centre.
    Knob(p, {0, c + SH / 2}, {0, c - SH / 2}, {SW, c - SH / 2}, {SW, c + SH / 2}, SliderColor_,
         SliderBorderColor_);
  } else {
    // The same limit along the width; for example, W 250 and SW 25 give at most 236.
    const int c = std::min(W - SW / 2 - 1, PositionToPixel());
    Frame3D(p, {SW / 2, SH / 2, W - SW / 2, SH / 6 + 3}, SliderLongLineColor_, SliderLongLineColor_,
            1);
    Knob(p, {c - SW / 2, 0}, {c + SW / 2, 0}, {c + SW / 2, SH}, {c - SW / 2, SH}, SliderColor_,
         SliderBorderColor_);
  }

  // inner is the whole rectangle shrunk by one pixel, for the second ring of the group borders.
  const Edges whole{0, 0, W, H}, inner{1, 1, W - 1, H - 1};
  switch (PanelState_) {
    case TLsliderPanelState::Lowered:
      // Lowered puts the shadow on the top and left and the highlight on the bottom and right;
      // Raised is the reverse.
      Frame3D(p, whole, kBtnShadow, kBtnHighlight, Panelwidth_);
      break;
    case TLsliderPanelState::Raised:
      Frame3D(p, whole, kBtnHighlight, kBtnShadow, Panelwidth_);
      break;
    // A sunken outer ring and a raised inner ring, one pixel each whatever Panelwidth is; InvGroup
    // swaps them.
    case TLsliderPanelState::Group:
      Frame3D(p, whole, kBtnShadow, kBtnHighlight, 1);
      Frame3D(p, inner, kBtnHighlight, kBtnShadow, 1);
      break;
    case TLsliderPanelState::InvGroup:
      Frame3D(p, whole, kBtnHighlight, kBtnShadow, 1);
      Frame3D(p, inner, kBtnShadow, kBtnHighlight, 1);
      break;
    // PSSingle draws no border, the same as None.
    case TLsliderPanelState::None:
    case TLsliderPanelState::PSSingle:
      break;
  }
}
