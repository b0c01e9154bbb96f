// The single-picture loader thread: delivery on the main thread, callbacks read at delivery
// time, failures, self-freeing and stopping at exit.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>

#include "common/spin_until.h"
#include "platform/imaging/imaging.h"
#include "platform/testing/test_media.h"
#include "thumbs/core/load_pic_thread.h"

namespace {

// Collects what the callbacks deliver. deliveredOn records the thread OnLoaded ran on.
struct Received {
  int loaded = 0;
  QImage image;
  QString name;
  std::vector<int> progress;
  int finished = 0;
  bool ok = false;
  QThread* deliveredOn = nullptr;
};

// The callbacks capture r by reference, so every test keeps r alive until its thread has deleted
// itself. OnProgress also checks that progress is reported with a null sender.
void Wire(TLumigrid_LoadPicThread* t, Received& r) {
  t->OnLoaded = [&r](const QImage& img, const QString& name) {
    ++r.loaded;
    r.image = img;
    r.name = name;
    r.deliveredOn = QThread::currentThread();
  };
  t->OnProgress = [&r](QObject* sender, int percent) {
    EXPECT_EQ(sender, nullptr);
    r.progress.push_back(percent);
  };
  t->OnFinished = [&r](bool ok) {
    ++r.finished;
    r.ok = ok;
  };
}

class LoadPicThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
  }
  // Writes a solid picture into the temporary directory, which is removed with the fixture, and
  // returns its path.
  QString Picture(const QString& name, int w, int h, QColor color = Qt::red) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(color);
    const QString path = dir_.filePath(name);
    tw::SaveImage(img, path, {});
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(LoadPicThreadTest, DeliversTheFullPictureOnTheMainThreadAndFreesItself) {
  const QString path = Picture(QStringLiteral("big.jpg"), 640, 480);
  Received r;
  QPointer<TLumigrid_LoadPicThread> t = new TLumigrid_LoadPicThread;
  Wire(t, r);
  t->LoadFile(path);
  // The QPointer turns null once the thread deletes itself after finishing. The wait ends only
  // after all deliveries.
  ASSERT_TRUE(SpinUntil([&] { return t.isNull(); }));
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.image.size(), QSize(640, 480));  // full size, no reduction
  EXPECT_EQ(r.name, path);
  EXPECT_EQ(r.deliveredOn, QThread::currentThread());
  EXPECT_EQ(r.finished, 1);
  EXPECT_TRUE(r.ok);
  // Progress may be reported any number of times, but its percentages must never go down.
  for (size_t i = 1; i < r.progress.size(); ++i) EXPECT_GE(r.progress[i], r.progress[i - 1]);
}

TEST_F(LoadPicThreadTest, CallbacksClearedWhileLoadingReceiveNothing) {
  const QString path = Picture(QStringLiteral("p.png"), 64, 48);
  for (bool viaCancel : {false, true}) {
    SCOPED_TRACE(viaCancel ? "Cancel" : "cleared fields");
    Received r;
    QPointer<TLumigrid_LoadPicThread> t = new TLumigrid_LoadPicThread;
    Wire(t, r);
    t->LoadFile(path);
    // The worker is now blocked in a delivery the main thread has not served yet.
    while (tw::MainThreadInvoker::Instance().PendingCount() == 0 && !t->isFinished())
      QThread::msleep(1);
    if (viaCancel) {
      t->Cancel();
    } else {
      t->OnLoaded = nullptr;
      t->OnProgress = nullptr;
    }
    ASSERT_TRUE(SpinUntil([&] { return t.isNull(); }));
    EXPECT_EQ(r.loaded, 0);
    EXPECT_TRUE(r.progress.empty());
    // Cancel also clears OnFinished, so nothing is told. Clearing only OnLoaded and OnProgress
    // still lets OnFinished report the end.
    EXPECT_EQ(r.finished, viaCancel ? 0 : 1);
  }
}

TEST_F(LoadPicThreadTest, OnlyTheNewestThreadOfAnOwnerDelivers) {
  const QString first = Picture(QStringLiteral("first.png"), 64, 48, Qt::red);
  const QString second = Picture(QStringLiteral("second.png"), 32, 24, Qt::blue);
  Received r;
  QPointer<TLumigrid_LoadPicThread> older = new TLumigrid_LoadPicThread;
  Wire(older, r);
  older->LoadFile(first);
  // The owner opens the next picture: it clears the older thread's callbacks first.
  older->Cancel();
  QPointer<TLumigrid_LoadPicThread> newer = new TLumigrid_LoadPicThread;
  Wire(newer, r);
  newer->LoadFile(second);
  ASSERT_TRUE(SpinUntil([&] { return older.isNull() && newer.isNull(); }));
  EXPECT_EQ(r.loaded, 1);
  EXPECT_EQ(r.name, second);
  EXPECT_EQ(r.image.size(), QSize(32, 24));
}

