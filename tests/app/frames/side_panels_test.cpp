// The side panels around the grid, offscreen: every command from every place a frame can be in,
// the docked geometry, the alignment commands and the user's drags, stored layouts that do not
// fit, and a restart through the settings store.
#include "app/frames/side_panels.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QTest>

#include <memory>

#include "app/engine/engine.h"
#include "app/frames/import_preview_frame.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/scripted_prompter.h"
#include "fake_side_frame.h"
#include "platform/registry_store.h"

namespace {

using F = TW_SideFrame;
using D = TW_DockSide;
// Every table below runs once for each frame, so a rule must hold for the options panel and the
// preview alike.
constexpr F kFrames[] = {F::Options, F::Preview};

// Three rounds, so that events posted while one round runs (a window's deferred delete, a dock
// relayout) are handled in the next; deferred deletes are sent explicitly because processEvents
// alone does not run them outside a running event loop.
void Settle() {
  for (int n = 0; n < 3; ++n) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

// A real preview frame is built only to read its design size, so the fake preview stands as large
// as the real one; FirstStartGeometry then checks that this size is ignored in favour of the
// stored 170.
QSize RealPreviewFrameSize() {
  const TTw_ImportPreviewFrame frame;
  return frame.FrameSize();
}

// The settings over a store, the inner window with a grid stand-in, the two frames and the
// panels, wired as the main window wires them.
struct Rig {
  // The central widget is set before the panels are made, so the docks lay out around a grid; the
  // two callbacks only count, and the tests read the counts to tell program moves from user drags
  // and to see tree rebuilds.
  explicit Rig(tw::RegistryStore& Store, QSize InnerSize = {1200, 800}) : registry(Store) {
    inner.setCentralWidget(new QWidget);
    inner.resize(InnerSize);
    panels = std::make_unique<TW_SidePanels>(inner, options, preview, observer);
    panels->OnUserDockMove = [this](F) { ++userMoves; };
    panels->BuildImportPreviewTree = [this] { ++treeBuilds; };
    // The settings mirroring of the main window.
    observer.OnEnvironmentChange = [this](TTW_Observer*) {
      // Mirroring comes first so that ApplyDockLayout works from the settings just changed.
      panels->MirrorSettings();
      panels->ApplyDockLayout();
    };
    // Shown and settled here, so the inner window has its real size before StartUp sizes the docks
    // against it.
    inner.show();
    Settle();
  }
  // Detaching first leaves the frame widgets without a parent, so deleting inner (destroyed before
  // options and preview, being declared after them) does not delete widgets the fake frames still
  // hold.
  ~Rig() { panels->DetachFrames(); }

  // The deferred start-up step after the settings were loaded and mirrored.
  void StartUp() {
    // Order matters: settings are mirrored and laid out before anything is shown, and the docks
    // are sized only after a settle has placed the panels.
    panels->MirrorSettings();
    panels->ApplyDockLayout();
    panels->ShowSidePanels();
    Settle();
    panels->SizeDocks(true, true);
    // Hooked last, after the first shows, so those shows fire no show events; FirstStartGeometry
    // relies on this.
    panels->HookFrameCallbacks();
    Settle();
  }

  FakeSideFrame& Frame(F Which) { return Which == F::Options ? options : preview; }
  QDockWidget* Panel(F Which) { return panels->Panel(Which); }
  // The panel's client area: its frame while the frame is in it.
  QWidget* Client(F Which) { return panels->Panel(Which)->widget(); }
  // The menu and button actions belonging to one frame's panel; the tests trigger them as the user
  // would.
  const TW_SidePanels::FrameActions& Act(F Which) { return panels->Actions(Which); }
  // Reads the stored setting, not the frame; the table checks both, to see that the two agree
  // after every command.
  bool ShowFlag(F Which) {
    return Which == F::Options ? observer.ShowImportOptionsFrame : observer.ShowPreviewFrame;
  }
  // 0 means the frame lives in its dock panel, 1 in a window of its own, as PlaceName spells out.
  int Container(F Which) {
    return Which == F::Options ? observer.OptionsFrameContainer : observer.PreviewFrameContainer;
  }
  TTW_FormLayout& Layout(F Which) {
    return Which == F::Options ? observer.OptionsDlgLayout : observer.ImportPreviewLayout;
  }
  // The dock the panel sits in now, as the panels report it, compared with the stored alignment.
  D Dock(F Which) { return panels->CurrentDock(Which); }

  TW_Registry registry;
  ScriptedPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  // 412 by 219, the same options frame size the sizing tests use, so their numbers carry over
  // here.
  FakeSideFrame options{observer, "Tw_ImportOptionsFrame", {412, 219}};
  // The preview of the real frame's design size, which is larger than its first-start panel.
  FakeSideFrame preview{observer, "Tw_ImportPreviewFrame", RealPreviewFrameSize()};
  QMainWindow inner;
  std::unique_ptr<TW_SidePanels> panels;
  int userMoves = 0;
  int treeBuilds = 0;
};

// The two hidden places differ only in their container, which decides where a later Show brings
// the frame back.
enum class Place { HiddenDocked, HiddenWindowed, Panel, Window };
enum class Host { None, Panel, Window };

const char* PlaceName(Place P) {
  switch (P) {
    case Place::HiddenDocked: return "hidden (container 0)";
    case Place::HiddenWindowed: return "hidden (container 1)";
    case Place::Panel: return "panel";
    case Place::Window: return "window";
  }
  // Reached only for a value outside the enum; it keeps every path returning.
  return "";
}

// Writes the settings only; StartUp then carries them out, just as a start after a settings load
// would.
void PutFrame(Rig& R, F Which, Place P) {
  const bool shown = P == Place::Panel || P == Place::Window;
  const std::uint8_t container = (P == Place::HiddenWindowed || P == Place::Window) ? 1 : 0;
  if (Which == F::Options) {
    R.observer.ShowImportOptionsFrame = shown;
    R.observer.OptionsFrameContainer = container;
  } else {
    R.observer.ShowPreviewFrame = shown;
    R.observer.PreviewFrameContainer = container;
  }
}

// The host is found from the frame widget's parent, so this checks where the widget really is
// rather than what the panels claim.
Host HostOf(Rig& R, F Which) {
  QWidget* parent = R.Frame(Which).Widget()->parentWidget();
  if (!parent) return Host::None;
  if (parent == R.Panel(Which)) return Host::Panel;
  if (parent == R.panels->Window(Which)) return Host::Window;
  // Non-fatal, so the rest of the case still runs and reports its own mismatches.
  ADD_FAILURE() << "frame in an unknown host";
  return Host::None;
}

TEST(SidePanels, TransitionTable) {
  // Show and Hide both trigger the one Show action, which toggles; DragTop adds the panel to the
  // top dock directly, which the panels count as a user move.
  enum class Cmd { Show, Hide, CaptionClose, WindowClose, Embedded, DragTop };
  struct Case {
    Place from;
    Cmd cmd;
    Host host;
    bool flag;
    int container;
  };
  // For example, Embedded from a hidden place only flips the container and leaves the frame
  // hidden, so a later Show opens it in the other host.
  const Case cases[] = {
      {Place::HiddenDocked, Cmd::Show, Host::Panel, true, 0},
      {Place::HiddenWindowed, Cmd::Show, Host::Window, true, 1},
      {Place::Panel, Cmd::Hide, Host::None, false, 0},
      {Place::Panel, Cmd::CaptionClose, Host::None, false, 0},
      {Place::Window, Cmd::Hide, Host::None, false, 1},
      {Place::Window, Cmd::WindowClose, Host::None, false, 1},
      {Place::Panel, Cmd::Embedded, Host::Window, true, 1},
      {Place::Window, Cmd::Embedded, Host::Panel, true, 0},
      {Place::HiddenDocked, Cmd::Embedded, Host::None, false, 1},
      {Place::HiddenWindowed, Cmd::Embedded, Host::None, false, 0},
      {Place::Panel, Cmd::DragTop, Host::Panel, true, 0},
  };
  for (F which : kFrames) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << (which == F::Options ? "options" : "preview") << " from "
                                      << PlaceName(c.from) << ", command " << int(c.cmd));
      // A fresh in-memory store and rig for each case, so no case sees settings left by another.
      tw::RegistryStore store(":memory:");
      Rig r(store);
      PutFrame(r, which, c.from);
      // The other frame is kept hidden, so its panel shares no dock and can be checked afterwards
      // as untouched.
      PutFrame(r, which == F::Options ? F::Preview : F::Options, Place::HiddenDocked);
      r.StartUp();
      const TW_SidePanels::FrameActions& a = r.Act(which);
      switch (c.cmd) {
        case Cmd::Show:
        case Cmd::Hide: a.Show->trigger(); break;
        case Cmd::CaptionClose: r.Frame(which).CloseFrame(); break;
        case Cmd::WindowClose: r.panels->Window(which)->close(); break;
        case Cmd::Embedded: a.Embedded->trigger(); break;
        case Cmd::DragTop: r.inner.addDockWidget(Qt::TopDockWidgetArea, r.Panel(which)); break;
      }
      Settle();
      EXPECT_EQ(HostOf(r, which), c.host);
      EXPECT_EQ(r.ShowFlag(which), c.flag);
      EXPECT_EQ(r.Frame(which).IsShown(), c.flag);
      EXPECT_EQ(r.Container(which), c.container);
      // Menu and button state mirror the settings.
      EXPECT_EQ(a.Show->isChecked(), c.flag);
      // Embedded is checked exactly while the frame belongs to its panel (container 0), and the
      // align items are enabled only then.
      EXPECT_EQ(a.Embedded->isChecked(), c.container == 0);
      EXPECT_EQ(a.AlignTop->isEnabled(), c.container == 0);
      // The panel is shown exactly while it holds the frame; a window only while it holds it.
      EXPECT_EQ(!r.Panel(which)->isHidden(), c.host == Host::Panel);
      EXPECT_EQ(r.panels->Window(which) != nullptr, c.host == Host::Window);
      // The observer's open-forms record follows the shown flag, by the frame's name.
      EXPECT_EQ(r.observer.IsFormOpen(r.Frame(which).Name), c.flag);
      if (c.cmd == Cmd::DragTop) {
        EXPECT_EQ(r.Layout(which).EquivFrame_Align, kTW_AlignTop);
        EXPECT_TRUE(a.AlignTop->isChecked());
        // Only the dock drag counts as a user move; no other command may raise the count.
        EXPECT_EQ(r.userMoves, 1);
      } else {
        EXPECT_EQ(r.userMoves, 0);
      }
      // The other frame was not touched.
      const F other = which == F::Options ? F::Preview : F::Options;
      EXPECT_EQ(HostOf(r, other), Host::None);
      EXPECT_FALSE(r.ShowFlag(other));
    }
  }
}

