// A plain widget hosted as a side frame: through the panels into its dock and its own window,
// out again by the window's close, and through exit; and the adapter over a frame class.
#include "app/frames/widget_side_frame.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QPointer>

#include "app/engine/engine.h"
#include "app/frames/side_panels.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/scripted_prompter.h"
#include "platform/registry_store.h"

namespace {

void Settle() {
  for (int n = 0; n < 3; ++n) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

struct SizedWidget : QWidget {
  explicit SizedWidget(QSize Size) { resize(Size); }
};

struct Rig {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  SizedWidget optionsWidget{{412, 219}}, previewWidget{{200, 120}};
  TW_WidgetSideFrame options{optionsWidget, observer, "Tw_ImportOptionsFrame",
                             observer.OptionsDlgLayout, "Import Options"};
  TW_WidgetSideFrame preview{previewWidget, observer, "Tw_ImportPreviewFrame",
                             observer.ImportPreviewLayout, "Import Preview"};
  QMainWindow inner;
  std::unique_ptr<TW_SidePanels> panels;

  Rig() {
    inner.setCentralWidget(new QWidget);
    inner.resize(1000, 700);
    panels = std::make_unique<TW_SidePanels>(inner, options, preview, observer);
    observer.OnEnvironmentChange = [this](TTW_Observer*) { panels->MirrorSettings(); };
    inner.show();
    panels->ShowSidePanels();
    panels->SizeDocks(true, true);
    panels->HookFrameCallbacks();
    Settle();
  }
  ~Rig() {
    panels->DetachFrames();
    Settle();
  }
};

TEST(WidgetSideFrame, PanelWindowAndExit) {
  Rig r;
  EXPECT_EQ(r.optionsWidget.parentWidget(), r.panels->Panel(TW_SideFrame::Options));
  EXPECT_EQ(r.panels->Panel(TW_SideFrame::Options)->widget(), &r.optionsWidget);
  EXPECT_TRUE(r.observer.IsFormOpen("Tw_ImportOptionsFrame"));
  EXPECT_EQ(r.options.FrameSize(), QSize(412, 219));

  // Into its own window, which takes the frame's size.
  r.panels->Actions(TW_SideFrame::Options).Embedded->trigger();
  Settle();
  QPointer<QWidget> window = r.panels->Window(TW_SideFrame::Options);
  ASSERT_TRUE(window);
  EXPECT_EQ(r.optionsWidget.parentWidget(), window.data());
  EXPECT_TRUE(r.panels->Panel(TW_SideFrame::Options)->isHidden());
  EXPECT_EQ(window->size(), QSize(412, 219));
  EXPECT_TRUE(r.observer.ShowImportOptionsFrame);

  // Its title bar's close hides the frame, keeps the window's place (its client area: the
  // offscreen platform frames windows as a window manager does) and frees the window.
  window->move(33, 44);
  const QRect placed = window->geometry();
  ASSERT_NE(placed.topLeft(), window->pos());
  window->close();
  Settle();
  EXPECT_FALSE(window);
  EXPECT_FALSE(r.options.IsShown());
  EXPECT_EQ(r.optionsWidget.parentWidget(), nullptr);
  EXPECT_FALSE(r.observer.ShowImportOptionsFrame);
  EXPECT_FALSE(r.observer.IsFormOpen("Tw_ImportOptionsFrame"));
  const TTW_FormLayout& layout = r.observer.OptionsDlgLayout;
  EXPECT_EQ(QRect(layout.L, layout.T, layout.W, layout.H), placed);
  EXPECT_GE(layout.SW, 1);

  // Shown again in a window, which comes back at the same place; at exit it stays recorded
  // as shown.
  r.panels->Actions(TW_SideFrame::Options).Show->trigger();
  Settle();
  ASSERT_TRUE(r.panels->Window(TW_SideFrame::Options));
  EXPECT_EQ(r.panels->Window(TW_SideFrame::Options)->geometry(), placed);
  r.panels->DetachFrames();
  Settle();
  EXPECT_TRUE(r.observer.ShowImportOptionsFrame);
  EXPECT_TRUE(r.observer.IsFormOpen("Tw_ImportOptionsFrame"));
  EXPECT_EQ(r.optionsWidget.parentWidget(), nullptr);
  EXPECT_EQ(r.previewWidget.parentWidget(), nullptr);
}

// A frame class with the hosting operations under its own names.
struct ProtocolFrame {
  using Event = std::function<void(ProtocolFrame*)>;
  QWidget widget;
  bool Shown = false;
  QWidget* host = nullptr;
  Event OnShow, OnHide, OnClose;
  QWidget* FrameWidget() { return &widget; }
  QSize FrameSize() const { return {412, 219}; }
  void ShowIn(QWidget* Host) {
    host = Host;
    Shown = true;
    if (OnShow) OnShow(this);
  }
  void CloseFrame() {
    if (OnClose) OnClose(this);
    Shown = false;
    if (OnHide) OnHide(this);
  }
  void Detach() { OnShow = nullptr; }
  QWidget* CreateWindowHost(QWidget*) { return nullptr; }
};

TEST(WidgetSideFrame, AdapterPassesTheProtocolThrough) {
  ProtocolFrame frame;
  TW_SideFrameOf<ProtocolFrame> adapter(frame);
  int shows = 0, hides = 0, closes = 0;
  adapter.SetEvents([&] { ++shows; }, [&] { ++hides; }, {});
  EXPECT_FALSE(frame.OnClose);  // an empty handler unhooks
  EXPECT_EQ(adapter.Widget(), &frame.widget);
  EXPECT_EQ(adapter.FrameSize(), QSize(412, 219));
  QWidget host;
  adapter.ShowIn(&host);
  EXPECT_EQ(frame.host, &host);
  EXPECT_TRUE(adapter.IsShown());
  adapter.CloseFrame();
  EXPECT_FALSE(adapter.IsShown());
  EXPECT_EQ(shows, 1);
  EXPECT_EQ(hides, 1);
  EXPECT_EQ(closes, 0);
  adapter.Detach();
  EXPECT_FALSE(frame.OnShow);
}

}  // namespace
