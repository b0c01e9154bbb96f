// The grid with the pieces it owns: the information window (made on demand, placed, followed
// through its callbacks, freed on close), the print processor, the cache properties (applied
// after a form is read, at once otherwise) and a camera opened by its list position.
#include <gtest/gtest.h>
#include "common/sandbox_home.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>

#include "lumigrid_test_support.h"
#include "platform/testing/fake_camera.h"
#include "platform/thumb_cache_db.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/ui/lumigrid_infoform.h"
#include "thumbs/ui/lumigrid_print_processor.h"

namespace {

using gridtest::MakeGrid;

TEST(LumigridWiring, InfoWindowIsMadePlacedFollowedAndFreedOnClose) {
  auto empty = MakeGrid(0);
  empty->ShowItemInfo(nullptr);
  EXPECT_EQ(empty->InfoForm, nullptr) << "nothing visible: no window";

  auto grid = MakeGrid(6);
  grid->ShowSelectionInfo();
  EXPECT_EQ(grid->InfoForm, nullptr) << "nothing selected: no window";

  TThumbEx* item = grid->GetVisibleItem(4);
  grid->ShowItemInfo(item);
  QPointer<TLumigrid_InfoForm> form = grid->InfoForm;
  ASSERT_TRUE(form);
  EXPECT_EQ(form->parent(), grid.get());
  EXPECT_TRUE(grid->InfoShowing());
  EXPECT_EQ(form->ItemIndex, 4);
  EXPECT_EQ(form->FileName, item->FileName_Full);
  // Centred under the thumbnail, kept on the screen.
  const QPoint under = grid->mapToGlobal(
      QPoint(grid->ItemToClientX((item->ItemWidth - form->width()) / 2, 4),
             grid->ItemToClientY(item->ItemHeight, 4)));
  const QRect screen = grid->screen()->geometry();
  EXPECT_EQ(form->pos(),
            QPoint(std::min(screen.width() - form->width(), std::max(0, under.x())),
                   std::min(screen.height() - form->height() - 10, std::max(0, under.y()))));

  // Another item while it shows: the window follows the item but stays where it is.
  const QPoint placed = form->pos();
  grid->ShowItemInfo(grid->GetVisibleItem(0));
  EXPECT_EQ(grid->InfoForm, form.data()) << "one window";
  EXPECT_EQ(form->ItemIndex, 0);
  EXPECT_EQ(form->pos(), placed);

  // Its callbacks reach the grid: a renamed file renames the item.
  ASSERT_TRUE(form->OnFileRenamed && form->OnItemChanged);
  form->OnFileRenamed(grid->GetItem(1)->FileName_Full, QStringLiteral("/pics/renamed.jpg"));
  EXPECT_EQ(grid->GetItem(1)->FileName, QStringLiteral("renamed.jpg"));
  form->OnItemChanged(99);  // beyond the items: ignored

  // Closing frees it and clears the grid's reference.
  form->close();
  EXPECT_EQ(grid->InfoForm, nullptr);
  EXPECT_FALSE(grid->InfoShowing());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(form) << "the window freed itself";

  // The selection: a fresh window at the grid's corner, the files in selection order.
  grid->SetMultiSelect(true);
  grid->SelectItem(3);
  grid->SelectItem(1);
  grid->ShowSelectionInfo();
  ASSERT_TRUE(grid->InfoForm);
  EXPECT_TRUE(grid->InfoForm->MultiMode);
  EXPECT_EQ(grid->InfoForm->FileNames,
            (QStringList{grid->GetVisibleItem(3)->FileName_Full, grid->GetVisibleItem(1)->FileName_Full}));
  EXPECT_FALSE(grid->InfoShowing());
  grid->InfoForm->close();
  EXPECT_TRUE(TLumigrid_LoadPicThread::CancelAndWaitAll());
}

TEST(LumigridWiring, PrintProcessorIsTheGridsOwn) {
  auto grid = MakeGrid(7);
  TLumigridPrintProcessor* printer = grid->PrintProcessor();
  ASSERT_NE(printer, nullptr);
  EXPECT_EQ(printer->Browser, static_cast<TLumigridItemSource*>(grid.get()));
  grid->GetVisibleItem(2)->SetChecked(true);
  grid->GetVisibleItem(5)->SetChecked(true);
  printer->SetLayout(1, 1, 2, 2);  // checked items, every one
  EXPECT_EQ(printer->ItemCount, 2);
  EXPECT_EQ(printer->PageCount, 2);
  printer->SetLayout(2, 2, 0, 2);  // visible items
  EXPECT_EQ(printer->ItemCount, 7);
  EXPECT_EQ(printer->PageCount, 2);
}

TEST(LumigridWiring, CachePropertiesApplyAfterTheFormAndAtOnceOtherwise) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString table = QStringLiteral("Wired");
  {
    TLumigrid grid;
    grid.BeginInit();
    grid.SetDBLocation(dir.path());
    grid.SetDBTableName(table);
    grid.SetDBActive(true);
    EXPECT_FALSE(grid.Cache().IsOpen()) << "nothing is opened while the form is read";
    EXPECT_FALSE(QFileInfo::exists(tw::CacheFilePath(dir.path(), table)));
    grid.EndInit();
    EXPECT_TRUE(grid.Cache().IsOpen()) << grid.Cache().LastError().toStdString();
    EXPECT_TRUE(QFileInfo::exists(tw::CacheFilePath(dir.path(), table)));

    grid.SetDBActive(false);
    EXPECT_FALSE(grid.Cache().IsOpen());
    grid.SetDBActive(true);
    EXPECT_TRUE(grid.Cache().IsOpen());

    // Relative or missing folders are ignored; a new folder re-opens the cache there.
    grid.SetDBLocation(QStringLiteral("relative/cache"));
    grid.SetDBLocation(dir.filePath(QStringLiteral("missing")));
    EXPECT_EQ(grid.DBLocation(), dir.path());
    const QString other = dir.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(other));
    grid.SetDBLocation(other);
    EXPECT_EQ(grid.DBLocation(), other);
    EXPECT_TRUE(grid.Cache().IsOpen());
    EXPECT_TRUE(QFileInfo::exists(tw::CacheFilePath(other, table)));
  }
  // Outside a form the setters apply at once, whatever their order.
  TLumigrid grid;
  grid.SetDBActive(true);
  grid.SetDBTableName(table);
  EXPECT_FALSE(grid.Cache().IsOpen()) << "no location yet";
  grid.SetDBLocation(dir.path());
  EXPECT_TRUE(grid.Cache().IsOpen());
}

