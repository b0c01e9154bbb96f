// The import preview frame offscreen: the tree it shows, the clicks it reports, the node it
// selects for a picture, and its hosting in a dock panel or a window of its own.
#include "app/frames/import_preview_frame.h"

#include <gtest/gtest.h>

#include <QDockWidget>
#include <QFrame>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>

#include "app/frames/import_preview_window.h"
#include "app/import/import_preview_tree.h"
#include "app/settings/settings_types.h"

namespace {

// /dest -> Trip/ -> {2008/ -> {a.jpg, b.jpg}, 2009/ -> c.jpg}, and a folder without pictures.
TTW_ImportPreviewTree SampleTree() {
  TTW_ImportPreviewTree t;
  const int root = t.AddNode(-1, "/dest/");
  const int trip = t.AddNode(root, "Trip/");
  const int y8 = t.AddNode(trip, "2008/");
  t.AddNode(y8, "a.jpg", "/in/a.jpg");
  t.AddNode(y8, "b.jpg", "/in/b.jpg");
  const int y9 = t.AddNode(trip, "2009/");
  t.AddNode(y9, "c.jpg", "/in/c.jpg");
  t.AddNode(root, "Zoo/");
  return t;
}

QTreeWidgetItem* ItemAt(QTreeWidget* view, const QStringList& path) {
  QTreeWidgetItem* item = view->topLevelItem(0);
  for (const QString& text : path) {
    QTreeWidgetItem* next = nullptr;
    for (int i = 0; item && i < item->childCount(); ++i)
      if (item->child(i)->text(0) == text) next = item->child(i);
    item = next;
  }
  return item;
}

TEST(ImportPreviewFrame, ShowsTheTreeOpenedAndSelectedAsAFreshBuild) {
  TTw_ImportPreviewFrame frame;
  frame.ShowTree(SampleTree());
  QTreeWidget* view = frame.TreeView1();
  ASSERT_EQ(view->topLevelItemCount(), 1);
  EXPECT_EQ(view->topLevelItem(0)->text(0), "/dest/");
  EXPECT_TRUE(view->topLevelItem(0)->isExpanded());
  EXPECT_TRUE(ItemAt(view, {"Trip/"})->isExpanded());
  EXPECT_TRUE(ItemAt(view, {"Trip/", "2008/"})->isExpanded());
  EXPECT_FALSE(ItemAt(view, {"Trip/", "2009/"})->isExpanded());
  EXPECT_EQ(view->currentItem(), ItemAt(view, {"Trip/"}));
  EXPECT_EQ(TTw_ImportPreviewFrame::NodeFileName(ItemAt(view, {"Trip/", "2008/", "b.jpg"})),
            "/in/b.jpg");
  EXPECT_EQ(TTw_ImportPreviewFrame::NodeFileName(ItemAt(view, {"Trip/"})), "");

  // A rebuild with nothing to import: the root alone, nothing selected.
  TTW_ImportPreviewTree empty;
  empty.AddNode(-1, "/dest/");
  frame.ShowTree(empty);
  ASSERT_EQ(view->topLevelItemCount(), 1);
  EXPECT_EQ(view->topLevelItem(0)->childCount(), 0);
  EXPECT_EQ(view->currentItem(), nullptr);
}

TEST(ImportPreviewFrame, ClickOnAPictureReportsItsFileAndOtherNodesNothing) {
  TTw_ImportPreviewFrame frame;
  frame.resize(320, 392);
  frame.show();
  frame.ShowTree(SampleTree());
  QTreeWidget* view = frame.TreeView1();
  QStringList reported;
  frame.OnItemClick = [&](QTreeWidget* sender, const QString& file) {
    EXPECT_EQ(sender, view);
    reported << file;
  };
  const auto click = [&](QTreeWidgetItem* item) {
    ASSERT_NE(item, nullptr);
    view->scrollToItem(item);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
  };
  click(ItemAt(view, {"Trip/", "2008/", "b.jpg"}));
  click(ItemAt(view, {"Trip/", "2008/"}));
  click(view->topLevelItem(0));
  EXPECT_EQ(reported, QStringList{"/in/b.jpg"});

  // The grid has dropped its items since the build: the click still hands over only a name,
  // which the main window looks up; nothing here points at an item.
  frame.OnItemClick = nullptr;
  click(ItemAt(view, {"Trip/", "2008/", "a.jpg"}));
}

TEST(ImportPreviewFrame, SelectsTheNodeOfAPicture) {
  TTw_ImportPreviewFrame frame;
  frame.show();
  frame.ShowTree(SampleTree());
  QTreeWidget* view = frame.TreeView1();
  EXPECT_TRUE(frame.SelectPictureNode("/in/c.jpg"));
  EXPECT_EQ(view->currentItem(), ItemAt(view, {"Trip/", "2009/", "c.jpg"}));
  EXPECT_TRUE(view->currentItem()->isSelected());
  EXPECT_FALSE(frame.SelectPictureNode("/in/missing.jpg"));
  EXPECT_FALSE(frame.SelectPictureNode(""));  // a folder has no file name and never matches
  EXPECT_EQ(view->currentItem(), ItemAt(view, {"Trip/", "2009/", "c.jpg"}));
}

struct HostingFixture {
  TTW_FormLayout layout;
  TTw_ImportPreviewFrame frame;
  QStringList events;

