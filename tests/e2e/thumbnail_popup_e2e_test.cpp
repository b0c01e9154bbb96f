// The real program in a private X server: the thumbnail popup, opened by a right click on the
// grid, offers the caption lines in its "Captions" submenu, and choosing one there is the same
// setting the View menu and the caption chooser show (it is stored when the program ends). A
// screenshot of the open submenu is left in the test's output folder (TW_TEST_OUTPUT, or the
// build folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "app/settings/observer.h"
#include "common/image_fixtures.h"
#include "common/real_program.h"

namespace {

class ThumbnailPopupE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    ASSERT_TRUE(program_.Valid());
    ASSERT_TRUE(program_.MakeFolders({"/pictures"}));
    for (int i = 0; i < 3; ++i)
      fixtures::WriteJpeg(QStringLiteral("%1/pictures/p%2.jpg").arg(program_.Root()).arg(i),
                          fixtures::Sized(320, 240));
  }

  // The caption lines the program stored.
  TLG_Thumb_CaptionsSettings StoredCaptions() const {
    return program_.Stored([](TTW_GlobalObjects& globals) { return globals.Observer.Captions; });
  }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
};

TEST_F(ThumbnailPopupE2E, TheCaptionsSubmenuOfThePopupSetsTheCaptionLines) {
  ASSERT_TRUE(program_.Start({program_.Path("/pictures/")}));
  const QString main = x_.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << program_.Output();
  ASSERT_TRUE(program_.WaitForThumbnails(3, program_.Path("/pictures")))
      << "the thumbnails did not load";
  // The windows shown since now: the popup and its submenu.
  const QStringList before = x_.ShownWindows();
  const auto menus = [&] {
    QStringList now = x_.ShownWindows();
    for (const QString& id : before) now.removeAll(id);
    return now.size();
  };

  // A right click below the thumbnails, in the grid (right of the docked settings, above the
  // docked preview). The keys that follow go to whatever has the keyboard (the open menu).
  ASSERT_TRUE(x_.XDoTool({"mousemove", "--window", main, "800", "300", "click", "3"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menus() >= 1; }, 30000)) << "no popup";
  // With thumbnails and none selected, "Captions" is the ninth item the keys can reach:
  // Refresh, Browse Source, Browse Source Recursively, Clear Thumbs, Print Thumbs.., Select,
  // Check, Set Rotation, Captions. Right opens it on "Name"; two more down is "Exif Date".
  QStringList keys{"key", "--delay", "80"};
  for (int i = 0; i < 9; ++i) keys << "Down";
  keys << "Right";
  ASSERT_TRUE(x_.XDoTool(keys));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menus() >= 2; }, 30000)) << "no Captions submenu";
  ASSERT_TRUE(x_.XDoTool({"key", "--delay", "80", "Down", "Down"}));
  x_.Screenshot(RealProgram::OutputFile("thumbnail_popup_e2e_captions.png"));
  ASSERT_TRUE(x_.XDoTool({"key", "Return"}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return menus() == 0; }, 30000)) << "the menus stayed open";

  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));
  const TLG_Thumb_CaptionsSettings stored = StoredCaptions();
  EXPECT_TRUE(stored.contains(cap_ShowEXIFDateTime)) << "\"Exif Date\" was not chosen";
  EXPECT_TRUE(stored.contains(cap_ShowFileName)) << "the name line stays";
}

}  // namespace
