// The camera browse loop on the in-memory camera and, where libgphoto2's folder driver is
// there, on a folder playing a memory card.
#include <gtest/gtest.h>
#include "common/sandbox_home.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/fake_camera.h"
#include "platform/datetime.h"
#include "thumbs/core/camera_browse.h"

namespace {

// A grid stand-in: owns its items, keeps the visible list in item order through the items'
// own setters, records what the browse asks of it, and pauses without sleeping.
class TestHost : public TCameraBrowseHost, public TThumbOwner {
 public:
  // Frees every item still held, device items left by a browse included, since the host owns them
  // all.
  ~TestHost() override { Clear(); }

  // Device items start hidden and checked. The first test expects every one to be visible after
  // the browse. Owner is set before SetVisible, so the setter's change notice reaches this host
  // and visible_ is rebuilt. Each call logs "add", so the log shows how many items the browse
  // made.
  TThumbEx* AddDeviceItem() override {
    auto* item = new TThumbEx();
    item->Owner = this;
    all_.append(item);
    item->SetVisible(false);
    item->SetChecked(true);
    log.push_back("add");
    return item;
  }
  // Plain file items are visible at once and not logged, so the log holds only what the browse
  // asked for. They let tests check that a browse leaves non-device items alone.
  TThumbEx* AddFileItem(const QString& name) {
    auto* item = new TThumbEx();
    item->Owner = this;
    item->SetFileName(name);
    all_.append(item);
    item->SetVisible(true);
    return item;
  }
  const QList<TThumbEx*>& AllItems() const override { return all_; }
  const QList<TThumbEx*>& VisibleItems() const override { return visible_; }
  // A depth counter instead of real update batching. Tests expect it back at 0 after every browse,
  // even one ended by an exception.
  void BeginUpdate() override { ++updateDepth; }
  void EndUpdate() override { --updateDepth; }
  void Relayout() override { log.push_back("relayout"); }
  // The numbers the tests expect are positions in VisibleItems. With one file item at position 0,
  // the three device items are redrawn as 1, 2 and 3.
  void RedrawItem(int v) override { log.push_back("redraw " + std::to_string(v)); }
  void DeviceItemsShown() override { log.push_back("shown"); }
  // Each call is recorded as {position, min, max}. Three camera items give {0,0,2}, {1,0,2},
  // {2,0,2} in each phase.
  void LoadProgress(int p, int mn, int mx) override {
    progress.push_back({p, mn, mx});
  }
  void SortItems() override { log.push_back("sort"); }
  // Records the wait instead of sleeping, so the test runs at once and can check the order of fact
  // and thumbnail pauses.
  void Pause(int ms) override { pauses.push_back(ms); }
  // Counts turns from 1 and hands each count to OnTurn, which tests use to stop, nest or tear down
  // a running browse at a chosen point. With the three-item camera, turns 1 to 3 fall while items
  // are made and turns 4 to 6 while thumbnails are fetched.
  void ProcessEvents() override {
    ++turns;
    if (OnTurn) OnTurn(turns);
  }

  // What a new browse does first: every device item removed and freed.
  void RemoveDeviceItems() {
    // Walks backwards so that takeAt(i) never shifts an index still to be visited. The item is
    // dropped from visible_ before it is deleted, so neither list keeps a freed pointer.
    for (qsizetype i = all_.size() - 1; i >= 0; --i) {
      if (!all_[i]->IsDeviceItem) continue;
      visible_.removeAll(all_[i]);
      delete all_.takeAt(i);
    }
  }
  // Used by the destructor and to act out the window closing in the middle of a browse.
  void Clear() {
    qDeleteAll(all_);
    all_.clear();
    visible_.clear();
  }
  // Acts out the user deleting one item in the middle of a browse, which shortens the visible list
  // under the running loop.
  void RemoveItem(TThumbEx* item) {
    visible_.removeAll(item);
    all_.removeAll(item);
    delete item;
  }

  // Rebuilds the whole visible list from all_, so it keeps item order whatever order the
  // visibility changes come in.
  void OnVisibleChanged(TThumbEx* item) override {
    visible_.clear();
    for (TThumbEx* i : all_)
      if (i->Visible) visible_.append(i);
    (void)item;
  }
  void OnSelectedChanged(TThumbEx*) override {}
  void OnCheckedChanged(TThumbEx*) override {}
  void OnRotationChanged(TThumbEx*) override {}