// With an empty store the defaults apply: options in the left dock, preview in the bottom dock,
// both shown in panels.
TEST(SidePanels, FirstStartGeometry) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.StartUp();
  EXPECT_EQ(r.Dock(F::Options), D::Left);
  EXPECT_EQ(r.Dock(F::Preview), D::Bottom);
  EXPECT_EQ(HostOf(r, F::Options), Host::Panel);
  EXPECT_EQ(HostOf(r, F::Preview), Host::Panel);
  // Options: never smaller than the frame, 412 wide in the left dock.
  EXPECT_EQ(r.Client(F::Options)->width(), 412);
  EXPECT_GE(r.Client(F::Options)->height(), 219);
  EXPECT_EQ(r.Client(F::Options)->minimumSize(), QSize(412, 219));
  // Preview: the stored 170 high across the bottom, at most the area minus the top dock - 50;
  // its frame's larger design size does not count.
  ASSERT_GT(r.preview.FrameSize().height(), 170);
  EXPECT_EQ(r.Panel(F::Preview)->height(), 170);
  EXPECT_GE(r.Panel(F::Preview)->width(), 250);
  // The inner area is 800 high, the top dock is empty (0), and 50 pixels stay for thumbnails: 800
  // - 0 - 50 = 750.
  EXPECT_EQ(r.Client(F::Preview)->maximumHeight(), 800 - 0 - 50);
  // The first shows fired no show events: nothing was hooked yet.
  EXPECT_EQ(r.options.Shows, 1);
  EXPECT_EQ(r.treeBuilds, 1);
  EXPECT_EQ(r.userMoves, 0);
  EXPECT_TRUE(r.Act(F::Options).AlignLeft->isChecked());
  EXPECT_TRUE(r.Act(F::Preview).AlignBottom->isChecked());
}

