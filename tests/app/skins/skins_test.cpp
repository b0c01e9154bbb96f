/*
 * Checks how skin colours are chosen and how skins are applied. ChooseSkinColourRoles turns the
 * skin flag, the index, the loaded skin's colours and the panel and system colours into colour
 * roles. TW_SkinEngine sets a stored skin's style sheet on a window and returns the index in
 * force. Distinct fixed panel and system colours let each role's source be told apart. Colours set
 * with PaintOwnColours must still show under a skin.
 */
#include "app/skins/skins.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>

namespace {

const TW_SystemColours kSystem{QColor(1, 1, 1), QColor(2, 2, 2), QColor(3, 3, 3)};
const QColor kPanel(9, 9, 9);

// The clamp only chooses which loaded colours to pass. The raw index goes through unchanged, so
// the function's own out-of-range handling is tested too.
TW_SkinColourRoles Roles(bool hasSkin, int current) {
  const TW_SkinColours& loaded =
      StoredSkins()[size_t(current >= 0 && current < 3 ? current : 0)].Colours;
  return ChooseSkinColourRoles(hasSkin, current, loaded, kPanel, kSystem);
}

TEST(SkinColours, EachColumnOfTheTable) {
  const TW_SkinColours& s0 = StoredSkins()[0].Colours;
  const TW_SkinColours& s2 = StoredSkins()[2].Colours;
  for (int current : {0, 1, 2, 7}) {  // off: the system column whatever the index
    const TW_SkinColourRoles off = Roles(false, current);
    EXPECT_EQ(off.Dock, kPanel);
    EXPECT_EQ(off.Caption, kSystem.ActiveBorder);
    EXPECT_EQ(off.ThumbFrame, kSystem.InactiveBorder);
    EXPECT_EQ(off.ThumbCaptionSelected, QColor(Qt::black));
    EXPECT_EQ(off.SliderBorder, kSystem.CaptionText);
    EXPECT_EQ(off.Edit, QColor(130, 180, 191));
  }
  const TW_SkinColourRoles one = Roles(true, 0);
  EXPECT_EQ(one.Dock, s0.ButtonFace);
  EXPECT_EQ(one.ThumbFrame, s0.ButtonHilight);
  EXPECT_EQ(one.ThumbFrameSelected, QColor(110, 160, 171));
  EXPECT_EQ(one.SliderLongLine, QColor(128, 128, 128));
  // "Skin 2" then "Skin 3": the selected caption turns from black to white, the slider green.
  EXPECT_EQ(Roles(true, 1).ThumbCaptionSelected, QColor(0, 0, 0));
  EXPECT_EQ(Roles(true, 1).Slider, QColor(Qt::white));
  EXPECT_EQ(Roles(true, 2).ThumbCaptionSelected, QColor(255, 255, 255));
  EXPECT_EQ(Roles(true, 2).Slider, QColor(126, 212, 112));
  EXPECT_EQ(Roles(true, 2).Edit, s2.ButtonShadow);
  EXPECT_EQ(Roles(true, 2).ThumbFrameSelected, s2.Menu);
  EXPECT_EQ(Roles(true, 7).ThumbFrameSelected, QColor(110, 160, 171));  // out of range: first
}

TEST(SkinEngine, OutOfRangeKeepsTheSkinAndOwnColoursSurviveSkinning) {
  QMainWindow window;
  auto* central = new QWidget;
  auto* layout = new QVBoxLayout(central);
  auto* caption = new QLabel("Import Options");
  layout->addWidget(caption);
  window.setCentralWidget(central);
  window.resize(200, 100);

  TW_SkinEngine engine;
  EXPECT_EQ(engine.Apply(&window, true, 2), 2);
  EXPECT_EQ(window.styleSheet(), StoredSkins()[2].StyleSheet);
  // An index with no stored skin changes nothing and returns the previous index. Turning skins off
  // returns −1 and empties the style sheet.
  EXPECT_EQ(engine.Apply(&window, true, 5), 2);  // nothing loaded: the previous skin stays
  EXPECT_EQ(window.styleSheet(), StoredSkins()[2].StyleSheet);

  PaintOwnColours(caption, QColor(10, 200, 30), Qt::white);
  window.show();
  // The label is grabbed after show, so the sampled pixel is the colour actually painted.
  const QImage shot = caption->grab().toImage();
  EXPECT_EQ(shot.pixelColor(2, 2), QColor(10, 200, 30));  // the skin does not paint it

  EXPECT_EQ(engine.Apply(&window, false, 2), -1);
  EXPECT_TRUE(window.styleSheet().isEmpty());
  EXPECT_EQ(engine.Apply(&window, true, 2), 2);
}

}  // namespace