TEST(LumigridWiring, CameraOpenedByItsListPosition) {
  const ScopedEnvironment env{{tw::kCameraEnvVar, "Fake@fake:"}};
  tw::CameraOpener saved = tw::SetCameraOpener(
      [](const QString& model, const QString&, QString*) -> std::unique_ptr<tw::CameraDevice> {
        if (model != QStringLiteral("Fake")) return nullptr;
        auto camera = std::make_unique<tw::FakeCamera>(QStringLiteral("Opened"));
        camera->AddItem(QStringLiteral("/DCIM/100TEST/IMG_0001.JPG"), QByteArray(100, 'a'))
            .thumbnail = QImage(40, 30, QImage::Format_RGB888);
        return camera;
      });
  auto grid = MakeGrid(2);
  grid->CameraPause = [](int) {};
  int started = 0, finished = 0;
  grid->OnStartedLoading = [&](TLumigrid*) { ++started; };
  grid->OnfinishedLoading = [&](TLumigrid*) { ++finished; };
  const int last = int(tw::ListCameras().size()) - 1;
  grid->BrowseWiaDevice(last);
  EXPECT_EQ(started, 1);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(grid->WiaDeviceIndex, last);
  ASSERT_TRUE(grid->WiaIO());
  EXPECT_EQ(grid->WiaIO()->Name(), QStringLiteral("Opened"));
  EXPECT_EQ(grid->ItemCount(), 3);
  EXPECT_TRUE(grid->WiaError.isEmpty()) << grid->WiaError.toStdString();

  // A position with no camera: the device items go, nothing is listed, and the end is still
  // reported.
  grid->BrowseWiaDevice(last + 1);
  EXPECT_EQ(finished, 2);
  EXPECT_EQ(grid->ItemCount(), 2);
  EXPECT_FALSE(grid->WiaError.isEmpty());
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());

  tw::SetCameraOpener(saved);
}

}  // namespace