TEST(SidePanels, PreviewKeepsFiftyPixelsOfThumbnails) {
  tw::RegistryStore store(":memory:");
  // A low window (400 high) with the options panel on top and a stored preview height of 5000, far
  // more than fits.
  Rig r(store, {900, 400});
  r.observer.OptionsDlgLayout.EquivFrame_Align = kTW_AlignTop;
  r.observer.ImportPreviewLayout.EquivFrame_H = 5000;
  r.StartUp();
  ASSERT_EQ(r.Dock(F::Options), D::Top);
  ASSERT_EQ(r.Dock(F::Preview), D::Bottom);
  const int top = r.Panel(F::Options)->height();
  EXPECT_GE(top, 219);
  // For example, a top panel 225 high gives 400 - 225 - 50 = 125; the max keeps the 16-pixel
  // caption strip even when the reserve would leave less.
  EXPECT_EQ(r.Client(F::Preview)->maximumHeight(), std::max(400 - top - 50, 16));
  EXPECT_LE(r.Client(F::Preview)->height(), r.Client(F::Preview)->maximumHeight());
  EXPECT_GE(r.Client(F::Preview)->height(), 16);
}

TEST(SidePanels, BothFramesInTheLeftDockTakeTheOptionsWidth) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.observer.ImportPreviewLayout.EquivFrame_Align = kTW_AlignLeft;
  r.StartUp();
  ASSERT_EQ(r.Dock(F::Options), D::Left);
  ASSERT_EQ(r.Dock(F::Preview), D::Left);
  EXPECT_EQ(r.Client(F::Options)->width(), 412);
  // Sharing the options panel's dock, the preview takes its 412 thickness instead of its own
  // stored width.
  EXPECT_EQ(r.Client(F::Preview)->width(), 412);
  EXPECT_EQ(r.Client(F::Preview)->minimumWidth(), 412);
  EXPECT_FALSE(r.Panel(F::Options)->geometry().intersects(r.Panel(F::Preview)->geometry()));
}

