// Moving the import options frame between a dock panel, its own window and nowhere: what each
// move shows, saves and announces, the layouts kept in the settings, and that the frame (which
// lives for the whole run) never goes down with a host.
#include "app/frames/frame_hosting.h"
#include "app/frames/import_options_frame.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/startup/global_objects.h"
#include "common/fake_ui_services.h"

namespace {

void ProcessDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

QSize ScreenSize() { return QGuiApplication::primaryScreen()->geometry().size(); }

struct HostingFixture {
  QTemporaryDir dir;
  FakeUiServices ui;
  TTW_GlobalObjects globals{"/usr/bin/tarnwick", dir.path() + "/cache", ":memory:", ui};
  TTW_Observer& observer = globals.Observer;
  TTw_ImportOptionsFrame frame{globals.Observer, globals.Scheduler, ui};
  int shown = 0, hidden = 0, closed = 0, changes = 0;

  HostingFixture() {
    globals.Scheduler.Timer.stop();
    frame.OnShow = [this](TW_HostedFrame* Sender) {
      EXPECT_EQ(Sender, &frame);
      ++shown;
    };
    frame.OnHide = [this](TW_HostedFrame*) {
      EXPECT_TRUE(frame.Shown);  // Shown is cleared after OnHide
      ++hidden;
    };
    frame.OnClose = [this](TW_HostedFrame*) { ++closed; };
    observer.OnChange = [this](TTW_Observer*) { ++changes; };
  }
  ~HostingFixture() { frame.setParent(nullptr); }
  bool Listed() const { return observer.IsFormOpen(TTw_ImportOptionsFrame::ComponentName); }
  bool SettingsSaved() { return globals.Registry.RegKeyExists(kTW_ObserverKey); }
};

// The main window's side: an inner main window with a dock on the left, as the docking code
// makes it.
struct DockHost {
  QMainWindow main;
  QDockWidget* dock = new QDockWidget(&main);
  DockHost() {
    dock->setFeatures(QDockWidget::DockWidgetMovable);
    main.setCentralWidget(new QWidget(&main));
    main.addDockWidget(Qt::LeftDockWidgetArea, dock);
    main.resize(1200, 800);
    main.show();
  }
};

TEST(FrameHosting, HostKindsAndPanelClientLimits) {
  QMainWindow main;
  QDockWidget dock(&main);
  QWidget window;
  QWidget child(&window);
  EXPECT_EQ(TW_FrameHostKindOf(nullptr), TW_FrameHostKind::None);
  EXPECT_EQ(TW_FrameHostKindOf(&dock), TW_FrameHostKind::Panel);
  EXPECT_EQ(TW_FrameHostKindOf(&window), TW_FrameHostKind::Window);
  EXPECT_EQ(TW_FrameHostKindOf(&child), TW_FrameHostKind::None);

  // No content: no limits, and setting some does nothing.
  TW_SetPanelClientLimits(dock, {10, 20, 30, 40});
  EXPECT_EQ(TW_GetPanelClientLimits(dock), TW_PanelClientLimits{});
  dock.setWidget(new QWidget);
  struct Case {
    TW_PanelClientLimits Set, Read;
  };
  const Case cases[] = {
      {{0, 0, 0, 0}, {0, 0, 0, 0}},              // 0: no limit either way
      {{100, 500, 50, 400}, {100, 500, 50, 400}},
      {{-5, -1, -7, 0}, {0, 0, 0, 0}},           // stored junk means no limit
  };
  for (const Case& c : cases) {
    TW_SetPanelClientLimits(dock, c.Set);
    EXPECT_EQ(TW_GetPanelClientLimits(dock), c.Read);
  }
}

TEST(FrameHosting, AWindowGoesToItsSavedPlaceOnlyWhenTheScreenHoldsIt) {
  const QSize screen(1920, 1080);
  struct Case {
    int SW, SH, H;
    bool Moved;
  };
  const Case cases[] = {
      {1920, 1200, 900, true},    // saved on a taller screen, the window still fits
      {1600, 1200, 900, true},
      {2560, 1440, 400, false},   // the screen is narrower than when saved
      {1920, 1080, 1200, false},  // lower than the saved window
      {-1, -1, 300, false},       // never saved
      {1920, 0, 300, false},
  };
  for (const Case& c : cases) {
    QWidget window;
    window.move(5, 5);
    TTW_FormLayout layout;
    layout.L = 40;
    layout.T = 30;
    layout.W = 5000;  // never applied
    layout.H = c.H;
    layout.SW = c.SW;
    layout.SH = c.SH;
    TW_RestoreWindowLayout(window, QSize(412, 219), layout, screen);
    EXPECT_EQ(window.size(), QSize(412, 219));
    EXPECT_EQ(window.pos() == QPoint(40, 30), c.Moved) << c.SW << "x" << c.SH << " H " << c.H;
  }
}

TEST(ImportOptionsHosting, InAPanelTheCaptionIsTheDragHandleAndThePanelIsNeverSmallerThanTheFrame) {
  HostingFixture f;
  DockHost host;
  f.observer.OptionsDlgLayout.EquivFrame_W = 250;
  f.observer.OptionsDlgLayout.EquivFrame_H = 150;
  f.observer.OptionsDlgLayout.EquivFrame_MINW = 300;
  f.frame.ShowIn(host.dock);
  QCoreApplication::processEvents();

  EXPECT_TRUE(f.frame.Shown);
  EXPECT_EQ(f.frame.Host(), host.dock);
  EXPECT_EQ(host.dock->widget(), &f.frame);
  EXPECT_EQ(host.dock->titleBarWidget(), f.frame.Panel_Caption);
  EXPECT_EQ(f.frame.CaptionStrip(), f.frame.Panel_Caption);
  EXPECT_FALSE(f.frame.Panel_Caption->isHidden());
  EXPECT_TRUE(host.dock->isVisible());
  EXPECT_TRUE(f.Listed());
  EXPECT_EQ(f.shown, 1);
  EXPECT_EQ(f.changes, 0);
  EXPECT_GE(host.dock->width(), 412);
  EXPECT_EQ(TW_GetPanelClientLimits(*host.dock).MinWidth, 300);
  EXPECT_EQ(f.frame.FrameSize().expandedTo(QSize(412, 219)), f.frame.FrameSize());

  // The caption's close button closes the frame: it leaves the panel, saving everything.
  f.frame.SpeedButton2->click();
  EXPECT_EQ(f.closed, 1);
  EXPECT_EQ(f.hidden, 1);
  EXPECT_FALSE(f.frame.Shown);
  EXPECT_EQ(f.frame.Host(), nullptr);
  EXPECT_EQ(f.frame.parentWidget(), nullptr);
  EXPECT_EQ(f.frame.Panel_Caption->parentWidget(), &f.frame);
  EXPECT_FALSE(host.dock->isVisible());
  EXPECT_FALSE(f.Listed());
  EXPECT_TRUE(f.SettingsSaved());
  EXPECT_EQ(f.changes, 1);
  EXPECT_GE(f.observer.OptionsDlgLayout.EquivFrame_W, 412);
  EXPECT_EQ(f.observer.OptionsDlgLayout.EquivFrame_MINW, 300);

  // Hiding again does nothing.
  f.frame.HideFrame();
  EXPECT_EQ(f.hidden, 1);
  EXPECT_EQ(f.changes, 1);

  // And it comes back into the same panel.
  f.frame.ShowIn(host.dock);
  EXPECT_EQ(host.dock->titleBarWidget(), f.frame.Panel_Caption);
  EXPECT_EQ(f.shown, 2);
  f.frame.HideFrame();  // before the panel goes
  // Left again: the panel keeps one empty title bar, never a caption of its own.
  EXPECT_EQ(host.dock->titleBarWidget()->objectName(), "TW_EmptyTitleBar");
  EXPECT_EQ(host.dock->findChildren<QWidget*>("TW_EmptyTitleBar", Qt::FindDirectChildrenOnly).size(), 1);
  EXPECT_EQ(f.frame.objectName(), TTw_ImportOptionsFrame::ComponentName);
}

TEST(ImportOptionsHosting, InItsWindowTheFrameSetsTheSizeAndClosingTheWindowHidesSavesAndFreesIt) {
  HostingFixture f;
  QPointer<QWidget> window = f.frame.CreateWindowHost(nullptr);
  ASSERT_TRUE(window);
  EXPECT_EQ(window->windowTitle(), "Import Options");
  EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
  f.frame.ShowIn(window);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->size(), f.frame.FrameSize());
  EXPECT_TRUE(f.frame.Panel_Caption->isHidden());  // the title bar stands in for it
  EXPECT_TRUE(f.Listed());
  EXPECT_EQ(f.shown, 1);

