#pragma once
// TLSlider: a small owner-drawn track bar with a rectangular knob, optional tick marks, a choice
// of border, horizontal or vertical orientation, dragging with a throttled "changing" event,
// stepping by clicks on the track, and the mouse wheel. The main window sets the thumbnail size
// with a vertical one; the advanced filter chooses how recent pictures must be with a
// horizontal one; the skins recolour every slider.
#include <QColor>
#include <QWidget>
#include <cstdint>
#include <functional>

class QTimer;
class QPixmap;
class TW_UserPrompter;

enum TLSliderOrientation : std::uint8_t { orHorz = 0, orVert = 1 };
// Border styles (scoped: None and Group are common names).
enum class TLsliderPanelState : std::uint8_t {
  None = 0,
  PSSingle = 1,
  Raised = 2,
  Lowered = 3,
  Group = 4,
  InvGroup = 5
};
using TSlider = std::uint8_t;  // which slider an event comes from; always 1

class TLSlider : public QWidget {
 public:
  explicit TLSlider(QWidget* Parent = nullptr);
  ~TLSlider() override;

  // ---- Events. The position is the control's own, passed by reference: a handler may change
  // it (while dragging, the result is then limited to the range).
  // While dragging, at most once per throttle tick; and instead of OnChange when that is unset.
  std::function<void(QObject* Sender, int& lSlidePos, TSlider tWhichSlider)> OnChanging;
  // After a click on the track, a wheel step and the end of a drag.
  std::function<void(QObject* Sender, int& lPosition, TSlider tWhichSlider)> OnChange;
  // Called with null before the knob is drawn; nothing it does is used.
  std::function<void(QPixmap* theBitmap)> OnGetSliderBMP;

  // How a refused setting is reported (Units 0); a message box on the window when unset.
  void SetPrompter(TW_UserPrompter* Prompter) { Prompter_ = Prompter; }

  // A form being set up: between BeginInit and EndInit the range setters take values in any
  // order and a change of orientation does not exchange the sizes.
  void BeginInit() { ++InitDepth_; }
  void EndInit() {
    if (InitDepth_ > 0) --InitDepth_;
  }
  bool IsInitializing() const { return InitDepth_ > 0; }

  // ---- Properties
  int SliderPos() const { return SliderPos_; }
  void SetSliderPos(int Value);  // ignored outside MinValue..MaxValue; fires no event
  int MinValue() const { return MinValue_; }
  void SetMinValue(int Value);  // above MaxValue: ignored, except while initializing
  int MaxValue() const { return MaxValue_; }
  void SetMaxValue(int Value);  // below MinValue: ignored, except while initializing
  int Increment() const { return Increment_; }
  void SetIncrement(int Value) { Increment_ = Value; }
  std::uint8_t Units() const { return Units_; }
  void SetUnits(std::uint8_t Value);  // 0 is refused with a message
  bool ShowUnits() const { return ShowUnits_; }
  void SetShowUnits(bool Value);
  int UnitsLength() const { return UnitsLength_; }
  void SetUnitsLength(int Value);
  bool ShowText() const { return ShowText_; }
  void SetShowText(bool Value);

  // The knob. Setting either size turns AutoSlider off; AutoSlider derives both from the
  // control's size (and again at every paint).
  std::uint8_t SliderWidth() const { return SliderWidth_; }
  void SetSliderWidth(std::uint8_t Value);
  std::uint8_t SliderHeight() const { return SliderHeight_; }
  void SetSliderHeight(std::uint8_t Value);
  bool AutoSlider() const { return AutoSlider_; }
  void SetAutoSlider(bool Value);

  TLSliderOrientation Orientation() const { return Orientation_; }
  void SetOrientation(TLSliderOrientation Value);
  TLsliderPanelState PanelState() const { return PanelState_; }
  void SetPanelState(TLsliderPanelState Value);
  std::uint8_t Panelwidth() const { return Panelwidth_; }
  void SetPanelwidth(std::uint8_t Value);  // above 2 is stored as 2

  QColor SliderColor() const { return SliderColor_; }
  void SetSliderColor(const QColor& Value);
  QColor SliderBorderColor() const { return SliderBorderColor_; }
  void SetSliderBorderColor(const QColor& Value);
  QColor SliderLongLineColor() const { return SliderLongLineColor_; }
  void SetSliderLongLineColor(const QColor& Value);
  QColor BackColor() const { return BackColor_; }
  void SetBackColor(const QColor& Value);

  // Kept for forms that set them; they change nothing.
  bool Transparent() const { return Transparent_; }
  void SetTransparent(bool Value) {
    Transparent_ = Value;
    update();
  }
  bool UseDefaultStyle() const { return UseDefaultStyle_; }
  void SetUseDefaultStyle(bool Value) {
    UseDefaultStyle_ = Value;
    update();
  }

  // The knob centre's pixel along the track for the current position.
  int PositionToPixel() const;
  int PixelToPosition(int Pixel) const;
  bool Dragging() const { return Dragging_; }

  // The throttle: OnChanging fires while dragging only when ready; each tick makes it ready.
  // Public so that tests can tick it without waiting.
  void ThrottleTick() { Ready_ = true; }
  QTimer* ThrottleTimer() const { return Timer_; }

 protected:
  void paintEvent(QPaintEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;

 private:
  bool Vertical() const { return Orientation_ == orVert; }
  int TrackExtent() const { return Vertical() ? height() : width(); }
  int KnobExtent() const { return Vertical() ? SliderHeight_ : SliderWidth_; }
  int AlongTrack(const QMouseEvent* e) const;
  void ClampPosition();
  void FireChange();  // OnChange, else OnChanging

  TW_UserPrompter* Prompter_ = nullptr;
  QTimer* Timer_ = nullptr;
  int InitDepth_ = 0;
  bool Dragging_ = false;
  bool Ready_ = true;
  int WheelRest_ = 0;  // wheel angle not yet turned into a step

  int SliderPos_ = 50;
  int MinValue_ = 0;
  int MaxValue_ = 100;
  int Increment_ = 1;
  std::uint8_t Units_ = 10;
  bool ShowUnits_ = true;
  int UnitsLength_ = 8;
  bool ShowText_ = true;
  std::uint8_t SliderWidth_ = 8;
  std::uint8_t SliderHeight_ = 15;
  bool AutoSlider_ = true;
  TLSliderOrientation Orientation_ = orHorz;
  TLsliderPanelState PanelState_ = TLsliderPanelState::None;
  std::uint8_t Panelwidth_ = 1;
  QColor SliderColor_;
  QColor SliderBorderColor_;
  QColor SliderLongLineColor_;
  QColor BackColor_;
  bool Transparent_ = false;
  bool UseDefaultStyle_ = true;
};