  // Grid calls in the order made: "add", "relayout", "shown", "redraw N", "sort".
  std::vector<std::string> log;
  std::vector<std::array<int, 3>> progress;
  std::vector<int> pauses;
  int turns = 0;
  int updateDepth = 0;
  // Called from ProcessEvents with the turn count. It may change the control, the host or the
  // items while the browse is running.
  std::function<void(int turn)> OnTurn;

 private:
  QList<TThumbEx*> all_, visible_;
};

// A picture of one colour, so a test can tell which camera thumbnail landed on which item by
// reading one pixel.
QImage Solid(int w, int h, Qt::GlobalColor c) {
  QImage img(w, h, QImage::Format_RGB32);
  img.fill(c);
  return img;
}

class CameraBrowseTest : public ::testing::Test {
 protected:
  // Fixed format settings are installed for each test and the saved ones restored in TearDown. The
  // camera holds three files in two folders. The NEF has no thumbnail, yet the first test still
  // expects a bitmap on its item.
  void SetUp() override {
    saved_ = tw::Formats();
    tw::SetFormats(tw::FixedFormats());
    camera = std::make_shared<tw::FakeCamera>();
    camera->AddItem(QStringLiteral("/DCIM/100TEST/IMG_0001.JPG"), QByteArray(1000, 'a'),
                    tw::EncodeDateTime(2024, 5, 6, 7, 8, 9)).thumbnail = Solid(40, 30, Qt::red);
    camera->AddItem(QStringLiteral("/DCIM/100TEST/IMG_0002.NEF"), QByteArray(3000, 'b'),
                    tw::EncodeDateTime(2024, 5, 6, 7, 8, 10));
    camera->AddItem(QStringLiteral("/DCIM/101TEST/MVI_0003.MOV"), QByteArray(2000, 'c'),
                    tw::EncodeDateTime(2024, 5, 7)).thumbnail = Solid(32, 24, Qt::blue);
  }
  void TearDown() override { tw::SetFormats(saved_); }

  // Paths of the device items in AllItems order, file items skipped.
  static std::vector<std::string> DeviceNames(const TestHost& host) {
    std::vector<std::string> out;
    for (const TThumbEx* item : host.AllItems())
      if (item->IsDeviceItem) out.push_back(item->DeviceItem.Path().toStdString());
    return out;
  }

  std::shared_ptr<tw::FakeCamera> camera;
  TestHost host;

