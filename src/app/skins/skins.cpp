/*
 * Builds the three stored skins once and turns a skin choice into colours and style sheets. Each
 * skin gets a name, five colours and a generated style sheet. TW_SkinEngine remembers which stored
 * skin was last applied, sets its sheet on the window, and exposes its colours through
 * LoadedColours. ChooseSkinColourRoles maps those colours, or system ones when no skin is on, to
 * named roles. ApplySkinColoursToGrid and PaintOwnColours then push those roles onto widgets.
 */
#include "app/skins/skins.h"

#include <QWidget>

#include "thumbs/ui/lumigrid.h"

namespace {

// Halfway between two colours: the text of a disabled control, which must stand out from its
// background less than enabled text does, whatever the skin.
QColor Between(const QColor& a, const QColor& b) {
  // Integer mean of each channel, with alpha left at its default. Example: text (30,30,30) and
  // light (240,244,246) give (135,137,138).
  return QColor((a.red() + b.red()) / 2, (a.green() + b.green()) / 2, (a.blue() + b.blue()) / 2);
}

// One style sheet shape for the three skins; the placeholders are the skin's colours. Every
// rule that sets a text colour has a ":disabled" rule after it: a sheet that colours text
// replaces the style's own greyed look of disabled items and buttons.
QString SkinSheet(const QString& face, const QString& light, const QString& shadow,
                  const QString& text, const QString& accent, const QString& disabled) {
  // The six-argument arg fills %1..%6 in one pass: face, light, shadow, text, accent, disabled.
  return QStringLiteral(
             "QMainWindow, QDialog, QDockWidget, QStatusBar, QToolBar, QMenuBar, QTabWidget::pane,"
             " QGroupBox { background-color: %1; color: %4; }"
             "QMenuBar::item:selected, QMenu::item:selected { background-color: %5; color: %2; }"
             "QMenu { background-color: %2; color: %4; border: 1px solid %3; }"
             "QPushButton, QToolButton, QComboBox, QSpinBox, QLineEdit {"
             " background-color: %2; color: %4; border: 1px solid %3; border-radius: 2px;"
             " padding: 2px 6px; }"
             "QPushButton:hover, QToolButton:hover, QComboBox:hover { border-color: %5; }"
             "QPushButton:pressed, QToolButton:pressed, QToolButton:checked {"
             " background-color: %3; color: %2; }"
             "QTabBar::tab { background-color: %1; color: %4; border: 1px solid %3;"
             " padding: 3px 10px; }"
             "QTabBar::tab:selected { background-color: %2; }"
             "QProgressBar { background-color: %2; border: 1px solid %3; text-align: center; }"
             "QProgressBar::chunk { background-color: %5; }"
             "QScrollBar { background-color: %1; }"
             "QScrollBar::handle { background-color: %3; border-radius: 3px; }"
             "QCheckBox, QRadioButton { color: %4; }"
             "QMenuBar::item:disabled, QMenu::item:disabled, QMenu::item:disabled:selected {"
             " color: %6; background-color: transparent; }"
             "QPushButton:disabled, QToolButton:disabled, QComboBox:disabled, QSpinBox:disabled,"
             " QLineEdit:disabled, QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled,"
             " QGroupBox:disabled { color: %6; }")
      .arg(face, light, shadow, text, accent, disabled);
}

TW_StoredSkin MakeSkin(const char* name, QColor face, QColor menu, QColor title, QColor hilight,
                       QColor shadow) {
  TW_StoredSkin skin;
  skin.Name = QString::fromLatin1(name);
  skin.Colours = {face, menu, title, hilight, shadow};
  // All three skins share this dark text. Their disabled text sits halfway between it and the
  // light colour that controls are filled with.
  const QColor text(30, 30, 30);
  // The skin's menu colour becomes the accent: selected menu items, hover borders and the progress
  // bar chunk.
  skin.StyleSheet = SkinSheet(face.name(), hilight.name(), shadow.name(), text.name(), menu.name(),
                              Between(text, hilight).name());
  return skin;
}

}  // namespace

const std::array<TW_StoredSkin, 3>& StoredSkins() {
  // A function-local static, built once on first call. Its index is SkinCurrent, so index 0 holds
  // "SkinItem1" and index 1 holds "SkinItem0".
  static const std::array<TW_StoredSkin, 3> skins = {
      MakeSkin("SkinItem1", QColor(214, 222, 226), QColor(88, 132, 150), QColor(255, 255, 255),
               QColor(240, 244, 246), QColor(120, 140, 150)),
      MakeSkin("SkinItem0", QColor(226, 226, 226), QColor(96, 96, 104), QColor(250, 250, 250),
               QColor(246, 246, 246), QColor(140, 140, 140)),
      MakeSkin("SkinItem2", QColor(206, 222, 204), QColor(56, 104, 64), QColor(240, 250, 236),
               QColor(232, 242, 230), QColor(96, 128, 92)),
  };
  return skins;
}

TW_SystemColours TW_SystemColours::FromPalette(const QPalette& Palette) {
  // The desktop has no border colours of its own; the palette's frame shades stand in.
  return {Palette.color(QPalette::Active, QPalette::Mid),
          Palette.color(QPalette::Inactive, QPalette::Midlight),
          Palette.color(QPalette::Active, QPalette::HighlightedText)};
}