  HostingFixture() {
    frame.Layout = &layout;
    frame.ScreenSize = [] { return QSize(1920, 1200); };
    frame.OnShow = [this](TW_HostedFrame* sender) { Record(sender, "show"); };
    frame.OnHide = [this](TW_HostedFrame* sender) { Record(sender, "hide"); };
    frame.OnClose = [this](TW_HostedFrame* sender) { Record(sender, "close"); };
  }
  void Record(TW_HostedFrame* sender, const QString& event) {
    EXPECT_EQ(sender, &frame);
    events << event;
  }
};

TEST(ImportPreviewFrame, PanelHostRoundTrip) {
  HostingFixture f;
  f.frame.ShowIn(nullptr);
  EXPECT_FALSE(f.frame.Shown);
  EXPECT_TRUE(f.events.isEmpty());

  QMainWindow main;
  QDockWidget dock;
  main.addDockWidget(Qt::BottomDockWidgetArea, &dock);
  main.show();
  f.layout.EquivFrame_W = 250;
  f.layout.EquivFrame_H = 170;
  f.layout.EquivFrame_MINH = 60;
  f.layout.EquivFrame_MAXH = 400;
  f.frame.ShowIn(&dock);
  EXPECT_TRUE(f.frame.Shown);
  EXPECT_TRUE(f.frame.InPanel());
  EXPECT_EQ(dock.widget(), &f.frame);
  EXPECT_TRUE(dock.isVisible());
  EXPECT_TRUE(f.frame.isVisible());
  // The caption strip is the dock's title bar, so dragging it moves the panel.
  EXPECT_EQ(dock.titleBarWidget(), f.frame.Panel_Caption());
  EXPECT_TRUE(f.frame.Panel_Caption()->isVisible());
  EXPECT_EQ(f.frame.minimumHeight(), 60);
  EXPECT_EQ(f.frame.maximumHeight(), 400);
  EXPECT_EQ(f.frame.maximumWidth(), QWIDGETSIZE_MAX);  // 0 stored: no limit
  EXPECT_EQ(f.events, QStringList{"show"});

  f.frame.setMaximumHeight(300);
  f.frame.CloseFrame();  // the close button of a panel hides the frame
  EXPECT_FALSE(f.frame.Shown);
  EXPECT_EQ(f.frame.Host(), nullptr);
  EXPECT_EQ(f.frame.parentWidget(), nullptr);
  EXPECT_EQ(dock.widget(), nullptr);
  EXPECT_FALSE(dock.isVisible());
  EXPECT_EQ(f.frame.Panel_Caption()->parentWidget(), &f.frame);
  EXPECT_EQ(f.layout.EquivFrame_MAXH, 300);
  EXPECT_EQ(f.layout.EquivFrame_MAXW, 0);
  EXPECT_EQ(f.events, (QStringList{"show", "close", "hide"}));

  f.frame.HideFrame();  // not shown: nothing
  EXPECT_EQ(f.events.size(), 3);
}

TEST(ImportPreviewFrame, WindowHostRestoresItsBoundsOnlyOnALargeEnoughScreen) {
  const struct {
    const char* name;
    QSize screen;
    bool restored;
  } cases[] = {
      {"same screen", {1920, 1200}, true},
      {"narrower screen", {1600, 1200}, false},
      {"shorter than the saved window", {1920, 500}, false},
      {"as tall as the saved window", {1920, 600}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HostingFixture f;
    f.frame.ScreenSize = [&] { return c.screen; };
    f.layout.L = 40;
    f.layout.T = 30;
    f.layout.W = 500;
    f.layout.H = 600;
    f.layout.SW = 1920;
    f.layout.SH = 1200;
    QPointer<TTW_ImportPreviewDLG_form> window = new TTW_ImportPreviewDLG_form(f.frame);
    EXPECT_EQ(window->windowTitle(), "Import Preview");
    f.frame.ShowIn(window);
    EXPECT_TRUE(f.frame.InWindow());
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(f.frame.Panel_Caption()->isVisible());
    EXPECT_EQ(window->size() == QSize(500, 600), c.restored);
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}

TEST(ImportPreviewFrame, ClosingTheWindowSavesItsBoundsAndKeepsTheFrame) {
  HostingFixture f;
  QPointer<TTW_ImportPreviewDLG_form> window = new TTW_ImportPreviewDLG_form(f.frame);
  f.frame.ShowIn(window);
  window->resize(410, 290);
  window->move(70, 80);  // by its frame: the client area is what is kept
  const QRect placed = window->geometry();
  ASSERT_NE(placed.topLeft(), window->pos());  // the offscreen platform frames windows too
  f.frame.CloseFrame();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(window.isNull());  // released
  EXPECT_FALSE(f.frame.Shown);
  EXPECT_EQ(f.frame.parentWidget(), nullptr);
  EXPECT_EQ(QRect(f.layout.L, f.layout.T, f.layout.W, f.layout.H), placed);
  EXPECT_EQ(f.layout.SW, 1920);
  EXPECT_EQ(f.events, (QStringList{"show", "close", "hide"}));

  // Opened again, and again, the window comes back exactly there.
  for (int reopen = 0; reopen < 2; ++reopen) {
    SCOPED_TRACE(reopen);
    window = new TTW_ImportPreviewDLG_form(f.frame);
    f.frame.ShowIn(window);
    EXPECT_EQ(window->geometry(), placed);
    f.frame.CloseFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  f.events.clear();

  // A window destroyed without being closed (the program ends) does not take the frame with
  // it, and does not hide it: the frame is shown again at the next start.
  QWidget* other = f.frame.CreateWindowHost(nullptr);
  f.frame.ShowIn(other);
  f.frame.Detach();
  delete other;
  EXPECT_TRUE(f.frame.Shown);
  EXPECT_EQ(f.frame.parentWidget(), nullptr);
  EXPECT_EQ(f.frame.Host(), nullptr);
  EXPECT_EQ(f.events.size(), 1);  // one more show, no hide
  f.frame.ShowTree(SampleTree());  // still usable
}

TEST(ImportPreviewFrame, DetachSavesTheLayoutAndDropsTheEvents) {
  HostingFixture f;
  QDockWidget dock;
  f.frame.ShowIn(&dock);
  dock.resize(222, 111);
  f.frame.OnItemClick = [](QTreeWidget*, const QString&) {};
  f.frame.Detach();
  EXPECT_EQ(f.frame.Panel_Caption()->parentWidget(), &f.frame);
  EXPECT_EQ(f.layout.EquivFrame_W, 222);
  EXPECT_EQ(f.layout.EquivFrame_H, 111);
  EXPECT_FALSE(f.frame.OnItemClick);
  EXPECT_FALSE(f.frame.OnShow);
  EXPECT_FALSE(f.frame.OnClose);
  EXPECT_TRUE(bool(f.frame.OnHide));
  f.frame.HideFrame();
}

}  // namespace