 private:
  tw::FormatSettings saved_;
};

// One file item sits at position 0, so the device items are at 1 to 3.
TEST_F(CameraBrowseTest, MakesItemsWithFactsThenFetchesThumbnails) {
  TThumbEx* file = host.AddFileItem(QStringLiteral("/pics/a.jpg"));  // a browsed file stays alone
  auto control = std::make_shared<TCameraBrowseControl>();
  const TCameraBrowseOutcome out = BrowseCameraDevice(host, camera, control);

  EXPECT_EQ(out.Result, TCameraBrowseResult::Completed);
  EXPECT_TRUE(out.Error.isEmpty());
  EXPECT_EQ(out.Items.size(), 3u);
  EXPECT_EQ(out.ItemsMade, 3);
  EXPECT_EQ(out.ThumbsFetched, 3);
  EXPECT_EQ(DeviceNames(host), (std::vector<std::string>{"/DCIM/100TEST/IMG_0001.JPG",
                                                         "/DCIM/100TEST/IMG_0002.NEF",
                                                         "/DCIM/101TEST/MVI_0003.MOV"}));
  // Index 1 because the file item added first holds index 0.
  const TThumbEx* first = host.AllItems()[1];
  EXPECT_EQ(first->FileName, "IMG_0001.JPG");
  EXPECT_EQ(first->Extension, ".JPG");
  EXPECT_EQ(first->FileSize, 1000);
  EXPECT_DOUBLE_EQ(first->FileDate, tw::EncodeDateTime(2024, 5, 6, 7, 8, 9));
  EXPECT_EQ(first->DeviceItem, (tw::CameraItemRef{"/DCIM/100TEST", "IMG_0001.JPG"}));
  for (const TThumbEx* item : host.AllItems()) {
    EXPECT_TRUE(item->Visible);
    if (item == file) continue;
    EXPECT_TRUE(item->Checked);
    EXPECT_TRUE(item->LoadDone);
    EXPECT_FALSE(item->Bitmap.isNull());
  }
  EXPECT_FALSE(file->LoadDone);  // not a device item: not fetched
  EXPECT_EQ(host.AllItems()[1]->Bitmap.pixelColor(2, 2), QColor(Qt::red));

  // Every item gets a facts pause while items are made, then a thumbnail pause in the second pass.
  EXPECT_EQ(host.pauses, (std::vector<int>{tw::kCameraFactsPauseMs, tw::kCameraFactsPauseMs,
                                           tw::kCameraFactsPauseMs, tw::kCameraThumbPauseMs,
                                           tw::kCameraThumbPauseMs, tw::kCameraThumbPauseMs}));
  EXPECT_EQ(host.turns, 6);
  EXPECT_EQ(host.progress, (std::vector<std::array<int, 3>>{
                               {0, 0, 2}, {1, 0, 2}, {2, 0, 2}, {0, 0, 2}, {1, 0, 2}, {2, 0, 2}}));
  // Items are added, laid out and shown before any thumbnail is fetched. A relayout and a sort end
  // the run.
  EXPECT_EQ(host.log, (std::vector<std::string>{"add", "add", "add", "relayout", "shown", "redraw 1",
                                                "redraw 2", "redraw 3", "relayout", "sort"}));
  EXPECT_EQ(host.updateDepth, 0);
  EXPECT_EQ(camera->calls.list, 1);
  EXPECT_EQ(camera->calls.thumbnail, 3);
}

// The stop comes on turn 2. Only two items are made, and the thumbnail pass is skipped. The
// closing relayout, shown and sort still run, as the expected log shows.
TEST_F(CameraBrowseTest, StopWhileMakingItemsKeepsThemBlank) {
  auto control = std::make_shared<TCameraBrowseControl>();
  host.OnTurn = [&](int turn) {
    if (turn == 2) control->RequestStop();  // the user stops after the second item
  };
  const TCameraBrowseOutcome out = BrowseCameraDevice(host, camera, control);
  EXPECT_EQ(out.Result, TCameraBrowseResult::Stopped);
  EXPECT_EQ(out.ItemsMade, 2);
  EXPECT_EQ(out.ThumbsFetched, 0);
  ASSERT_EQ(host.AllItems().size(), 2);
  for (const TThumbEx* item : host.AllItems()) {
    EXPECT_TRUE(item->Visible);  // shown, with their facts
    EXPECT_FALSE(item->LoadDone);
    EXPECT_TRUE(item->Bitmap.isNull());
  }
  EXPECT_EQ(host.progress.size(), 2u);
  EXPECT_EQ(host.log, (std::vector<std::string>{"add", "add", "relayout", "shown", "relayout", "sort"}));
  EXPECT_EQ(camera->calls.thumbnail, 0);
}

// Turn 4 comes after the first thumbnail, so one is fetched. The browse still ends with its sort.
TEST_F(CameraBrowseTest, StopWhileFetchingThumbnails) {
  auto control = std::make_shared<TCameraBrowseControl>();
  host.OnTurn = [&](int turn) {
    if (turn == 4) control->RequestStop();  // after the first thumbnail
  };
  const TCameraBrowseOutcome out = BrowseCameraDevice(host, camera, control);
  EXPECT_EQ(out.Result, TCameraBrowseResult::Stopped);
  EXPECT_EQ(out.ItemsMade, 3);
  EXPECT_EQ(out.ThumbsFetched, 1);
  EXPECT_TRUE(host.AllItems()[0]->LoadDone);
  EXPECT_FALSE(host.AllItems()[1]->LoadDone);
  EXPECT_EQ(camera->calls.thumbnail, 1);
  EXPECT_EQ(host.log.back(), "sort");
}

TEST_F(CameraBrowseTest, NestedBrowseSupersedesTheRunningOne) {
  // The grid's side of a browse: the previous one superseded, its device items freed, a new
  // control and a fresh device reference; the old device reference dropped by the grid.
  std::shared_ptr<tw::CameraDevice> gridDevice = camera;
  std::shared_ptr<TCameraBrowseControl> gridControl;
  std::vector<TCameraBrowseOutcome> outcomes;
  int nested = 0;
  std::function<void()> browse = [&] {
    if (gridControl) gridControl->Supersede();
    host.RemoveDeviceItems();
    gridControl = std::make_shared<TCameraBrowseControl>();
    outcomes.push_back(BrowseCameraDevice(host, gridDevice, gridControl));
  };
  // A copy of the fake camera with the same three files, so the inner browse lists the same paths.
  auto secondDevice = std::make_shared<tw::FakeCamera>(*camera);
  host.OnTurn = [&](int turn) {
    // The host's turn count keeps rising through the inner browse. The nested counter keeps the
    // inner browse from starting yet another one.
    if (turn == 2 && nested++ == 0) {  // the user starts the same browse again, once
      gridDevice = secondDevice;
      browse();
    }
  };
  // After this, the outer browse can reach the first camera only through the shared pointer it was
  // given, since gridDevice is replaced during the inner browse.
  camera.reset();  // the running browse keeps the first camera alive itself
  browse();

  ASSERT_EQ(outcomes.size(), 2u);
  // The inner browse returns first, so its outcome is pushed before the outer one's.
  EXPECT_EQ(outcomes[0].Result, TCameraBrowseResult::Completed);  // the inner one, done first
  EXPECT_EQ(outcomes[1].Result, TCameraBrowseResult::Superseded);
  // The outer browse's two items were freed by the inner browse's RemoveDeviceItems, so
  // DeviceNames shows only the inner browse's three.
  EXPECT_EQ(outcomes[1].ItemsMade, 2);
  // One set of items, no duplicates, all loaded by the inner browse.
  EXPECT_EQ(DeviceNames(host), (std::vector<std::string>{"/DCIM/100TEST/IMG_0001.JPG",
                                                         "/DCIM/100TEST/IMG_0002.NEF",
                                                         "/DCIM/101TEST/MVI_0003.MOV"}));
  for (const TThumbEx* item : host.AllItems()) EXPECT_TRUE(item->LoadDone);
  // The outer browse stopped touching the grid: one "shown" and one "sort", the inner's.
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "shown"), 1);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "sort"), 1);
}

