// The picture preview window: stepping through the grid's visible or selected thumbs, showing
// a picture turned by its pending mark and at 100 % or fitted, decoding only what the view
// needs, the newest load winning, and a window, grid or file that goes away while a load runs.
#include "common/spin_until.h"
#include "app/dialogs/tw_picpreview.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "common/fake_ui_services.h"
#include "common/image_fixtures.h"
#include "platform/camera/camera_device.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_picture_view.h"

namespace {

void SpinFor(int Ms) {
  QEventLoop loop;
  QTimer::singleShot(Ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// Every load thread ended and freed.
void EndAllLoads() {
  ASSERT_TRUE(TLumigrid_LoadPicThread::CancelAndWaitAll());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QImage Solid(int w, int h, QColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

// A grid whose items are the files Names in Folder (the files need not exist), all visible.
std::unique_ptr<TLumigrid> MakeGrid(const QString& Folder, const QStringList& Names) {
  auto grid = std::make_unique<TLumigrid>();
  grid->resize(420, 300);
  grid->BeginUpdate();
  for (const QString& name : Names) grid->AddItem(true, false)->SetFileName(Folder + "/" + name);
  grid->EndUpdate();
  return grid;
}

QStringList Numbered(int Count) {
  QStringList names;
  for (int i = 0; i < Count; ++i) names << QStringLiteral("p%1.jpg").arg(i);
  return names;
}

class PicPreviewTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override {
    delete form;  // a window still open
    EndAllLoads();
  }
  QString Path(const QString& name) const { return dir_.path() + "/" + name; }
  TTW_PicPreview_Form* NewForm() {
    form = new TTW_PicPreview_Form(ui, nullptr);
    return form;
  }
  QString NameShown() const { return form->StatusText().section(QStringLiteral("  Zoom:"), 0, 0); }

  QTemporaryDir dir_;
  FakeUiServices ui;
  QPointer<TTW_PicPreview_Form> form;
};

// ---- Stepping -----------------------------------------------------------------------------------

TEST(PicPreviewStep, TargetsAndArrowsTable) {
  struct Case {
    int position, count;
    bool back, forward;
    int next, previous;  // -2: no step
  };
  const Case cases[] = {
      {0, 5, false, true, 1, -2},    // the first thumb
      {2, 5, true, true, 3, 1},      // in the middle
      {4, 5, true, false, -2, 3},    // the last thumb
      {-1, 5, false, true, 0, -2},   // the shown thumb is not in the list: ">" goes to the first
      {-1, 0, false, false, -2, -2}, // an empty list
      {0, 1, false, false, -2, -2},  // the only thumb
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "position " << c.position << " of " << c.count);
    EXPECT_EQ(TW_PreviewStep::CanGoBack(c.position, c.count), c.back);
    EXPECT_EQ(TW_PreviewStep::CanGoForward(c.position, c.count), c.forward);
    EXPECT_EQ(TW_PreviewStep::Target(c.position, c.count, 0), c.next);
    EXPECT_EQ(TW_PreviewStep::Target(c.position, c.count, 1), c.previous);
  }
}

TEST_F(PicPreviewTest, SteppingThroughVisibleOrSelectedThumbsTable) {
  struct Case {
    const char* name;
    std::vector<int> selection;  // visible indices, in selection order
    int clicked;
    const char* label;
    std::vector<int> steps;      // 0 next, 1 previous
    std::vector<int> shown;      // visible index shown after each step
    bool back, forward;          // the arrows at the end
  };
  const Case cases[] = {
      {"no selection: all files", {}, 0, "[All Files]", {0, 0, 1}, {1, 2, 1}, true, true},
      {"one selected: all files", {3}, 3, "[All Files]", {0}, {4}, true, false},
      {"last thumb: no next", {}, 4, "[All Files]", {0}, {4}, true, false},
      {"first thumb: no previous", {}, 0, "[All Files]", {1}, {0}, false, true},
      {"selection order, not grid order", {4, 1, 3}, 4, "[Selected]", {0, 0, 0}, {1, 3, 3},
       true, false},
      {"back through the selection", {0, 2, 4}, 4, "[Selected]", {1, 1, 1}, {2, 0, 0}, false,
       true},
      {"clicked thumb outside the selection", {1, 3}, 0, "[Selected]", {0}, {1}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto grid = MakeGrid(dir_.path(), Numbered(5));
    for (int i : c.selection) grid->SelectItem(i);
    NewForm();
    form->ShowPicture(grid->GetVisibleItem(c.clicked)->FileName_Full, grid.get(), true);
    EXPECT_EQ(form->Label_BrowseMode->text(), c.label);
    EXPECT_EQ(form->ShownIndex, c.clicked);
    for (size_t s = 0; s < c.steps.size(); ++s) {
      form->NavigatePicture(std::uint8_t(c.steps[s]));
      EXPECT_EQ(form->ShownIndex, c.shown[s]) << "step " << s;
      EXPECT_EQ(form->FileName, grid->GetVisibleItem(c.shown[s])->FileName_Full) << "step " << s;
    }
    EXPECT_EQ(form->Label_BrowseMode->text(), c.label);  // stepping keeps the mode
    EXPECT_EQ(form->button_BrowsePrev->isEnabled(), c.back);
    EXPECT_EQ(form->button_BrowseNext->isEnabled(), c.forward);
    delete form;
  }
}

TEST_F(PicPreviewTest, SteppingFollowsTheShownFileAfterTheGridChanged) {
  auto grid = MakeGrid(dir_.path(), Numbered(5));
  NewForm();
  form->ShowPicture(Path("p1.jpg"), grid.get(), true);
  ASSERT_EQ(form->ShownIndex, 1);
  // p1 moves to visible index 0: ">" goes on from the shown file, not from the old index.
  grid->GetVisibleItem(0)->SetVisible(false);
  form->NavigatePicture(0);
  EXPECT_EQ(form->FileName, Path("p2.jpg"));
  EXPECT_EQ(form->ShownIndex, 1);

  // A shown file that is no longer visible: ">" starts at the first thumb.
  form->ShowPicture(Path("elsewhere.jpg"), grid.get(), true);
  EXPECT_EQ(form->ShownIndex, -1);
  EXPECT_FALSE(form->button_BrowsePrev->isEnabled());
  EXPECT_TRUE(form->button_BrowseNext->isEnabled());
  form->NavigatePicture(0);
  EXPECT_EQ(form->ShownIndex, 0);
}

// ---- Showing ------------------------------------------------------------------------------------

TEST_F(PicPreviewTest, PendingTurnsAreShownAndTheFileIsNotChanged) {
  struct Case {
    std::uint8_t mark;
    QColor tl, tr, bl, br;
  };
  using namespace fixtures;
  const Case cases[] = {
      {rotClockwise, kBottomLeft, kTopLeft, kBottomRight, kTopRight},
      {rotNone, kTopLeft, kTopRight, kBottomLeft, kBottomRight},
      {rotCounterClockwise, kTopRight, kBottomRight, kTopLeft, kBottomLeft},
  };
  const QString file = WritePicture(Path("q.png"), QuadrantPicture(40, 30));
  const QByteArray before = ReadBytes(file);
  auto grid = MakeGrid(dir_.path(), {"q.png"});
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.mark));
    grid->SetItemRotation(0, c.mark);
    NewForm();
    form->ShowPicture(file, grid.get(), true);
    ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Picture().isNull(); }));
    const QImage shown = form->ImageEnView1->Picture();
    EXPECT_EQ(shown.size(), c.mark == rotNone ? QSize(40, 30) : QSize(30, 40));
    EXPECT_TRUE(HasQuadrants(shown, c.tl, c.tr, c.bl, c.br));
    EXPECT_DOUBLE_EQ(form->ImageEnView1->Zoom(), 1.0);  // small: at 100 %
    delete form;
    EndAllLoads();
  }
  EXPECT_EQ(ReadBytes(file), before);
}

