// The import preview in the main window, offscreen: the rebuild after a settings change, a
// click on a picture node selecting its thumbnail, a thumbnail click selecting its node, and
// nodes left from an older browse that find nothing.
#include "app/mainwindow/tw_mainform.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include "app/frames/import_preview_frame.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "thumbs/ui/lumigrid.h"

namespace {

QString MakePictures(const QString& Folder, int Count) {
  QDir().mkpath(Folder);
  for (int i = 0; i < Count; ++i)
    fixtures::WriteJpeg(QStringLiteral("%1/p%2.jpg").arg(Folder).arg(i, 3, 10, QLatin1Char('0')),
                        fixtures::Sized(64, 48));
  return Folder;
}

// The picture nodes of the frame's tree: file name -> node.
QTreeWidgetItem* NodeOf(TTw_ImportPreviewFrame& frame, const QString& file) {
  for (QTreeWidgetItemIterator it(frame.TreeView1()); *it; ++it)
    if (TTw_ImportPreviewFrame::NodeFileName(*it) == file) return *it;
  return nullptr;
}

int PictureNodes(TTw_ImportPreviewFrame& frame) {
  int count = 0;
  for (QTreeWidgetItemIterator it(frame.TreeView1()); *it; ++it)
    if (!TTw_ImportPreviewFrame::NodeFileName(*it).isEmpty()) ++count;
  return count;
}

struct PreviewWindowFixture {
  MainFormFixture setup;
  QString pictures = MakePictures(setup.Dir.path() + "/in", 3);
  MainFormFixture f{{pictures}};
  TTw_ImportPreviewFrame* frame = nullptr;

  PreviewWindowFixture() {
    f.ShowAndStart();
    EXPECT_TRUE(f.WaitUntilLoaded());
    frame = f.Window->PreviewFrame();
    TTW_Observer& o = f.Globals->Observer;
    o.NotifyEnabled = false;
    o.SetDestPath(setup.Dir.path() + "/out");
    o.ShowPreviewFrame = true;
    o.NotifyEnabled = true;
  }
  QString Picture(int i) const {
    return QStringLiteral("%1/p%2.jpg").arg(pictures).arg(i, 3, 10, QLatin1Char('0'));
  }
};

TEST(MainFormImportPreview, RebuildShowsEveryPictureUnderTheDestination) {
  PreviewWindowFixture p;
  ASSERT_NE(p.frame, nullptr);
  EXPECT_EQ(p.f.Window->ImportPreviewFrame.data(), p.frame);
  EXPECT_EQ(p.frame->Layout, &p.f.Globals->Observer.ImportPreviewLayout);
  p.f.Window->RefreshImportPreview();
  QTreeWidget* view = p.frame->TreeView1();
  ASSERT_EQ(view->topLevelItemCount(), 1);
  EXPECT_EQ(view->topLevelItem(0)->text(0), p.f.Globals->Observer.DestPath);
  EXPECT_EQ(PictureNodes(*p.frame), 3);
  EXPECT_TRUE(p.frame->Label_Caption()->text().startsWith("Preview: |Exif Dates are"));

  // Hidden preview: a settings change does not rebuild it.
  p.f.Globals->Observer.ShowPreviewFrame = false;
  p.frame->TreeView1()->clear();
  p.f.Window->RefreshImportPreview();
  EXPECT_EQ(view->topLevelItemCount(), 0);

  // While thumbnails load the tree is left as it is.
  p.f.Globals->Observer.ShowPreviewFrame = true;
  p.f.Window->ThumbsLoading = true;
  p.f.Window->RefreshImportPreview();
  EXPECT_EQ(view->topLevelItemCount(), 0);
  p.f.Window->ThumbsLoading = false;
  p.f.Window->RefreshImportPreview();
  EXPECT_EQ(PictureNodes(*p.frame), 3);
}

TEST(MainFormImportPreview, NodeClickSelectsTheThumbAndThumbClickSelectsTheNode) {
  PreviewWindowFixture p;
  TTW_MainForm& w = *p.f.Window;
  w.RefreshImportPreview();
  TLumigrid* grid = w.Grid();

  // A picture node chosen: the grid selects that file alone.
  p.frame->OnItemClick(p.frame->TreeView1(), p.Picture(2));
  ASSERT_EQ(grid->Lists().SelectedItems().size(), 1);
  EXPECT_EQ(grid->Lists().SelectedItems().front()->FileName_Full, p.Picture(2));

  // A thumbnail clicked: its node becomes the tree's current node, unless the preview is hidden.
  const int index = grid->Lists().VisibleItems().indexOf(grid->Lists().SelectedItems().front());
  const int other = index == 0 ? 1 : 0;
  p.f.Globals->Observer.ShowPreviewFrame = false;
  w.SyncPreviewSelection(other);
  EXPECT_NE(p.frame->TreeView1()->currentItem(),
            NodeOf(*p.frame, grid->GetVisibleItem(other)->FileName_Full));
  p.f.Globals->Observer.ShowPreviewFrame = true;
  w.SyncPreviewSelection(other);
  EXPECT_EQ(p.frame->TreeView1()->currentItem(),
            NodeOf(*p.frame, grid->GetVisibleItem(other)->FileName_Full));
  w.SyncPreviewSelection(99);  // no such thumbnail: nothing
  w.SyncPreviewSelection(-1);
}

TEST(MainFormImportPreview, AMouseClickOnAThumbnailSelectsItsNode) {
  PreviewWindowFixture p;
  TTW_MainForm& w = *p.f.Window;
  w.RefreshImportPreview();
  TLumigrid* grid = w.Grid();
  const int v = 1;
  const TThumbEx* item = grid->GetVisibleItem(v);
  ASSERT_NE(item, nullptr);
  const QRect part = item->PictureRect;
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier,
                    QPoint(grid->ItemToClientX(part.center().x(), v),
                           grid->ItemToClientY(part.center().y(), v)));
  EXPECT_EQ(p.frame->TreeView1()->currentItem(), NodeOf(*p.frame, item->FileName_Full));
}