TEST_F(LoadPicThreadTest, ABoxLoadsOnlyWhatCoversItAndTellsThePicturesOwnSize) {
  struct Case {
    const char* name;
    int w, h, boxW, boxH;
    QSize delivered;  // empty: smaller than the picture, covering the box
  };
  const Case cases[] = {
      {"reduced.jpg", 1600, 1200, 300, 200, QSize()},  // DCT-scaled
      {"reduced.png", 1600, 1200, 300, 200, QSize()},  // block-averaged while read
      {"small.jpg", 200, 100, 300, 200, QSize(200, 100)},  // smaller than the box: whole
      {"whole.jpg", 640, 480, 0, 0, QSize(640, 480)},      // no box: whole
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = Picture(c.name, c.w, c.h);
    Received r;
    QSize own;
    QPointer<TLumigrid_LoadPicThread> t = new TLumigrid_LoadPicThread;
    Wire(t, r);
    t->TargetWidth = c.boxW;
    t->TargetHeight = c.boxH;
    // The raw pointer reads PictureSize inside the delivery, while the thread object still exists.
    auto* raw = t.data();
    t->OnLoaded = [&, raw](const QImage& img, const QString&) {
      ++r.loaded;
      r.image = img;
      own = raw->PictureSize;
    };
    t->LoadFile(path);
    ASSERT_TRUE(SpinUntil([&] { return t.isNull(); }));
    ASSERT_EQ(r.loaded, 1);
    // PictureSize is the picture's own size even when a smaller image is delivered.
    EXPECT_EQ(own, QSize(c.w, c.h));
    if (c.delivered.isEmpty()) {
      EXPECT_LT(r.image.width(), c.w);
      // A reduced image stays at least as large as the box in both directions, so it still covers
      // it.
      EXPECT_GE(r.image.width(), c.boxW);
      EXPECT_GE(r.image.height(), c.boxH);
    } else {
      EXPECT_EQ(r.image.size(), c.delivered);
    }
  }
}

// An unreadable picture gives no OnLoaded at all, but OnFinished(false) still marks the end.
TEST_F(LoadPicThreadTest, UnreadablePictureDeliversNoPictureButTellsTheEnd) {
  QFile f(dir_.filePath(QStringLiteral("bad.jpg")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("definitely not a jpeg");
  f.close();
  Received r;
  QPointer<TLumigrid_LoadPicThread> t = new TLumigrid_LoadPicThread;
  Wire(t, r);
  t->LoadFile(f.fileName());
  ASSERT_TRUE(SpinUntil([&] { return t.isNull(); }));
  EXPECT_EQ(r.loaded, 0);
  EXPECT_EQ(r.finished, 1);
  EXPECT_FALSE(r.ok);
}

TEST_F(LoadPicThreadTest, VideoDeliversItsMiddleFrameOrAnEmptyPicture) {
  const QString clip = dir_.filePath(QStringLiteral("clip.avi"));
  try {
    // The clip has 9 frames, so its middle frame is index 4. The test is skipped where no video
    // writer is available.
    tw::WriteTestVideo(clip, 64, 48, 9);
  } catch (const tw::ImageError& e) {
    GTEST_SKIP() << "no video writer: " << e.what();
  }
  QFile broken(dir_.filePath(QStringLiteral("broken.avi")));
  ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
  broken.write("RIFF-not-a-video");
  broken.close();

  Received good, bad;
  QPointer<TLumigrid_LoadPicThread> t1 = new TLumigrid_LoadPicThread;
  QPointer<TLumigrid_LoadPicThread> t2 = new TLumigrid_LoadPicThread;
  Wire(t1, good);
  Wire(t2, bad);
  t1->LoadFile(clip);
  t2->LoadFile(broken.fileName());
  ASSERT_TRUE(SpinUntil([&] { return t1.isNull() && t2.isNull(); }));
  ASSERT_EQ(good.loaded, 1);
  const QColor c(good.image.pixel(32, 24));
  const QColor want = tw::TestVideoFrameColor(4);
  // A tolerance of 12 per channel absorbs lossy video encoding.
  EXPECT_NEAR(c.red(), want.red(), 12);
  EXPECT_NEAR(c.green(), want.green(), 12);
  EXPECT_NEAR(c.blue(), want.blue(), 12);
  // Unlike an unreadable picture, a broken video still calls OnLoaded, with a null image.
  EXPECT_EQ(bad.loaded, 1);  // a video error still delivers
  EXPECT_TRUE(bad.image.isNull());
}

TEST_F(LoadPicThreadTest, CancelAndWaitAllStopsRunningThreads) {
  const QString path = Picture(QStringLiteral("large.jpg"), 3000, 2000);
  Received r;
  std::vector<QPointer<TLumigrid_LoadPicThread>> threads;
  for (int i = 0; i < 3; ++i) {
    auto* t = new TLumigrid_LoadPicThread;
    Wire(t, r);
    t->LoadFile(path);
    threads.emplace_back(t);
  }
  // Three threads load a large picture. CancelAndWaitAll must report success within its 10000
  // limit, and none of the threads may deliver anything.
  EXPECT_TRUE(TLumigrid_LoadPicThread::CancelAndWaitAll(10000));
  for (auto& t : threads) {
    if (t) {
      EXPECT_TRUE(t->isFinished());
    }
  }
  EXPECT_EQ(r.loaded, 0);
  EXPECT_EQ(r.finished, 0);
  // Cancelled threads still delete themselves afterwards, so the QPointers all become null.
  ASSERT_TRUE(SpinUntil([&] {
    return std::all_of(threads.begin(), threads.end(), [](auto& t) { return t.isNull(); });
  }));
}

}  // namespace