TEST_F(PicPreviewTest, SmallPicturesOpenAt100PercentLargeOnesFittedAndReduced) {
  const QString small = fixtures::WriteJpeg(Path("small.jpg"), fixtures::Sized(80, 60));
  const QString large = fixtures::WriteJpeg(Path("large.jpg"), fixtures::Sized(3200, 2400));
  auto grid = MakeGrid(dir_.path(), {"small.jpg", "large.jpg"});
  NewForm();
  form->ShowPicture(small, grid.get(), true);
  ASSERT_TRUE(SpinUntil([&] { return form->ImageEnView1->Picture().width() == 80; }));
  EXPECT_EQ(form->StatusText(), "Preview: small.jpg  Zoom: 100%");
  EXPECT_EQ(form->ProgressBar1->value(), 0);

  form->ShowPicture(large, grid.get(), true);
  ASSERT_TRUE(SpinUntil([&] { return form->ImageEnView1->FullSize() == QSize(3200, 2400); }));
  const QSize view = form->ImageEnView1->size();
  const QImage held = form->ImageEnView1->Picture();
  // Decoded at a DCT reduction that still covers the view, not at full size.
  EXPECT_LT(held.width(), 3200);
  EXPECT_GE(held.width(), std::min(view.width(), 3200));
  EXPECT_GE(held.height(), std::min(view.height(), 2400));
  const double fit = std::min(view.width() / 3200.0, view.height() / 2400.0);
  EXPECT_NEAR(form->ImageEnView1->Zoom(), fit, 1e-9);
  EXPECT_EQ(form->StatusText(),
            QStringLiteral("Preview: large.jpg  Zoom: %1%").arg(int(std::nearbyint(fit * 100))));

  // 1:1 shows the file's own pixels: a whole decode follows.
  form->BitBtn2Click();
  EXPECT_DOUBLE_EQ(form->ImageEnView1->Zoom(), 1.0);
  EXPECT_EQ(form->StatusText(), "Preview: large.jpg  Zoom: 100%");
  ASSERT_TRUE(SpinUntil([&] { return form->ImageEnView1->Picture().width() == 3200; }));
  EXPECT_DOUBLE_EQ(form->ImageEnView1->Zoom(), 1.0);  // the sharper decode kept the view

  form->BitBtn1Click();  // "Fit"
  EXPECT_NEAR(form->ImageEnView1->Zoom(), fit, 1e-9);
}

