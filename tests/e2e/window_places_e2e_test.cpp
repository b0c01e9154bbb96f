// The real program's own windows under a window manager (openbox in a private X server): the
// import options window and the import preview window, moved by the user, come back where they
// were left, restart after restart, and every window (the main window and the picture preview
// too) stores its place as its client area, the way the main window gives its own back.
#include <gtest/gtest.h>

#include <QTest>

#include "app/settings/registry.h"
#include "common/real_program.h"
#include "platform/registry_store.h"

namespace {

// A window of the program: its title and the prefix of its layout in the settings store.
struct ProgramWindow {
  const char* Title;
  const char* Layout;
};
constexpr ProgramWindow kMain{"^Tarnwick$", "MainFormLayout_"};
constexpr ProgramWindow kOptions{"^Import Options$", "OptionsDlgLayout_"};
constexpr ProgramWindow kPreview{"^Import Preview$", "ImportPreviewLayout_"};
constexpr ProgramWindow kPicture{"^Picture Preview$", "PicturePreviewLayout_"};

class WindowPlacesE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    ASSERT_TRUE(program_.Valid());
  }

  // The bounds the program stored for a window.
  QRect Stored(const ProgramWindow& Window) const {
    tw::RegistryStore store(program_.Store());
    TW_Registry registry(store);
    const QString prefix = QString::fromLatin1(Window.Layout);
    auto read = [&](const char* Field) {
      return registry.RegReadInteger("TTW_FormLayout", prefix + QLatin1String(Field), -1);
    };
    return QRect(read("L"), read("T"), read("W"), read("H"));
  }

  // Both side frames in their own windows, both shown at start.
  void PrepareSettings() {
    ASSERT_TRUE(program_.Seed([](TTW_GlobalObjects& globals) {
      globals.Observer.ShowImportOptionsFrame = true;
      globals.Observer.ShowPreviewFrame = true;
      globals.Observer.OptionsFrameContainer = 1;
      globals.Observer.PreviewFrameContainer = 1;
    }));
  }

  QString WaitFor(const ProgramWindow& Window) {
    return x_.WaitForWindow(QString::fromLatin1(Window.Title));
  }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
};

TEST_F(WindowPlacesE2E, MovedWindowsComeBackWhereTheyWereLeftAndAllStoreTheirClientArea) {
  QString whyNot;
  if (!program_.StartWindowManager(&whyNot)) GTEST_SKIP() << whyNot.toStdString();
  PrepareSettings();
  const ProgramWindow windows[] = {kMain, kOptions, kPreview, kPicture};
  // Per run and window: where xdotool saw it, and what the program stored at its end.
  QList<QList<QRect>> shown, stored;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run + 1);
    ASSERT_TRUE(program_.Start());
    QStringList ids;
    for (const ProgramWindow& w : {kMain, kOptions, kPreview}) {
      ids << WaitFor(w);
      ASSERT_FALSE(ids.last().isEmpty()) << w.Title << "\n" << program_.Output();
    }
    for (const QString& id : ids)
      ASSERT_TRUE(x_.WaitUntilManaged(id)) << "the window manager did not frame " << id.toStdString();
    if (run == 0) {
      // The user puts the two frames' windows to the right, clear of the grid.
      ASSERT_TRUE(x_.XDoTool({"windowmove", "--sync", ids[1], "860", "90"}));
      ASSERT_TRUE(x_.XDoTool({"windowmove", "--sync", ids[2], "870", "400"}));
    }
    // A double click on the grid (the lower left of the main window) opens the picture preview.
    const QSize mainSize = x_.Geometry(ids[0]).size();
    ASSERT_TRUE(x_.XDoTool({"mousemove", "--window", ids[0], QString::number(mainSize.width() / 4),
                            QString::number(mainSize.height() * 2 / 3)}));
    x_.XDoTool({"click", "--repeat", "2", "--delay", "80", "1"});
    ids << WaitFor(kPicture);
    ASSERT_FALSE(ids.last().isEmpty()) << "the double click opened no picture preview";
    ASSERT_TRUE(x_.WaitUntilManaged(ids[3])) << "the window manager did not frame the preview";
    if (run == 0) {
      ASSERT_TRUE(x_.XDoTool({"windowmove", "--sync", ids[3], "50", "60"}));
    }
    QList<QRect> places;
    for (const QString& id : ids) places << x_.Geometry(id);
    shown << places;

    ASSERT_NO_FATAL_FAILURE(program_.Quit(ids[0]));
    QList<QRect> saved;
    for (const ProgramWindow& w : windows) saved << Stored(w);
    stored << saved;
  }

  // Each window stores its client area: what it stored lies where xdotool saw it by the same
  // amount for every window, the main window's (which gives its client area back), and has the
  // size xdotool saw. A window that stored its frame's corner or size stands out.
  for (int run = 0; run < 3; ++run) {
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(testing::Message() << "run " << run + 1 << ", " << windows[i].Title);
      EXPECT_EQ(shown[run][i].topLeft() - stored[run][i].topLeft(),
                shown[run][0].topLeft() - stored[run][0].topLeft());
      EXPECT_EQ(stored[run][i].size(), shown[run][i].size());
    }
  }
  // The windows that give their place back (all but the picture preview, which opens at the
  // screen's centre each time) come back where the first run left them, and store that place
  // again.
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(windows[i].Title);
    for (int run = 1; run < 3; ++run) {
      EXPECT_EQ(shown[run][i], shown[0][i]) << "run " << run + 1;
      EXPECT_EQ(stored[run][i], stored[0][i]) << "run " << run + 1;
    }
  }
}

}  // namespace