// Turn 5 falls after the second thumbnail. The browse is superseded and every item freed.
TEST_F(CameraBrowseTest, GridGoingAwayDuringAThumbnailTurn) {
  auto control = std::make_shared<TCameraBrowseControl>();
  host.OnTurn = [&](int turn) {
    if (turn == 5) {  // the window closes: the grid supersedes the browse and frees its items
      control->Supersede();
      host.Clear();
    }
  };
  const TCameraBrowseOutcome out = BrowseCameraDevice(host, camera, control);
  EXPECT_EQ(out.Result, TCameraBrowseResult::Superseded);
  EXPECT_EQ(out.ThumbsFetched, 2);
  // Nothing follows the last redraw: no relayout or sort on the emptied grid.
  EXPECT_EQ(host.log.back(), "redraw 1");
}

TEST_F(CameraBrowseTest, ItemsRemovedDuringATurnAreNotTouched) {
  auto control = std::make_shared<TCameraBrowseControl>();
  host.OnTurn = [&](int turn) {
    // The first item, already loaded, is removed after the first thumbnail fetch.
    if (turn == 4) host.RemoveItem(host.AllItems()[0]);  // the user deletes the loaded item
  };
  const TCameraBrowseOutcome out = BrowseCameraDevice(host, camera, control);
  EXPECT_EQ(out.Result, TCameraBrowseResult::Completed);
  ASSERT_EQ(host.AllItems().size(), 2);
  // The visible list moved up by one: the next item is skipped rather than loaded twice.
  EXPECT_EQ(out.ThumbsFetched, 2);
  EXPECT_EQ(camera->calls.thumbnail, 2);
}

TEST_F(CameraBrowseTest, ThrowingThumbnailMarksTheItemDoneAndReachesTheCaller) {
  // The thumbnail call for the NEF throws, acting out a card pulled mid-fetch.
  camera->OnCall = [](const QString& op, const tw::CameraItemRef& item) {
    if (op == "thumbnail" && item.name == "IMG_0002.NEF") throw std::runtime_error("card pulled");
  };
  auto control = std::make_shared<TCameraBrowseControl>();
  // The exception reaches the caller of BrowseCameraDevice. The checks below show the state it
  // leaves behind.
  EXPECT_THROW(BrowseCameraDevice(host, camera, control), std::runtime_error);
  ASSERT_EQ(host.AllItems().size(), 3);
  EXPECT_TRUE(host.AllItems()[0]->LoadDone);
  EXPECT_TRUE(host.AllItems()[1]->LoadDone);  // not tried again
  EXPECT_FALSE(host.AllItems()[2]->LoadDone);
  EXPECT_EQ(host.updateDepth, 0);
  EXPECT_EQ(std::count(host.log.begin(), host.log.end(), "sort"), 0);  // the rest is skipped
}