TEST_F(PicPreviewTest, AResizedWindowRefitsAndLoadsTheReductionThatCoversItsNewSize) {
  const QString large = fixtures::WriteJpeg(Path("large.jpg"), fixtures::Sized(3200, 2400));
  auto grid = MakeGrid(dir_.path(), {"large.jpg"});
  NewForm();
  form->ShowPicture(large, grid.get(), true);
  ASSERT_TRUE(SpinUntil([&] { return form->PreviewLoadThread.isNull(); }));
  const int before = form->ImageEnView1->Picture().width();
  ASSERT_LT(before, 1600);

  // Larger, but still smaller than the picture: fitted anew, and a sharper decode follows.
  form->resize(1300, 1100);
  QCoreApplication::processEvents();
  const QSize view = form->ImageEnView1->size();
  const double fit = std::min(view.width() / 3200.0, view.height() / 2400.0);
  EXPECT_NEAR(form->ImageEnView1->Zoom(), fit, 1e-9);
  ASSERT_TRUE(SpinUntil([&] { return form->ImageEnView1->Picture().width() > before; }));
  const QImage held = form->ImageEnView1->Picture();
  EXPECT_LT(held.width(), 3200);  // still a reduction: the one that covers the view
  EXPECT_GE(held.width(), fit * 3200 - 1);
  EXPECT_GE(held.height(), fit * 2400 - 1);
  EXPECT_NEAR(form->ImageEnView1->Zoom(), fit, 1e-9);  // the view did not move

  // Larger than the picture: the zoom stays as it is.
  form->ImageEnView1->SetZoom(0.25);
  form->resize(3400, 2700);
  QCoreApplication::processEvents();
  EXPECT_DOUBLE_EQ(form->ImageEnView1->Zoom(), 0.25);
}

