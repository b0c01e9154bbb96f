#pragma once
// The three stored skins (style sheets of our own, each with its five named colours) and the
// colour roles that the program paints by hand where a style sheet does not reach: the docks,
// the frames' caption strips and file-side edits, the thumbnail grid, the sliders and the trees.
#include <QColor>
#include <QPalette>
#include <QString>

#include <array>

class QWidget;
class TLumigrid;

struct TW_SkinColours {
  QColor ButtonFace;
  QColor Menu;
  QColor TitleTextActive;
  QColor ButtonHilight;
  QColor ButtonShadow;
};

struct TW_StoredSkin {
  QString Name;
  TW_SkinColours Colours;
  QString StyleSheet;
};

// In store order: index 0 "SkinItem1", 1 "SkinItem0", 2 "SkinItem2" (the setting's index).
const std::array<TW_StoredSkin, 3>& StoredSkins();

// The desktop colours that stand in for skinned ones when skinning is off.
struct TW_SystemColours {
  QColor ActiveBorder;
  QColor InactiveBorder;
  QColor CaptionText;
  static TW_SystemColours FromPalette(const QPalette& Palette);
};

struct TW_SkinColourRoles {
  QColor Dock;
  QColor Caption;
  QColor CaptionFont;
  QColor Edit;
  QColor ThumbFrame;
  QColor ThumbFrameSelected;
  QColor ThumbBackSelected;
  QColor ThumbCaptionSelected;
  QColor Slider;
  QColor SliderBorder;
  QColor SliderLongLine;
};

// The colour of each role. With skinning off the system column applies whatever SkinCurrent
// holds (Dock then takes ThumbSizePanel, the colour of the panel beside the size slider). With
// skinning on, Loaded is the skin in force; a SkinCurrent outside 0..2 (the menus never set
// one) takes the first skin's fixed colours.
TW_SkinColourRoles ChooseSkinColourRoles(bool HasSkin, int SkinCurrent,
                                         const TW_SkinColours& Loaded,
                                         const QColor& ThumbSizePanel,
                                         const TW_SystemColours& System);

// Skinning of one window: its style sheet is the skin's, or none when skinning is off. A skin
// index outside the store loads nothing and the previous skin stays. Returns the skin in force
// afterwards (-1 for none).
class TW_SkinEngine {
 public:
  int Apply(QWidget* Window, bool HasSkin, int SkinCurrent);
  int Loaded() const { return loaded_; }
  const TW_SkinColours& LoadedColours() const;

 private:
  int loaded_ = -1;
};

// A widget that keeps its own colours (the frames' caption strips): its own complete style
// sheet, which wins over anything a skinned window passes down.
void PaintOwnColours(QWidget* Widget, const QColor& Background, const QColor& Text);

// The grid's colours from the roles (its caption font keeps the grid's own text colour).
void ApplySkinColoursToGrid(TLumigrid& Grid, const TW_SkinColourRoles& Roles);