  // The user moves the window by its frame; its client area is what is kept (the offscreen
  // platform gives a window a frame, so the two differ here as under a window manager).
  window->move(33, 44);
  const QRect placed = window->geometry();
  ASSERT_NE(placed.topLeft(), window->pos());
  window->close();
  ProcessDeferredDeletes();
  EXPECT_FALSE(window);
  EXPECT_FALSE(f.frame.Shown);
  EXPECT_EQ(f.hidden, 1);
  EXPECT_EQ(f.closed, 0);  // the title bar's close is no close request of the frame
  EXPECT_FALSE(f.Listed());
  EXPECT_TRUE(f.SettingsSaved());
  const TTW_FormLayout& layout = f.observer.OptionsDlgLayout;
  EXPECT_EQ(QRect(layout.L, layout.T, layout.W, layout.H), placed);
  EXPECT_EQ(QSize(layout.SW, layout.SH), ScreenSize());

  // The next window opens at the saved place, which fits this screen, and the one after it
  // at the same place again.
  for (int reopen = 0; reopen < 2; ++reopen) {
    SCOPED_TRACE(reopen);
    if (reopen) {
      window->close();
      ProcessDeferredDeletes();
    }
    window = f.frame.CreateWindowHost(nullptr);
    f.frame.ShowIn(window);
    EXPECT_EQ(window->geometry(), placed);
  }
  // The frame's close request closes and frees the window.
  f.frame.CloseFrame();
  ProcessDeferredDeletes();
  EXPECT_FALSE(window);
  EXPECT_EQ(f.closed, 1);
  EXPECT_EQ(f.hidden, 3);
}