TEST(MainFormImportPreview, NodesOfAnOlderBrowseFindNothing) {
  PreviewWindowFixture p;
  TTW_MainForm& w = *p.f.Window;
  w.RefreshImportPreview();
  // The preview is not rebuilt while it is hidden, so its nodes outlive what follows.
  p.f.Globals->Observer.ShowPreviewFrame = false;
  // The pictures vanish and the grid lists its folder again: every item the tree was built from
  // is dropped.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(QFile::remove(p.Picture(i)));
  w.Grid()->StartLoading();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Grid()->Lists().ItemCount() == 0; }, 20000));
  ASSERT_TRUE(p.f.WaitUntilLoaded());
  ASSERT_EQ(PictureNodes(*p.frame), 3);
  p.frame->OnItemClick(p.frame->TreeView1(), p.Picture(0));
  EXPECT_TRUE(w.Grid()->Lists().SelectedItems().isEmpty());
}

TEST(MainFormImportPreview, TheFrameGoesWithTheWindowWhereverItIsHosted) {
  for (const bool ownWindow : {false, true}) {
    SCOPED_TRACE(ownWindow ? "in its own window" : "as started");
    PreviewWindowFixture p;
    QPointer<QWidget> frame = p.frame;
    QPointer<QWidget> window;
    if (ownWindow) {
      p.frame->HideFrame();
      window = p.frame->CreateWindowHost(p.f.Window.get());
      p.frame->ShowIn(window);
      ASSERT_EQ(p.frame->Host(), window.data());
    }
    p.f.CloseWindow();
    EXPECT_TRUE(frame.isNull());
    EXPECT_TRUE(window.isNull());
  }
}

}  // namespace