TEST(SidePanels, AlignRightMovesAtOnceAndIsNoUserMove) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.StartUp();
  const auto& a = r.Act(F::Preview);
  a.AlignRight->trigger();
  Settle();
  EXPECT_EQ(r.Dock(F::Preview), D::Right);
  EXPECT_EQ(r.observer.ImportPreviewLayout.EquivFrame_Align, kTW_AlignRight);
  EXPECT_TRUE(a.AlignRight->isChecked());
  EXPECT_FALSE(a.AlignBottom->isChecked());
  // The thumbnails' 50 pixels are now kept across the width: 1200 minus the left options panel
  // minus 50.
  EXPECT_EQ(r.Client(F::Preview)->maximumWidth(), 1200 - r.Panel(F::Options)->width() - 50);
  // Options to the top, then the preview joins it: program moves only.
  r.Act(F::Options).AlignTop->trigger();
  r.Act(F::Preview).AlignTop->trigger();
  Settle();
  EXPECT_EQ(r.Dock(F::Options), D::Top);
  EXPECT_EQ(r.Dock(F::Preview), D::Top);
  // Joining the options panel in the top dock, the preview takes that dock's thickness, the
  // options frame's 219.
  EXPECT_EQ(r.Client(F::Preview)->height(), 219);
  EXPECT_EQ(r.userMoves, 0);
  // In its own window the preview's align items are disabled.
  a.Embedded->trigger();
  Settle();
  EXPECT_FALSE(a.AlignRight->isEnabled());
  EXPECT_TRUE(r.Act(F::Options).AlignRight->isEnabled());
  EXPECT_EQ(r.userMoves, 0);
}