TEST_F(PicPreviewTest, ZoomTextRoundsHalvesToEven) {
  const QString file = fixtures::WritePicture(Path("z.png"), Solid(200, 100, Qt::red));
  auto grid = MakeGrid(dir_.path(), {"z.png"});
  NewForm();
  form->ShowPicture(file, grid.get(), true);
  ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Picture().isNull(); }));
  const std::pair<double, const char*> cases[] = {
      {0.125, "12%"}, {0.375, "38%"}, {0.625, "62%"}, {1.5, "150%"}, {0.1234, "12%"}};
  for (const auto& [zoom, text] : cases) {
    form->ImageEnView1->SetZoom(zoom);
    EXPECT_EQ(form->StatusText(), QStringLiteral("Preview: z.png  Zoom: ") + text);
  }
}

TEST_F(PicPreviewTest, EditOpensTheFileAndIsOffForCameraPictures) {
  const QString file = fixtures::WritePicture(Path("e.png"), Solid(20, 20, Qt::red));
  auto grid = MakeGrid(dir_.path(), {"e.png"});
  NewForm();
  form->ShowPicture(file, grid.get(), true);
  EXPECT_TRUE(form->Button_Edit->isEnabled());
  form->Button_Edit->click();
  EXPECT_EQ(ui.openedFiles, QStringList{file});
}

// ---- Loads that race ------------------------------------------------------------------------------

// A decoder for the window whose loads of the file Blocked wait until Release is set, telling
// the decode's progress meanwhile; every other file decodes at once.
struct GatedDecoder {
  QString Blocked;
  std::atomic<bool> Release{false};
  std::atomic<bool> Started{false};
  std::atomic<bool> SawCancel{false};

  std::function<QImage(const QString&, const tw::LoadOptions&)> Function() {
    return [this](const QString& name, const tw::LoadOptions& options) {
      if (name == Blocked) {
        Started = true;
        while (!Release) {
          if (options.progress && !options.progress(10)) {
            SawCancel = true;
            throw tw::ImageAborted("stopped");
          }
          QThread::msleep(2);
        }
      }
      // No progress: the picture is the thread's only delivery.
      tw::LoadOptions quiet = options;
      quiet.progress = nullptr;
      return tw::LoadImage(name, quiet);
    };
  }
};

TEST_F(PicPreviewTest, TheNewestLoadWinsAndTheOlderDecodeIsStopped) {
  const QString first = fixtures::WritePicture(Path("first.png"), Solid(60, 40, Qt::red));
  const QString second = fixtures::WritePicture(Path("second.png"), Solid(60, 40, Qt::blue));
  auto grid = MakeGrid(dir_.path(), {"first.png", "second.png"});
  GatedDecoder decoder;
  decoder.Blocked = first;
  NewForm();
  form->DecodeFile = decoder.Function();
  form->ShowPicture(first, grid.get(), true);
  ASSERT_TRUE(SpinUntil([&] { return decoder.Started.load(); }));
  form->ShowPicture(second, grid.get(), true);  // the user clicked on
  ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Picture().isNull(); }));
  EXPECT_EQ(form->ImageEnView1->Picture().pixelColor(5, 5), QColor(Qt::blue));
  // The first decode was told to stop; had it finished, its picture would still be dropped.
  EXPECT_TRUE(SpinUntil([&] { return decoder.SawCancel.load(); }));
  decoder.Release = true;
  EndAllLoads();
  SpinFor(20);
  EXPECT_EQ(form->ImageEnView1->Picture().pixelColor(5, 5), QColor(Qt::blue));
  EXPECT_EQ(NameShown(), "Preview: second.png");
}