TW_SkinColourRoles ChooseSkinColourRoles(bool HasSkin, int SkinCurrent,
                                         const TW_SkinColours& Loaded,
                                         const QColor& ThumbSizePanel,
                                         const TW_SystemColours& System) {
  TW_SkinColourRoles r;
  // Without a skin, the roles come from the thumb-size panel colour and the palette-derived system
  // colours; only Edit is a fixed colour.
  if (!HasSkin) {
    r.Dock = ThumbSizePanel;
    r.Caption = System.ActiveBorder;
    r.CaptionFont = System.CaptionText;
    r.Edit = QColor(130, 180, 191);
    r.ThumbFrame = System.InactiveBorder;
    r.ThumbFrameSelected = System.ActiveBorder;
    r.ThumbBackSelected = System.InactiveBorder;
    r.ThumbCaptionSelected = Qt::black;
    r.Slider = System.ActiveBorder;
    r.SliderBorder = System.CaptionText;
    r.SliderLongLine = System.ActiveBorder;
    return r;
  }
  r.Dock = Loaded.ButtonFace;
  r.Caption = Loaded.Menu;
  r.CaptionFont = Loaded.TitleTextActive;
  // The three skin-derived roles above are shared by all skins. The rest differ: case 1 uses only
  // fixed colours, case 2 mostly the skin's own shadow and menu colours.
  switch (SkinCurrent) {
    case 1:
      r.Edit = QColor(110, 160, 171);
      r.ThumbFrame = QColor(160, 160, 160);
      r.ThumbFrameSelected = QColor(255, 255, 255);
      r.ThumbBackSelected = QColor(160, 160, 160);
      r.ThumbCaptionSelected = QColor(0, 0, 0);
      r.Slider = Qt::white;
      r.SliderBorder = QColor(160, 160, 160);
      r.SliderLongLine = QColor(160, 160, 160);
      break;
    case 2:
      r.Edit = Loaded.ButtonShadow;
      r.ThumbFrame = Loaded.ButtonShadow;
      r.ThumbFrameSelected = Loaded.Menu;
      r.ThumbBackSelected = Loaded.ButtonShadow;
      r.ThumbCaptionSelected = QColor(255, 255, 255);
      r.Slider = QColor(126, 212, 112);
      r.SliderBorder = Loaded.ButtonShadow;
      r.SliderLongLine = Loaded.ButtonShadow;
      break;
    default:  // 0, and an index the menus never set
      r.Edit = QColor(130, 180, 191);
      r.ThumbFrame = Loaded.ButtonHilight;
      r.ThumbFrameSelected = QColor(110, 160, 171);
      r.ThumbBackSelected = Loaded.ButtonHilight;
      r.ThumbCaptionSelected = QColor(255, 255, 255);
      r.Slider = Qt::white;
      r.SliderBorder = QColor(130, 180, 191);
      r.SliderLongLine = QColor(128, 128, 128);  // the desktop's fixed grey, not Qt's #a0a0a4
      break;
  }
  return r;
}

int TW_SkinEngine::Apply(QWidget* Window, bool HasSkin, int SkinCurrent) {
  // With no skin, or an out-of-range index, loaded_ is left unchanged, so turning the skin off and
  // on again brings back the last one loaded.
  if (HasSkin && SkinCurrent >= 0 && SkinCurrent < int(StoredSkins().size()))
    loaded_ = SkinCurrent;
  if (Window) {
    // The empty sheet removes any skin sheet when skins are off or none has been loaded yet.
    Window->setStyleSheet(HasSkin && loaded_ >= 0 ? StoredSkins()[size_t(loaded_)].StyleSheet
                                                   : QString());
  }
  // Returns -1 whenever HasSkin is false, even if a skin was loaded earlier.
  return HasSkin ? loaded_ : -1;
}

const TW_SkinColours& TW_SkinEngine::LoadedColours() const {
  // While loaded_ is negative, the colours of skin index 0 are returned, so callers always get a
  // valid reference.
  return StoredSkins()[size_t(loaded_ < 0 ? 0 : loaded_)].Colours;
}

void PaintOwnColours(QWidget* Widget, const QColor& Background, const QColor& Text) {
  if (!Widget) return;
  // Setting this sheet replaces the widget's whole style sheet, including any skin rules set on it
  // directly.
  Widget->setAutoFillBackground(true);
  Widget->setStyleSheet(QStringLiteral("background-color: %1; color: %2;")
                            .arg(Background.name(), Text.name()));
}

void ApplySkinColoursToGrid(TLumigrid& Grid, const TW_SkinColourRoles& Roles) {
  Grid.SetBackgroundColor(Roles.Dock);
  // The dock colour fills both the grid and its unselected thumbs, and the third colour is taken
  // from the grid's own palette rather than from the roles.
  Grid.SetThumbColors(Roles.Dock, Roles.ThumbBackSelected,
                      Grid.palette().color(QPalette::WindowText), Roles.ThumbCaptionSelected,
                      Roles.ThumbFrame, Roles.ThumbFrameSelected);
  // All colours are set first and the display is updated once at the end.
  Grid.UpdateDisplay();
}