// A listing error is returned in Error, with no item made. The layout, shown and sort calls still
// run.
TEST_F(CameraBrowseTest, UnlistableOrMissingDeviceEndsNormallyWithNothing) {
  camera->listError = QStringLiteral("no card");
  TCameraBrowseOutcome out = BrowseCameraDevice(host, camera, std::make_shared<TCameraBrowseControl>());
  EXPECT_EQ(out.Error, "no card");
  EXPECT_EQ(out.ItemsMade, 0);
  EXPECT_EQ(host.log, (std::vector<std::string>{"relayout", "shown", "relayout", "sort"}));

  host.log.clear();
  // A null device and a null control still end as Completed, with some error text.
  out = BrowseCameraDevice(host, nullptr, nullptr);
  EXPECT_FALSE(out.Error.isEmpty());
  EXPECT_EQ(out.Result, TCameraBrowseResult::Completed);
  EXPECT_EQ(host.log, (std::vector<std::string>{"relayout", "shown", "relayout", "sort"}));
}

TEST_F(CameraBrowseTest, OpensTheCameraOfAnIndex) {
  // The camera named by the environment comes after the detected ones; a test opener hands out
  // an in-memory camera for it.
  const ScopedEnvironment env{{tw::kCameraEnvVar, "Fake@fake:"}};
  // SetCameraOpener returns the opener it replaced, which is put back at the end.
  tw::CameraOpener saved = tw::SetCameraOpener(
      [](const QString& model, const QString& port, QString*) -> std::unique_ptr<tw::CameraDevice> {
        if (model != "Fake" || port != "fake:") return nullptr;
        return std::make_unique<tw::FakeCamera>(QStringLiteral("Opened"));
      });
  // The camera from the environment is listed after any detected ones, so it is the last index.
  const int last = int(tw::ListCameras().size()) - 1;
  // Set beforehand so the test can see a successful open clear it.
  QString error = QStringLiteral("stale");
  const std::shared_ptr<tw::CameraDevice> opened = OpenCameraByIndex(last, &error);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Name(), "Opened");
  EXPECT_TRUE(error.isEmpty());
  // One past the end and -1 both fail. The -1 call passes no error pointer.
  EXPECT_FALSE(OpenCameraByIndex(last + 1, &error));
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(OpenCameraByIndex(-1));
  tw::SetCameraOpener(saved);
}

// Encodes a picture as JPEG in memory, to be written to the fake card.
QByteArray Jpeg(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPG");
  return bytes;
}

// Runs only where libgphoto2's folder driver opens the temporary folder as a camera. Otherwise the
// test is skipped.
TEST_F(CameraBrowseTest, FolderBackedGphoto2Camera) {
  QTemporaryDir card;
  ASSERT_TRUE(card.isValid());
  ASSERT_TRUE(QDir().mkpath(card.filePath(QStringLiteral("DCIM/100TEST"))));
  for (const char* name : {"DCIM/100TEST/IMG_0001.JPG", "DCIM/100TEST/IMG_0002.JPG"}) {
    QFile f(card.filePath(QString::fromUtf8(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Jpeg(Solid(64, 48, Qt::green)));
  }
  QString error;
  std::shared_ptr<tw::CameraDevice> device(
      tw::OpenCamera(QStringLiteral("Directory Browse"), QStringLiteral("disk:") + card.path(), &error));
  if (!device) GTEST_SKIP() << "libgphoto2's folder driver is not available: " << error.toStdString();

  const TCameraBrowseOutcome out =
      BrowseCameraDevice(host, device, std::make_shared<TCameraBrowseControl>());
  EXPECT_EQ(out.Result, TCameraBrowseResult::Completed);
  EXPECT_TRUE(out.Error.isEmpty()) << out.Error.toStdString();
  EXPECT_EQ(DeviceNames(host), (std::vector<std::string>{"/DCIM/100TEST/IMG_0001.JPG",
                                                         "/DCIM/100TEST/IMG_0002.JPG"}));
  for (const TThumbEx* item : host.AllItems()) {
    // Each item's size is checked against its file on disk.
    EXPECT_EQ(item->FileSize, QFileInfo(card.filePath(QStringLiteral("DCIM/100TEST/") + item->FileName)).size());
    EXPECT_TRUE(item->LoadDone);
    EXPECT_FALSE(item->Bitmap.isNull());  // no preview on the card: a placeholder
  }
}

}  // namespace