TEST(SidePanels, UserDragSetsTheAlignmentAndResizes) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.StartUp();
  // A drop of the options panel into the right dock, as the user's drag ends.
  r.inner.addDockWidget(Qt::RightDockWidgetArea, r.Panel(F::Options));
  Settle();
  EXPECT_EQ(r.userMoves, 1);
  EXPECT_EQ(r.observer.OptionsDlgLayout.EquivFrame_Align, kTW_AlignRight);
  EXPECT_TRUE(r.Act(F::Options).AlignRight->isChecked());
  EXPECT_EQ(r.Client(F::Options)->width(), 412);
  // A panel whose frame is in its window does not react.
  r.Act(F::Preview).Embedded->trigger();
  Settle();
  // The preview's frame is in its window, so moving its empty panel changes neither the count nor
  // the stored bottom alignment.
  r.inner.addDockWidget(Qt::TopDockWidgetArea, r.Panel(F::Preview));
  EXPECT_EQ(r.userMoves, 1);
  EXPECT_EQ(r.observer.ImportPreviewLayout.EquivFrame_Align, kTW_AlignBottom);
}

TEST(SidePanels, StoredAlignmentOutsideTheDocksLeavesThePanel) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.StartUp();
  // Client alignment names no dock: the panel stays where it was, and no align item is checked.
  r.observer.ImportPreviewLayout.SetEquivFrameAlign(kTW_AlignClient);
  Settle();
  EXPECT_EQ(r.Dock(F::Preview), D::Bottom);
  for (QAction* align : r.Act(F::Preview).AlignGroup->actions()) EXPECT_FALSE(align->isChecked());
}