TEST_F(PicPreviewTest, AResultAlreadyOnItsWayForAnOlderClickIsDropped) {
  const QString first = fixtures::WritePicture(Path("first.png"), Solid(60, 40, Qt::red));
  const QString second = fixtures::WritePicture(Path("second.png"), Solid(60, 40, Qt::blue));
  auto grid = MakeGrid(dir_.path(), {"first.png", "second.png"});
  GatedDecoder decoder;
  decoder.Blocked = second;
  NewForm();
  form->DecodeFile = decoder.Function();
  form->ShowPicture(first, grid.get(), true);
  // The first picture is decoded and waits for the main thread to take it.
  while (tw::MainThreadInvoker::Instance().PendingCount() == 0) QThread::msleep(1);
  form->ShowPicture(second, grid.get(), true);
  SpinFor(50);  // the queued result would have been served by now
  EXPECT_TRUE(form->ImageEnView1->Picture().isNull());
  decoder.Release = true;
  ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Picture().isNull(); }));
  EXPECT_EQ(form->ImageEnView1->Picture().pixelColor(5, 5), QColor(Qt::blue));

  // Delivered by hand for a file that is not the one shown: ignored.
  form->PictureLoaded(Solid(10, 10, Qt::green), first);
  EXPECT_EQ(form->ImageEnView1->Picture().pixelColor(5, 5), QColor(Qt::blue));
}

TEST_F(PicPreviewTest, ClosingTheWindowWhileALoadRunsIsHarmless) {
  const QString file = fixtures::WriteJpeg(Path("big.jpg"), fixtures::Sized(1600, 1200));
  auto grid = MakeGrid(dir_.path(), {"big.jpg"});
  for (bool whileQueued : {false, true}) {
    SCOPED_TRACE(whileQueued ? "result queued" : "decoding");
    GatedDecoder decoder;
    decoder.Blocked = whileQueued ? QString() : file;
    NewForm();
    form->DecodeFile = decoder.Function();
    form->ShowPicture(file, grid.get(), true);
    QPointer<TLumigrid_LoadPicThread> thread = form->PreviewLoadThread;
    ASSERT_FALSE(thread.isNull());
    if (whileQueued) {
      while (tw::MainThreadInvoker::Instance().PendingCount() == 0 && !thread->isFinished())
        QThread::msleep(1);
    } else {
      ASSERT_TRUE(SpinUntil([&] { return decoder.Started.load(); }));
    }
    form->close();  // frees the window (deferred)
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(form.isNull());
    decoder.Release = true;
    EXPECT_TRUE(SpinUntil([&] { return thread.isNull(); }));  // ended without reaching it
  }
}

TEST_F(PicPreviewTest, ANewBrowseOrTheGridsEndDuringALoadIsHarmless) {
  const QString file = fixtures::WritePicture(Path("a.png"), Solid(60, 40, Qt::red));
  for (bool gridFreed : {false, true}) {
    SCOPED_TRACE(gridFreed ? "grid freed" : "new browse");
    auto grid = MakeGrid(dir_.path(), {"a.png", "b.png"});
    grid->SetItemRotation(0, rotClockwise);
    GatedDecoder decoder;
    decoder.Blocked = file;
    NewForm();
    form->DecodeFile = decoder.Function();
    form->ShowPicture(file, grid.get(), true);
    ASSERT_TRUE(SpinUntil([&] { return decoder.Started.load(); }));
    if (gridFreed) {
      grid.reset();
    } else {
      grid->ClearItems(true);  // every item the window could have pointed at is freed
      grid->AddItem(true, false)->SetFileName(Path("other.png"));
    }
    decoder.Release = true;
    ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Picture().isNull(); }));
    // The file is still the one named; no item holds a turn for it any more.
    EXPECT_EQ(form->ImageEnView1->Picture().size(), QSize(60, 40));
    EXPECT_FALSE(form->button_BrowsePrev->isEnabled());
    EXPECT_EQ(form->button_BrowseNext->isEnabled(), !gridFreed);
    form->NavigatePicture(0);  // steps over what the grid holds now, or does nothing
    EndAllLoads();
    delete form;
  }
}

// ---- Pictures that are gone ---------------------------------------------------------------------