TEST(ImportOptionsHosting, AtExitTheFrameKeepsItsShownStateAndSurvivesItsHost) {
  // In its window: detached and taken out, the window's close hides nothing.
  {
    HostingFixture f;
    QPointer<QWidget> window = f.frame.CreateWindowHost(nullptr);
    f.frame.ShowIn(window);
    f.frame.Detach();
    EXPECT_FALSE(f.frame.OnShow);
    EXPECT_FALSE(f.frame.OnClose);
    EXPECT_TRUE(f.frame.OnHide);
    f.frame.setParent(nullptr);  // the main window's part
    window->close();
    ProcessDeferredDeletes();
    EXPECT_TRUE(f.frame.Shown);
    EXPECT_TRUE(f.Listed());
    EXPECT_EQ(f.hidden, 0);
  }
  // A window destroyed with the frame still inside leaves the frame alive.
  {
    HostingFixture f;
    QWidget* window = f.frame.CreateWindowHost(nullptr);
    f.frame.ShowIn(window);
    QPointer<QWidget> frame = &f.frame;
    delete window;
    EXPECT_TRUE(frame);
    EXPECT_EQ(f.frame.parentWidget(), nullptr);
  }
  // Docked: after Detach the caption strip is the frame's again, so the panel can go.
  {
    HostingFixture f;
    auto* host = new DockHost;
    f.frame.ShowIn(host->dock);
    f.frame.Detach();
    f.frame.setParent(nullptr);
    delete host;
    EXPECT_EQ(f.frame.Panel_Caption->parentWidget(), &f.frame);
    EXPECT_TRUE(f.frame.Shown);
    EXPECT_TRUE(f.Listed());
  }
}

}  // namespace