TEST(SidePanels, StoredLayoutsThatDoNotFitGiveUsablePanels) {
  struct Case {
    const char* what;
    int w, h, minw, maxw, minh, maxh;
  };
  // Each case is written into both layouts; after StartUp every panel must still be shown and
  // usable.
  const Case cases[] = {
      {"larger than the screen", 100000, 100000, 0, 0, 0, 0},
      {"negative", -40, -40, -1, -1, -1, -1},
      {"zero", 0, 0, 0, 0, 0, 0},
      {"limits beyond reason", 300, 300, 99999, 3, 99999, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tw::RegistryStore store(":memory:");
    Rig r(store);
    for (TTW_FormLayout* layout : {&r.observer.OptionsDlgLayout, &r.observer.ImportPreviewLayout}) {
      layout->EquivFrame_W = c.w;
      layout->EquivFrame_H = c.h;
      layout->EquivFrame_MINW = c.minw;
      layout->EquivFrame_MAXW = c.maxw;
      layout->EquivFrame_MINH = c.minh;
      layout->EquivFrame_MAXH = c.maxh;
    }
    r.StartUp();
    for (F which : kFrames) {
      EXPECT_FALSE(r.Panel(which)->isHidden());
      const QSize size = r.Client(which)->size();
      // 50 by 16 is the least any panel is allowed: 50 pixels across and the 16-pixel caption
      // strip.
      EXPECT_GE(size.width(), 50);
      EXPECT_GE(size.height(), 16);
    }
    // Each leaves the thumbnails their share across its dock.
    EXPECT_LE(r.Client(F::Options)->width(), 1200 - 50);
    EXPECT_LE(r.Client(F::Preview)->height(), 800 - 50);
    EXPECT_GE(r.Client(F::Options)->width(), 412);
    EXPECT_GE(r.Client(F::Options)->height(), 219);
    const QWidget* grid = r.inner.centralWidget();
    EXPECT_GT(grid->width(), 0);
    EXPECT_GT(grid->height(), 0);
  }
}

TEST(SidePanels, RestartKeepsEveryPanelsPlaceAndSize) {
  tw::RegistryStore store(":memory:");
  QSize optionsSize, previewSize;
  {
    Rig r(store);
    r.StartUp();
    r.Act(F::Options).AlignRight->trigger();
    r.Act(F::Preview).AlignTop->trigger();
    Settle();
    // The user heightens the preview (the options panel keeps its frame's thickness).
    r.inner.resizeDocks({r.Panel(F::Preview)}, {260}, Qt::Vertical);
    Settle();
    optionsSize = r.Client(F::Options)->size();
    previewSize = r.Client(F::Preview)->size();
    ASSERT_EQ(optionsSize.width(), 412);
    // Asserted, so that the height checked after the restart can only come from the save, not from
    // the default.
    ASSERT_NE(previewSize.height(), 170);
    // The main window's close, then the save at exit.
    r.panels->DetachFrames();
    r.observer.SaveToRegistry();
    EXPECT_EQ(r.options.Hides, 0);
    EXPECT_EQ(r.preview.Hides, 0);
  }
  // A second rig over the same store; the settings are loaded before StartUp, as a real start
  // does.
  Rig r(store);
  r.observer.LoadFromRegistry();
  r.StartUp();
  EXPECT_EQ(r.Dock(F::Options), D::Right);
  EXPECT_EQ(r.Dock(F::Preview), D::Top);
  EXPECT_EQ(HostOf(r, F::Options), Host::Panel);
  EXPECT_EQ(HostOf(r, F::Preview), Host::Panel);
  EXPECT_EQ(r.Client(F::Options)->width(), optionsSize.width());
  EXPECT_EQ(r.Client(F::Preview)->height(), previewSize.height());
}

TEST(SidePanels, RestartKeepsAFrameInItsWindowOpen) {
  tw::RegistryStore store(":memory:");
  {
    Rig r(store);
    r.StartUp();
    r.Act(F::Preview).Embedded->trigger();
    // Show toggles, so triggering it on a shown frame hides it and stores the frame as not shown.
    r.Act(F::Options).Show->trigger();  // hidden by the user
    Settle();
    ASSERT_EQ(HostOf(r, F::Preview), Host::Window);
    r.panels->DetachFrames();
    Settle();
    r.observer.SaveToRegistry();
    EXPECT_TRUE(r.observer.ShowPreviewFrame);
    // Detaching takes the frame out of its window but keeps its shown flag, so the next start
    // reopens the window.
    EXPECT_EQ(r.preview.Widget()->parentWidget(), nullptr);
  }
  Rig r(store);
  r.observer.LoadFromRegistry();
  r.StartUp();
  EXPECT_EQ(HostOf(r, F::Preview), Host::Window);
  EXPECT_EQ(HostOf(r, F::Options), Host::None);
  EXPECT_FALSE(r.observer.ShowImportOptionsFrame);
  EXPECT_TRUE(r.observer.ShowPreviewFrame);
}

TEST(SidePanels, EmbedTwiceQuicklyNeverReusesAClosingWindow) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.StartUp();
  const auto& a = r.Act(F::Options);
  a.Embedded->trigger();  // to its window
  // No settle between triggers: the first window is closed but still waiting for its deferred
  // delete when the third trigger asks for a window.
  a.Embedded->trigger();  // back to the panel; the window is closed, not yet deleted
  a.Embedded->trigger();  // to a new window
  Settle();
  EXPECT_EQ(HostOf(r, F::Options), Host::Window);
  // Two windows made means the third trigger built a new window instead of reusing the one still
  // being deleted.
  EXPECT_EQ(r.options.WindowsMade, 2);
  ASSERT_TRUE(r.options.Frame);  // the frame outlived the first window
  EXPECT_TRUE(r.panels->Window(F::Options)->isVisible());
}

