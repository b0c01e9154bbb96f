// The main window's picture preview: opened by the menu action and by a double click on a
// thumb, fed by thumb clicks while open, one window at a time, and its place stored with the
// settings when the main window closes.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QEventLoop>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include "common/spin_until.h"
#include "app/dialogs/tw_picpreview.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/settings/observer.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "thumbs/lumigrid_test_support.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_picture_view.h"
#include "ui_tw_mainform.h"

namespace {

TEST(MainFormPicPreview, OpenedByMenuAndDoubleClickFedByClicksAndItsPlaceIsStored) {
  MainFormFixture setup;
  const QString folder = setup.Dir.path() + "/pictures";
  QDir().mkpath(folder);
  for (int i = 0; i < 3; ++i)
    fixtures::WriteJpeg(QStringLiteral("%1/p%2.jpg").arg(folder).arg(i), fixtures::Sized(320, 240));
  const QString store = setup.Dir.path() + "/registry.sqlite";
  {
    MainFormFixture f({folder}, store);
    f.ShowAndStart();
    ASSERT_TRUE(f.WaitUntilLoaded());
    TTW_MainForm& w = *f.Window;
    TLumigrid& grid = *w.Grid();
    ASSERT_EQ(grid.VisibleCount(), 3);

    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, gridtest::Centre(grid, 0));  // closed
    EXPECT_TRUE(w.PicPreview.isNull());

    // A double click as the window system delivers it: a click, then the second press.
    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, gridtest::Centre(grid, 1));
    QTest::mouseDClick(&grid, Qt::LeftButton, Qt::NoModifier, gridtest::Centre(grid, 1));
    ASSERT_FALSE(w.PicPreview.isNull());
    TTW_PicPreview_Form* preview = w.PicPreview;
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "Picture Preview");
    EXPECT_EQ(preview->FileName, grid.GetVisibleItem(1)->FileName_Full);
    EXPECT_EQ(preview->ShownIndex, 1);
    ASSERT_TRUE(SpinUntil([&] { return preview->ImageEnView1->Picture().width() == 320; }));

    QTest::mouseClick(&grid, Qt::LeftButton, Qt::NoModifier, gridtest::Centre(grid, 2));
    EXPECT_EQ(preview->FileName, grid.GetVisibleItem(2)->FileName_Full);  // a thumb click
    EXPECT_EQ(preview->ShownIndex, 2);

    w.ui->Act_OpenPicPreview->trigger();  // the menu: still the one window
    EXPECT_EQ(w.PicPreview.data(), preview);

    preview->resize(500, 420);
    preview->move(30, 40);  // by its frame; the client area is what is stored
    const QRect placed = preview->geometry();
    ASSERT_NE(placed.topLeft(), preview->pos());  // the offscreen platform frames windows too
    f.CloseWindow();
    const TTW_FormLayout& layout = f.Globals->Observer.PicturePreviewLayout;
    EXPECT_EQ(QRect(layout.L, layout.T, layout.W, layout.H), placed);
  }
  MainFormFixture again({}, store);
  again.Window->show();  // loads the settings
  EXPECT_EQ(again.Globals->Observer.PicturePreviewLayout.W, 500);
  EXPECT_EQ(again.Globals->Observer.PicturePreviewLayout.H, 420);
}

TEST(MainFormPicPreview, ClosingThePreviewFreesItAndTheNextOpenMakesANewOne) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  w.Act_OpenPicPreviewExecute();
  ASSERT_FALSE(w.PicPreview.isNull());
  w.PicPreview->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.PicPreview.isNull());
  w.Act_OpenPicPreviewExecute();
  EXPECT_FALSE(w.PicPreview.isNull());
}

}  // namespace