TEST_F(PicPreviewTest, AFileDeletedOrUnreadableGivesAMessage) {
  const QString kept = fixtures::WritePicture(Path("kept.png"), Solid(60, 40, Qt::red));
  const QString gone = fixtures::WritePicture(Path("gone.png"), Solid(60, 40, Qt::red));
  const QString broken = Path("broken.jpg");
  fixtures::WriteBytes(broken, QByteArray("\xFF\xD8\xFF\xE0") + " not a picture");
  auto grid = MakeGrid(dir_.path(), {"kept.png", "gone.png", "broken.jpg"});
  NewForm();
  form->ShowPicture(kept, grid.get(), true);
  ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Picture().isNull(); }));

  ASSERT_TRUE(QFile::remove(gone));  // deleted after it was listed
  form->ShowPicture(gone, grid.get(), true);
  EXPECT_TRUE(form->PreviewLoadThread.isNull());
  EXPECT_TRUE(form->ImageEnView1->Picture().isNull());  // not the previous picture under this name
  EXPECT_EQ(form->ImageEnView1->Message(), "The picture \"gone.png\" no longer exists.");
  EXPECT_TRUE(form->button_BrowsePrev->isEnabled());
  EXPECT_TRUE(form->button_BrowseNext->isEnabled());

  form->ShowPicture(broken, grid.get(), true);
  ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Message().isEmpty(); }));
  EXPECT_EQ(form->ImageEnView1->Message(), "The picture \"broken.jpg\" cannot be read.");
  EXPECT_EQ(form->ProgressBar1->value(), 0);
}

TEST_F(PicPreviewTest, CameraPicturesAreFetchedAndAVanishedCardGivesAMessage) {
  const QString card = Path("card");
  ASSERT_TRUE(QDir().mkpath(card + "/DCIM/100TEST"));
  fixtures::WriteJpeg(card + "/DCIM/100TEST/IMG_0001.JPG", fixtures::Sized(64, 48));
  fixtures::WriteJpeg(card + "/DCIM/100TEST/IMG_0002.JPG", fixtures::Sized(32, 24));
  QString error;
  std::shared_ptr<tw::CameraDevice> device(
      tw::OpenCamera(QStringLiteral("Directory Browse"), QStringLiteral("disk:") + card, &error));
  if (!device) GTEST_SKIP() << "libgphoto2's folder driver is not available: " << error.toStdString();
  auto grid = std::make_unique<TLumigrid>();
  grid->CameraPause = [](int) {};
  grid->BrowseDevice(device, 0);
  ASSERT_EQ(grid->VisibleCount(), 2);
  const QString firstName = grid->GetVisibleItem(0)->FileName_Full;
  const QString secondName = grid->GetVisibleItem(1)->FileName_Full;

  // Closed before its fetch had its turn: the fetch never runs.
  NewForm();
  form->ShowPicture(firstName, grid.get(), true);
  form->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(form.isNull());
  SpinFor(20);

  NewForm();
  form->ShowPicture(firstName, grid.get(), true);
  EXPECT_FALSE(form->Button_Edit->isEnabled());
  EXPECT_TRUE(form->isVisible());  // shown before the fetch
  ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Picture().isNull(); }));
  EXPECT_EQ(form->ImageEnView1->Picture().size(), QSize(64, 48));

  // The picture is taken off the card, then the whole card goes.
  ASSERT_TRUE(QFile::remove(card + "/DCIM/100TEST/IMG_0002.JPG"));
  form->NavigatePicture(0);
  EXPECT_EQ(form->FileName, secondName);
  ASSERT_TRUE(SpinUntil([&] { return !form->ImageEnView1->Message().isEmpty(); }));
  EXPECT_TRUE(form->ImageEnView1->Message().startsWith(
      "The picture \"IMG_0002.JPG\" could not be fetched from the camera."));
  ASSERT_TRUE(QDir(card).removeRecursively());
  form->NavigatePicture(1);
  ASSERT_TRUE(SpinUntil([&] {
    return form->ImageEnView1->Message().startsWith("The picture \"IMG_0001.JPG\"");
  }));
  EXPECT_TRUE(form->ImageEnView1->Picture().isNull());

}

}  // namespace