TEST(SidePanels, RefreshShowsWhatTheSettingsAskFor) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.observer.ShowImportOptionsFrame = false;
  r.observer.ShowPreviewFrame = false;
  r.StartUp();
  bool restoring = true;
  // While Restoring returns true, Refresh leaves the frames as they are, even though the settings
  // ask to show them.
  r.panels->Restoring = [&] { return restoring; };
  r.observer.ShowImportOptionsFrame = true;
  r.observer.ShowPreviewFrame = true;
  r.panels->RefreshSidePanels();
  EXPECT_FALSE(r.options.IsShown());
  restoring = false;
  r.panels->RefreshSidePanels();
  EXPECT_TRUE(r.options.IsShown());
  EXPECT_TRUE(r.preview.IsShown());
  const int builds = r.treeBuilds;
  // For a frame already shown, Refresh only rebuilds the tree: the show counts stay at 1.
  r.panels->RefreshSidePanels();  // shown already: the tree is rebuilt, nothing re-hosted
  EXPECT_EQ(r.treeBuilds, builds + 1);
  EXPECT_EQ(r.options.Shows, 1);
  EXPECT_EQ(r.preview.Shows, 1);
}

// Drags a panel by its strip to Target (in the inner window) and drops it there.
void DragPanel(Rig& R, QDockWidget* Panel, QPoint Target) {
  QWidget* strip = Panel->titleBarWidget();
  ASSERT_NE(strip, nullptr);
  // Pressed at the strip's centre; the path is worked out in global coordinates, because the panel
  // moves under the mouse during the drag.
  const QPoint press = strip->rect().center();
  const QPoint from = strip->mapToGlobal(press);
  const QPoint to = R.inner.mapToGlobal(Target);
  QTest::mousePress(strip, Qt::LeftButton, {}, press);
  // Ten even steps: step 5, for example, lands halfway between from and to. Each point is mapped
  // into the panel afresh, since the panel may have moved.
  for (int step = 1; step <= 10; ++step)
    QTest::mouseMove(Panel, Panel->mapFromGlobal(from + (to - from) * step / 10));
  QTest::mouseRelease(Panel, Qt::LeftButton, {}, Panel->mapFromGlobal(to));
  Settle();
}

TEST(SidePanels, DraggingAPanelByItsStripMovesItToAnotherDock) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.StartUp();
  QDockWidget* panel = r.Panel(F::Options);
  // Three pixels inside the inner window's right edge, a third of the way down, is within reach of
  // the right dock area.
  DragPanel(r, panel, {r.inner.width() - 3, r.inner.height() / 3});
  EXPECT_EQ(r.Dock(F::Options), D::Right);
  EXPECT_EQ(r.observer.OptionsDlgLayout.EquivFrame_Align, kTW_AlignRight);
  EXPECT_EQ(r.userMoves, 1);
  EXPECT_FALSE(panel->isFloating());
}

TEST(SidePanels, APanelDroppedOutsideTheDocksNeverFloats) {
  tw::RegistryStore store(":memory:");
  Rig r(store);
  r.StartUp();
  QDockWidget* panel = r.Panel(F::Options);
  // The middle of the window is no dock, so the panel goes back to its left dock and does not
  // float.
  DragPanel(r, panel, {r.inner.width() / 2, r.inner.height() / 3});
  EXPECT_FALSE(panel->isFloating());
  EXPECT_EQ(r.Dock(F::Options), D::Left);
  EXPECT_EQ(r.observer.OptionsDlgLayout.EquivFrame_Align, kTW_AlignLeft);
  EXPECT_EQ(HostOf(r, F::Options), Host::Panel);
}

}  // namespace
