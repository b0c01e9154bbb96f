// The background loader against a fake grid and generated picture files: list building (new,
// unchanged, changed and vanished files), loading through the cache, deferral, visible-first
// order, and the thread's safety: stopping, destruction, items removed while queued or loading,
// and the user's clicks made while an item loads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/stored_value_pictures.h"
#include "platform/datetime.h"
#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "platform/sqlite_db.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/load_ahead.h"
#include "thumbs/core/load_ahead_pool.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumb_picture.h"
#include "thumbs/core/thumbs_loader.h"
#include "common/thumbs_loader_control.h"
#include "thumbs/core/thumbs_loader_host.h"

#include <sys/stat.h>
#include <utime.h>

namespace {

tw::MainThreadInvoker& Invoker() { return tw::MainThreadInvoker::Instance(); }

// A grid as the loader sees it: owns its items, keeps its visible, checked and selected lists
// through the items' setters, and tells the loader before it frees an item.
class FakeGrid : public TThumbsLoaderHost, public TThumbOwner {
 public:
  FakeGrid() { Template.ShowFlags = sfCaptions | sfCheckBox; }
  ~FakeGrid() override { qDeleteAll(all); }

  // ---- TThumbsLoaderHost
  int LoaderSwitchInterval() const override { return switchInterval; }
  bool LoaderQueueEnabled() const override { return queueEnabled; }
  bool ReloadAllFolders() const override { return reloadAll; }
  QStringList& BrowsedFolders() override { return browsed; }
  QString Filter() const override { return filter; }
  bool IsListedExtension(const QString& Ext) const override {
    return Ext == customExtension ||
           IsExtensionInTable(Ext, ReadableExtensions, int(ReadableExtensions.size()) - 1);
  }
  TLG_Browser_DrawThumbnailFunc CustomDrawerFor(const QString& Ext) const override {
    return Ext == customExtension ? customDrawer : nullptr;
  }
  const QList<TThumbEx*>& AllItems() const override { return all; }
  const QList<TThumbEx*>& VisibleItems() const override { return visible; }
  int IndexOfItem(const TThumbEx* Item) const override {
    return int(all.indexOf(const_cast<TThumbEx*>(Item)));
  }
  int IndexOfVisibleItem(const TThumbEx* Item) const override {
    return int(visible.indexOf(const_cast<TThumbEx*>(Item)));
  }
  int FirstShownIndex() const override { return firstShown; }
  int ShownItemCount() const override { return shownCount; }
  void PrepareTemplate() override { ++prepared; }
  TThumbEx* NewListItem(int Position) override {
    auto* item = new TThumbEx;
    item->Assign(Template);
    item->Owner = this;
    if (Position < 0 || Position > all.size()) Position = int(all.size());
    all.insert(Position, item);
    if (item->Checked) checked.insert(item);
    return item;
  }
  void RemoveListItemAt(int Index) override { Remove(all.at(Index)); }
  void LoaderSortAndFilter() override {
    if (sortOnBuild) std::stable_sort(all.begin(), all.end(), [](TThumbEx* a, TThumbEx* b) {
      return a->FileName.compare(b->FileName, Qt::CaseInsensitive) < 0;
    });
    visible.clear();
    for (TThumbEx* item : all) {
      if (MatchesFilter(item->FileName_Full, filter) && !(hide && hide(item))) visible.append(item);
      item->Visible = visible.contains(item);
    }
  }
  void NamesSkipped(int Count) override { namesSkipped += Count; }
  void OnAddToQue_SetConditions(TThumbEx* Item, bool& Defer) override {
    ++deferAsked;
    if (defer) Defer = defer(Item);
  }
  bool DBActive() const override { return cache != nullptr && cache->DBActive(); }
  std::unique_ptr<LumigridCacheSession> NewLoaderCacheSession() override {
    return cache ? cache->NewLoaderSession() : nullptr;
  }
  void DeleteCacheRecords(const QStringList& IDStrings) override {
    if (cache) cache->DeleteCacheRecords(IDStrings);
  }
  void LoaderFinished(TThumbsLoader& Loader) override {
    ++finished;
    finishedWhileRunning = Loader.Running;
    finishedAfterStop = Loader.StopRequested();
    if (onFinished) onFinished(Loader);
  }

  // ---- TThumbOwner
  void OnVisibleChanged(TThumbEx*) override {}
  void OnSelectedChanged(TThumbEx* Item) override {
    Item->Selected ? (void)selected.insert(Item) : (void)selected.remove(Item);
  }
  void OnCheckedChanged(TThumbEx* Item) override {
    Item->Checked ? (void)checked.insert(Item) : (void)checked.remove(Item);
  }
  void OnRotationChanged(TThumbEx*) override { ++rotationCalls; }

  void Remove(TThumbEx* Item) {
    if (tellLoader && loader) loader->ForgetItem(Item);
    all.removeOne(Item);
    visible.removeOne(Item);
    checked.remove(Item);
    selected.remove(Item);
    delete Item;
  }
  TThumbEx* Find(const QString& Name) const {
    for (TThumbEx* item : all) {
      if (item->FileName == Name) return item;
    }
    return nullptr;
  }
  QStringList Names() const {
    QStringList names;
    for (TThumbEx* item : all) names << item->FileName;
    return names;
  }

  QList<TThumbEx*> all, visible;
  QSet<TThumbEx*> checked, selected;
  QStringList browsed;
  TThumbEx Template;
  bool reloadAll = false;
  bool queueEnabled = true;
  bool tellLoader = true;
  bool sortOnBuild = true;
  QString filter = QStringLiteral("*.*");
  int switchInterval = 5000;
  int firstShown = 0;
  int shownCount = 1000;
  std::function<bool(TThumbEx*)> defer;
  QString customExtension;  // one custom format
  TLG_Browser_DrawThumbnailFunc customDrawer = nullptr;
  std::function<bool(TThumbEx*)> hide;  // a filter of the application's own (a predicate)
  LumigridCache* cache = nullptr;
  TThumbsLoader* loader = nullptr;
  std::function<void(TThumbsLoader&)> onFinished;
  int prepared = 0, deferAsked = 0, finished = 0, rotationCalls = 0, namesSkipped = 0;
  bool finishedWhileRunning = true, finishedAfterStop = false;
};

// Counts the loads the loader makes (in its thread) and can hold one until the test lets go.
class DecodeProbe {
 public:
  // Installs the seam on Loader; the real load runs after the count (and the hold).
  void Install(TThumbsLoader& Loader) {
    Loader.DecodeFile = [this, &Loader](TThumbEx& Item, TLG_Browser_DrawThumbnailFunc Drawer) {
      {
        std::unique_lock lock(mutex_);
        order_ << Item.FileName;
        ++decodes_;
        if (holdName_ == Item.FileName) {
          held_ = true;
          changed_.notify_all();
          // The stop request is a flag of the loader, not a notification: poll it.
          while (!released_ && !(releaseOnStop_ && Loader.StopRequested())) {
            changed_.wait_for(lock, std::chrono::milliseconds(2));
          }
        }
      }
      if (throwFor_ == Item.FileName) throw tw::ImageError("damaged");
      Item.LoadFromFileWithDrawer(Item.FileName_Full, Drawer);
    };
    Loader.ReadInfoFromFile = [this](TThumbEx& Item) {
      {
        std::lock_guard lock(mutex_);
        ++infoReads_;
      }
      Item.ReadInfoFromFile(Item.FileName_Full);
    };
  }
  // The load of the file named Name waits until Release() (or, with OnStop, until the loader
  // is asked to stop: a load in hand finishes, the next does not start).
  void HoldAt(const QString& Name, bool OnStop = false) {
    holdName_ = Name;
    releaseOnStop_ = OnStop;
  }
  void ThrowFor(const QString& Name) { throwFor_ = Name; }
  // Main thread: serves the loader's calls until the held load has started.
  bool WaitHeld() {
    return Invoker().WaitServingUntil(
        [&] {
          std::lock_guard lock(mutex_);
          return held_;
        },
        20000);
  }
  void Release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }
  int Decodes() {
    std::lock_guard lock(mutex_);
    return decodes_;
  }
  int InfoReads() {
    std::lock_guard lock(mutex_);
    return infoReads_;
  }
  QStringList Order() {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  QString holdName_, throwFor_;
  bool releaseOnStop_ = false, held_ = false, released_ = false;
  int decodes_ = 0, infoReads_ = 0;
  QStringList order_;
};

class ThumbsLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tw::SetFormats(tw::FixedFormats());
    ASSERT_TRUE(dir_.isValid());
    folder_ = dir_.filePath("pics");
    ASSERT_TRUE(QDir().mkpath(folder_));
  }

  QString Pic(const QString& name, int w = 64, int h = 48) {
    const QString path = folder_ + "/" + name;
    fixtures::WriteJpeg(path, fixtures::Sized(w, h));
    return path;
  }

  // A loader for grid that lists folder_, not yet started.
  std::unique_ptr<TThumbsLoader> NewLoader(FakeGrid& grid, DecodeProbe& probe) {
    auto loader = std::make_unique<TThumbsLoader>();
    loader->SetBrowser(&grid);
    loader->Folder = folder_;
    loader->OnListBuilt = [this](TThumbsLoader*) { ++listBuilt_; };
    loader->OnItemLoaded = [this](TThumbsLoader* l) { loadedIndices_ << l->LoadedIndex; };
    loader->OnLoadingDone = [this](TThumbsLoader*) { ++loadingDone_; };
    probe.Install(*loader);
    grid.loader = loader.get();
    return loader;
  }

  // Runs a whole load and waits for it, serving its calls.
  void RunToEnd(FakeGrid& grid, DecodeProbe& probe) {
    auto loader = NewLoader(grid, probe);
    loader->Resume();
    ASSERT_TRUE(loader->WaitFor(30000));
    grid.loader = nullptr;
  }

  static bool StepLockFree() {
    std::unique_lock lock(TThumbsLoader::StepLock(), std::try_to_lock);
    return lock.owns_lock();
  }

  // One browse of folder_ in a new grid whose items show showFlags, through cache, by the loader
  // alone or with loads made ahead; check looks at the grid once the run has ended. The names of
  // the files loaded from their files, sorted.
  QStringList BrowseThrough(LumigridCache* cache, bool aheadOn, std::uint8_t showFlags,
                            const std::function<void(const FakeGrid&)>& check) {
    FakeGrid grid;
    grid.Template.ShowFlags = showFlags;
    grid.cache = cache;
    DecodeProbe probe;
    auto loader = NewLoader(grid, probe);
    loader->LoadAheadEnabled = aheadOn;
    loader->Resume();
    EXPECT_TRUE(loader->WaitFor(30000));
    grid.loader = nullptr;
    check(grid);
    QStringList decoded = probe.Order();
    decoded.sort();
    return decoded;
  }

  // The cache in `folder`, the test's own by default.
  std::unique_ptr<LumigridCache> OpenCache(const QString& folder = {}) {
    auto cache = std::make_unique<LumigridCache>();
    cache->SetLoading(true);
    cache->SetDBLocation(folder.isEmpty() ? dir_.path() : folder);
    cache->SetDBTableName("LGthumbs2");
    cache->SetDBActive(true);
    cache->Loaded();
    EXPECT_TRUE(cache->IsOpen()) << cache->LastError().toStdString();
    return cache;
  }

  QTemporaryDir dir_;
  QString folder_;
  int listBuilt_ = 0, loadingDone_ = 0;
  QList<int> loadedIndices_;
};

TEST_F(ThumbsLoaderTest, LoadsEveryPictureOfAFolderWithItsFacts) {
  Pic("b.jpg", 80, 60);
  Pic("a.jpg", 64, 48);
  Pic(".hidden.jpg", 40, 30);
  fixtures::WritePicture(folder_ + "/c.png", fixtures::GradientPicture(50, 20));
  fixtures::WriteBytes(folder_ + "/notes.txt", "text");
  ASSERT_TRUE(QDir().mkpath(folder_ + "/folder.jpg"));  // a folder is never a picture

  FakeGrid grid;
  DecodeProbe probe;
  RunToEnd(grid, probe);

  EXPECT_EQ(grid.Names(), QStringList({".hidden.jpg", "a.jpg", "b.jpg", "c.png"}));
  EXPECT_EQ(probe.Decodes(), 4);
  for (TThumbEx* item : grid.all) {
    SCOPED_TRACE(item->FileName.toStdString());
    EXPECT_TRUE(item->LoadDone);
    EXPECT_TRUE(item->Processed);
    EXPECT_FALSE(item->Queued);
    EXPECT_FALSE(item->Bitmap.isNull());
    EXPECT_EQ(item->Owner, &grid);  // the copy back never hands over the work item's owner
    EXPECT_EQ(item->FileSize, QFileInfo(item->FileName_Full).size());
    EXPECT_DOUBLE_EQ(item->FileDate, tw::FileDate(item->FileName_Full));  // dot-files too
    EXPECT_EQ(item->IDString, MakeIDString(item->FileName_Full, item->FileSize, item->FileDate));
    EXPECT_EQ(item->Captions.value(0), item->FileName);
  }
  EXPECT_EQ(grid.Find("b.jpg")->Picture_Width, 80);
  EXPECT_EQ(grid.Find("c.png")->Picture_Height, 20);
  EXPECT_EQ(grid.checked.size(), 4);  // new items are checked, as the template is
  EXPECT_EQ(grid.browsed, QStringList({folder_ + "/"}));
  EXPECT_EQ(listBuilt_, 1);
  EXPECT_EQ(loadedIndices_.size(), 4);
  EXPECT_EQ(loadingDone_, 1);
  EXPECT_EQ(grid.finished, 1);
  EXPECT_FALSE(grid.finishedWhileRunning);
  EXPECT_FALSE(grid.finishedAfterStop);
  EXPECT_TRUE(StepLockFree());
}

TEST_F(ThumbsLoaderTest, EmptyFolderEndsAtOnceAndReportsTheEnd) {
  FakeGrid grid;
  DecodeProbe probe;
  RunToEnd(grid, probe);
  EXPECT_TRUE(grid.all.isEmpty());
  EXPECT_EQ(grid.finished, 1);
  EXPECT_EQ(loadingDone_, 1);
  EXPECT_FALSE(grid.finishedWhileRunning);
}

TEST_F(ThumbsLoaderTest, AReloadOfALoadedFolderDecodesNothing) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Pic(n);
  FakeGrid grid;
  DecodeProbe first, second;
  RunToEnd(grid, first);
  ASSERT_EQ(first.Decodes(), 3);
  const QList<TThumbEx*> before = grid.all;

  grid.reloadAll = true;  // every browsed folder again
  RunToEnd(grid, second);
  EXPECT_EQ(second.Decodes(), 0);
  EXPECT_EQ(grid.all, before);  // the same items, untouched
  for (TThumbEx* item : grid.all) EXPECT_TRUE(item->Processed);
  EXPECT_EQ(grid.finished, 2);
}

TEST_F(ThumbsLoaderTest, ASecondLoadWithTheCacheReadsTheCache) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Pic(n, 120, 90);
  auto cache = OpenCache();
  {
    FakeGrid grid;
    grid.cache = cache.get();
    DecodeProbe probe;
    RunToEnd(grid, probe);
    EXPECT_EQ(probe.Decodes(), 3);
    EXPECT_EQ(cache->Database()->RecordCount(), 3);
  }
  FakeGrid grid;  // a new grid: its items start unloaded
  grid.cache = cache.get();
  DecodeProbe probe;
  RunToEnd(grid, probe);
  EXPECT_EQ(probe.Decodes(), 0);
  EXPECT_EQ(probe.InfoReads(), 0);
  ASSERT_EQ(grid.all.size(), 3);
  for (TThumbEx* item : grid.all) {
    EXPECT_TRUE(item->LoadDone);
    EXPECT_FALSE(item->Bitmap.isNull());
    EXPECT_EQ(item->Picture_Width, 120);
    EXPECT_EQ(item->Picture_Height, 90);
  }
}

void SetMTime(const QString& path, time_t seconds) {
  struct utimbuf times {seconds, seconds};
  ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST_F(ThumbsLoaderTest, ChangedFilesReloadNewOnesAreInsertedVanishedOnesGo) {
  const QString a = Pic("a.jpg", 64, 48);
  const QString b = Pic("b.jpg");
  const QString d = Pic("d.jpg");
  SetMTime(a, 1700000000);
  auto cache = OpenCache();
  FakeGrid grid;
  grid.cache = cache.get();
  DecodeProbe first;
  RunToEnd(grid, first);
  ASSERT_EQ(grid.Names(), QStringList({"a.jpg", "b.jpg", "d.jpg"}));
  TThumbEx* itemA = grid.Find("a.jpg");
  TThumbEx* itemD = grid.Find("d.jpg");
  const QString oldKeyA = itemA->IDString;
  const QString oldKeyB = grid.Find("b.jpg")->IDString;

  // a.jpg: another size but the same time stamp; b.jpg deleted; c.jpg new.
  Pic("a.jpg", 160, 120);
  SetMTime(a, 1700000000);
  ASSERT_TRUE(QFile::remove(b));
  Pic("c.jpg");

  // The grid's order differs from the scan's (name) order and is kept, so the place of the new
  // item shows: it goes where it stands among the accepted entries of the scan (a, c, d -> 1).
  std::reverse(grid.all.begin(), grid.all.end());  // d, b, a
  grid.sortOnBuild = false;
  DecodeProbe second;
  RunToEnd(grid, second);
  EXPECT_EQ(grid.Names(), QStringList({"d.jpg", "c.jpg", "a.jpg"}));
  EXPECT_EQ(grid.Find("b.jpg"), nullptr);
  EXPECT_EQ(grid.Find("a.jpg"), itemA);  // refreshed in place, not added twice
  EXPECT_EQ(grid.Find("d.jpg"), itemD);
  EXPECT_EQ(itemA->Picture_Width, 160);
  EXPECT_NE(itemA->IDString, oldKeyA);
  EXPECT_EQ(second.Order(), QStringList({"c.jpg", "a.jpg"}));  // the visible order
  EXPECT_EQ(cache->Database()->Lookup(oldKeyA, 100).Status, tw::kCacheNoRecord);
  EXPECT_EQ(cache->Database()->Lookup(oldKeyB, 100).Status, tw::kCacheNoRecord);
  EXPECT_EQ(cache->Database()->Lookup(itemA->IDString, 100).Status, tw::kCacheComplete);
  EXPECT_EQ(cache->Database()->RecordCount(), 3);  // a (new version), c, d
}

// A custom format's drawer makes the thumbnail; one it marks not Ok is not cached.
bool DrawRedPlaceholder(bool& ThumbOk, QImage& Bitmap, const QString&, int) {
  Bitmap.fill(QColor(200, 0, 0));
  ThumbOk = false;
  return true;
}

TEST_F(ThumbsLoaderTest, ACustomFormatIsDrawnByItsDrawerAndNotCachedWhenNotOk) {
  fixtures::WriteBytes(folder_ + "/plan.xyz", "not a picture");
  Pic("a.jpg");
  auto cache = OpenCache();
  FakeGrid grid;
  grid.cache = cache.get();
  grid.customExtension = ".xyz";
  grid.customDrawer = &DrawRedPlaceholder;
  DecodeProbe probe;
  RunToEnd(grid, probe);
  TThumbEx* plan = grid.Find("plan.xyz");
  ASSERT_NE(plan, nullptr);
  EXPECT_TRUE(plan->LoadDone);
  EXPECT_FALSE(plan->ThumbOk);
  ASSERT_FALSE(plan->Bitmap.isNull());
  const QImage& bitmap = plan->Bitmap;
  EXPECT_TRUE(fixtures::Near(bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2),
                             QColor(200, 0, 0)));
  EXPECT_EQ(cache->Database()->RecordCount(), 1);  // a.jpg only
}

TEST_F(ThumbsLoaderTest, AFileListAddsItsFilesAndTheirFoldersDeviceItemsStay) {
  const QString a = Pic("a.jpg");
  const QString other = dir_.filePath("other");
  ASSERT_TRUE(QDir().mkpath(other));
  const QString b = fixtures::WriteJpeg(other + "/b.jpg", fixtures::Sized(30, 20));
  fixtures::WriteBytes(folder_ + "/n.txt", "text");
  FakeGrid grid;
  TThumbEx* device = grid.NewListItem(-1);  // a picture on a camera: no file, never dropped
  device->SetFileName("/DCIM/100CAM/x.jpg");
  device->IsDeviceItem = true;
  device->LoadDone = true;
  DecodeProbe probe;
  auto loader = NewLoader(grid, probe);
  loader->Folder.clear();
  const QStringList files{a, b, folder_ + "/missing.jpg", folder_, folder_ + "/n.txt", a};
  loader->SetFileList(&files);
  loader->Resume();
  ASSERT_TRUE(loader->WaitFor(30000));

  EXPECT_EQ(grid.Names(), QStringList({"a.jpg", "b.jpg", "x.jpg"}));  // a listed twice: one item
  EXPECT_EQ(grid.browsed, QStringList({folder_ + "/", other + "/"}));
  EXPECT_EQ(probe.Decodes(), 2);
  EXPECT_EQ(grid.Find("b.jpg")->Picture_Width, 30);
  EXPECT_TRUE(device->Processed);
}

TEST_F(ThumbsLoaderTest, StopDuringALoadReturnsWithNothingRunning) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) Pic(n);
  FakeGrid grid;
  DecodeProbe probe;
  probe.HoldAt("b.jpg", /*OnStop=*/true);
  auto loader = NewLoader(grid, probe);
  loader->Resume();
  ASSERT_TRUE(probe.WaitHeld());
  EXPECT_TRUE(loader->Running);

  loader->Stop();
  EXPECT_TRUE(loader->Finished());
  EXPECT_FALSE(loader->IsRunning());
  EXPECT_FALSE(loader->Running);
  EXPECT_EQ(probe.Decodes(), 2);  // the load in hand finishes, no other starts
  EXPECT_TRUE(grid.Find("b.jpg")->LoadDone);
  EXPECT_FALSE(grid.Find("c.jpg")->LoadDone);
  EXPECT_EQ(grid.finished, 1);  // the end notifications were served during the wait
  EXPECT_TRUE(grid.finishedAfterStop);
  EXPECT_FALSE(grid.finishedWhileRunning);
  EXPECT_TRUE(StepLockFree());
  loader->Stop();  // a second stop of a finished loader returns at once
}

TEST_F(ThumbsLoaderTest, DestroyingTheLoaderDuringALoadNeitherHangsNorCallsTheGrid) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Pic(n);
  FakeGrid grid;
  DecodeProbe probe;
  probe.HoldAt("a.jpg", /*OnStop=*/true);
  auto loader = NewLoader(grid, probe);
  loader->Resume();
  ASSERT_TRUE(probe.WaitHeld());
  loader.reset();
  grid.loader = nullptr;
  EXPECT_EQ(grid.finished, 0);
  EXPECT_EQ(loadingDone_, 0);
  EXPECT_FALSE(grid.Find("a.jpg")->LoadDone);  // its copy back was cancelled
  EXPECT_TRUE(StepLockFree());
}

// Every item is deferred, so all of them wait in the queue; the grid then frees the item in
// hand and two queued ones. Whether or not the grid tells the loader, nothing freed is touched.
TEST_F(ThumbsLoaderTest, ItemsRemovedWhileQueuedOrLoadingAreLeftAlone) {
  for (int i = 0; i < 6; ++i) Pic(QStringLiteral("p%1.jpg").arg(i));
  for (const bool tell : {true, false}) {
    SCOPED_TRACE(tell ? "grid tells the loader" : "grid does not tell the loader");
    FakeGrid grid;
    grid.tellLoader = tell;
    grid.defer = [](TThumbEx*) { return true; };
    DecodeProbe probe;
    probe.HoldAt("p0.jpg");
    auto loader = NewLoader(grid, probe);
    loader->Resume();
    ASSERT_TRUE(probe.WaitHeld());
    for (const char* n : {"p0.jpg", "p2.jpg", "p4.jpg"}) grid.Remove(grid.Find(n));
    probe.Release();
    ASSERT_TRUE(loader->WaitFor(30000));
    EXPECT_EQ(grid.Names(), QStringList({"p1.jpg", "p3.jpg", "p5.jpg"}));
    for (TThumbEx* item : grid.all) {
      EXPECT_TRUE(item->LoadDone);
      EXPECT_FALSE(item->Queued);
      EXPECT_FALSE(item->Bitmap.isNull());
    }
    EXPECT_EQ(probe.Decodes(), 4);
    EXPECT_EQ(grid.deferAsked, 6);
    EXPECT_EQ(grid.finished, 1);
  }
}

TEST_F(ThumbsLoaderTest, ClicksMadeWhileAnItemLoadsSurviveTheCopyBack) {
  for (const char* n : {"a.jpg", "b.jpg"}) Pic(n);
  FakeGrid grid;
  DecodeProbe probe;
  probe.HoldAt("a.jpg");
  auto loader = NewLoader(grid, probe);
  loader->Resume();
  ASSERT_TRUE(probe.WaitHeld());
  TThumbEx* a = grid.Find("a.jpg");
  a->SetChecked(false);
  a->SetSelected(true);
  probe.Release();
  ASSERT_TRUE(loader->WaitFor(30000));

  EXPECT_TRUE(a->LoadDone);
  EXPECT_FALSE(a->Bitmap.isNull());
  EXPECT_FALSE(a->Checked);
  EXPECT_TRUE(a->Selected);
  EXPECT_FALSE(grid.checked.contains(a));  // the grid's lists agree with the flags
  EXPECT_TRUE(grid.selected.contains(a));
  EXPECT_TRUE(a->Visible);
  EXPECT_GE(grid.rotationCalls, 2);  // the mark read on loading goes through the setter
}

TEST_F(ThumbsLoaderTest, DeferredItemsLoadAfterTheOthers) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) Pic(n);
  FakeGrid grid;
  grid.switchInterval = 1000000;  // no switch to the queue before every item had its turn
  grid.defer = [](TThumbEx* item) {
    return item->FileName == "b.jpg" || item->FileName == "d.jpg";
  };
  DecodeProbe probe;
  RunToEnd(grid, probe);
  EXPECT_EQ(probe.Order(), QStringList({"a.jpg", "c.jpg", "e.jpg", "b.jpg", "d.jpg"}));
  EXPECT_EQ(grid.deferAsked, 5);  // asked once per item
  for (TThumbEx* item : grid.all) {
    EXPECT_TRUE(item->LoadDone);
    EXPECT_FALSE(item->Queued);
  }
}

TEST_F(ThumbsLoaderTest, ItemsOnScreenLoadFirstHiddenOnesStillLoad) {
  for (int i = 0; i < 8; ++i) Pic(QStringLiteral("p%1.jpg").arg(i));
  fixtures::WritePicture(folder_ + "/q.png", fixtures::GradientPicture(20, 20));
  FakeGrid grid;
  grid.hide = [](TThumbEx* item) { return item->Extension == ".png"; };  // listed, not shown
  grid.firstShown = 5;
  grid.shownCount = 2;
  DecodeProbe probe;
  RunToEnd(grid, probe);
  const QStringList order = probe.Order();
  ASSERT_EQ(order.size(), 9);
  EXPECT_EQ(order.mid(0, 2), QStringList({"p5.jpg", "p6.jpg"}));
  EXPECT_EQ(QSet<QString>(order.begin(), order.end()).size(), 9);  // each once
  EXPECT_TRUE(grid.Find("q.png")->LoadDone);
  EXPECT_FALSE(grid.Find("q.png")->Visible);
}

TEST_F(ThumbsLoaderTest, AFailedLoadEndsDoneAndIsNotRetried) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Pic(n);
  FakeGrid grid;
  DecodeProbe probe;
  probe.ThrowFor("b.jpg");
  RunToEnd(grid, probe);
  EXPECT_EQ(probe.Decodes(), 3);
  for (TThumbEx* item : grid.all) EXPECT_TRUE(item->LoadDone);
  EXPECT_EQ(grid.finished, 1);
}

// A sort asked for during a load: the run ends after the item in hand, and the grid, in
// LoaderFinished, starts a new run, which replaces the loader from inside its own call; the old
// one is freed once its thread has ended, and the new run loads the rest.
TEST_F(ThumbsLoaderTest, AResortEndsTheRunAndTheNextRunLoadsTheRest) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) Pic(n);
  FakeGrid grid;
  grid.browsed = {folder_ + "/"};
  grid.reloadAll = true;
  TThumbsLoaderControl control(grid);
  DecodeProbe first, second;
  first.HoldAt("b.jpg");
  int runs = 0;
  control.OnNewLoader = [&](TThumbsLoader& loader) {
    (runs++ == 0 ? first : second).Install(loader);
    grid.loader = &loader;
  };
  grid.onFinished = [&](TThumbsLoader& finished) {
    if (finished.ResortRequested && !finished.StopRequested()) control.Start();
  };
  control.Start();
  QPointer<TThumbsLoader> old = control.Current();
  ASSERT_TRUE(first.WaitHeld());
  EXPECT_TRUE(control.RequestResort());
  first.Release();
  ASSERT_TRUE(Invoker().WaitServingUntil(
      [&] {
        QCoreApplication::processEvents();  // the old loader is freed by the event loop
        return grid.finished == 2 && old.isNull();
      },
      30000));
  control.Stop();
  EXPECT_FALSE(control.IsRunning());
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(first.Decodes(), 2);
  EXPECT_EQ(second.Order(), QStringList({"c.jpg", "d.jpg", "e.jpg"}));
  for (TThumbEx* item : grid.all) EXPECT_TRUE(item->LoadDone);
}

// Stopping while a re-sort is pending: the run's LoaderFinished sees the stop and starts
// nothing, so the stop returns with nothing loading.
TEST_F(ThumbsLoaderTest, AStopWinsOverAPendingResort) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Pic(n);
  FakeGrid grid;
  grid.browsed = {folder_ + "/"};
  grid.reloadAll = true;
  TThumbsLoaderControl control(grid);
  DecodeProbe probe;
  probe.HoldAt("a.jpg", /*OnStop=*/true);
  int runs = 0;
  control.OnNewLoader = [&](TThumbsLoader& loader) {
    ++runs;
    probe.Install(loader);
  };
  grid.onFinished = [&](TThumbsLoader& finished) {
    if (finished.ResortRequested && !finished.StopRequested()) control.Start();
  };
  control.Start();
  ASSERT_TRUE(probe.WaitHeld());
  ASSERT_TRUE(control.RequestResort());
  control.Stop();
  EXPECT_FALSE(control.IsRunning());
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(grid.finished, 1);
  EXPECT_TRUE(grid.finishedAfterStop);
  EXPECT_FALSE(control.RequestResort());  // nothing loads any more
}

// ---- Loads made ahead by the worker pool

// A seam for the loads made ahead: counts them, and can hold the one of a given file until
// released. It lives in a shared pointer because a worker may still be inside it when the loader
// is gone (a stop does not wait for the workers).
struct AheadProbe {
  std::mutex mutex;
  std::condition_variable changed;
  QString holdName;
  bool held = false, released = false, left = false, waitedForAhead = false;
  QStringList made;

  static void Install(TThumbsLoader& Loader, const std::shared_ptr<AheadProbe>& probe) {
    Loader.DecodeAhead = [probe](TThumbEx& Item, TLG_Browser_DrawThumbnailFunc Drawer) {
      {
        std::unique_lock lock(probe->mutex);
        probe->made << Item.FileName;
        probe->changed.notify_all();
        if (probe->holdName == Item.FileName) {
          probe->held = true;
          probe->changed.notify_all();
          probe->changed.wait(lock, [&] { return probe->released; });
        }
      }
      Item.LoadFromFileWithDrawer(Item.FileName_Full, Drawer);
      std::lock_guard lock(probe->mutex);
      if (probe->holdName == Item.FileName) {
        probe->left = true;
        probe->changed.notify_all();
      }
    };
  }
  // Holds Loader's own loads until a worker has begun a load ahead (at most 20 s, once): the
  // loader may otherwise take every item before a worker of a busy machine starts one, and no
  // load made ahead would be met. The loader waits for a load a worker has begun at that item's
  // turn, so one at least is taken.
  static void HoldOwnLoadsUntilOneIsMadeAhead(TThumbsLoader& Loader,
                                              const std::shared_ptr<AheadProbe>& probe) {
    Loader.DecodeFile = [probe, own = Loader.DecodeFile](TThumbEx& Item,
                                                         TLG_Browser_DrawThumbnailFunc Drawer) {
      {
        std::unique_lock lock(probe->mutex);
        if (!probe->waitedForAhead)
          probe->changed.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return !probe->made.isEmpty(); });
        probe->waitedForAhead = true;
      }
      own(Item, Drawer);
    };
  }
  bool WaitHeld() {
    return Invoker().WaitServingUntil(
        [&] {
          std::lock_guard lock(mutex);
          return held;
        },
        20000);
  }
  void Release() {
    std::lock_guard lock(mutex);
    released = true;
    changed.notify_all();
  }
  bool WaitLeft() {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(20), [&] { return left; });
  }
  QStringList Made() {
    std::lock_guard lock(mutex);
    return made;
  }
};

// A stop while the loader waits for a load a worker is still making returns at once: the
// worker's load is not waited for, the item stays unloaded, and the worker's late result is
// dropped without touching the loader, its grid or the item.
TEST_F(ThumbsLoaderTest, AStopReturnsWhileALoadMadeAheadIsStillRunning) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"}) Pic(n);
  auto ahead = std::make_shared<AheadProbe>();
  ahead->holdName = "b.jpg";
  {
    FakeGrid grid;
    DecodeProbe probe;
    probe.HoldAt("a.jpg");  // a's turn waits until a worker is on b
    auto loader = NewLoader(grid, probe);
    AheadProbe::Install(*loader, ahead);
    int turns = 0;
    loader->OnBeforeItem = [&](TThumbsLoader*) { ++turns; };
    loader->Resume();
    ASSERT_TRUE(probe.WaitHeld());
    ASSERT_TRUE(ahead->WaitHeld());
    probe.Release();
    // Let the loader reach b's turn, where it waits for the worker that holds b.
    ASSERT_TRUE(Invoker().WaitServingUntil([&] { return turns == 2; }, 20000));
    ASSERT_TRUE(grid.Find("a.jpg")->LoadDone);

    loader->Stop();
    {
      std::lock_guard lock(ahead->mutex);
      EXPECT_FALSE(ahead->released);  // the stop did not wait for the held load
    }
    EXPECT_TRUE(loader->Finished());
    EXPECT_FALSE(loader->Running);
    EXPECT_EQ(grid.finished, 1);
    EXPECT_TRUE(grid.finishedAfterStop);
    EXPECT_FALSE(grid.Find("b.jpg")->LoadDone);  // its load was in a worker's hands
    EXPECT_FALSE(grid.Find("b.jpg")->Processed);
    EXPECT_EQ(probe.Order(), QStringList({"a.jpg"}));
    EXPECT_TRUE(StepLockFree());
    loader.reset();
    grid.loader = nullptr;
  }
  // The grid and the loader are gone; the worker ends its load and drops it.
  ahead->Release();
  EXPECT_TRUE(ahead->WaitLeft());
}

// A JPEG stored sideways (640 x 480, tagged 6 or 8) with an upright 120 x 160 EXIF thumbnail
// gets a turn mark from the load of its file; read from the cache on a later browse, it gets
// the same mark (by the loader alone and with loads made ahead). A record of a release that kept
// no mark is not served unmarked: such a picture is loaded from its file again and its record
// rewritten with the mark, while a picture that cannot be marked keeps its cached thumbnail.
TEST_F(ThumbsLoaderTest, AThumbnailFromTheCacheGetsTheMarkOfItsFilesLoad) {
  struct Picture {
    const char* name;
    int orientation;
    QSize thumb;
    std::uint8_t mark;
  } const pictures[] = {
      {"r6.jpg", 6, {120, 160}, rotClockwise},
      {"r8.jpg", 8, {120, 160}, rotCounterClockwise},
      {"up.jpg", 1, {160, 120}, rotNone},
  };
  for (const Picture& p : pictures) {
    fixtures::JpegRecipe r = fixtures::Sized(640, 480);
    r.thumbnail = fixtures::QuadrantPicture(p.thumb.width(), p.thumb.height());
    r.orientation = p.orientation;
    fixtures::WriteJpeg(folder_ + "/" + p.name, r);
  }
  for (const bool aheadOn : {false, true}) {
    SCOPED_TRACE(aheadOn ? "loads made ahead" : "the loader alone");
    QTemporaryDir cacheDir;
    const auto openCache = [&] { return OpenCache(cacheDir.path()); };
    std::unique_ptr<LumigridCache> cache = openCache();
    // One browse in a new grid; the pictures loaded from their files.
    const auto browse = [&](const char* what) {
      SCOPED_TRACE(what);
      return BrowseThrough(cache.get(), aheadOn, sfCaptions | sfCheckBox | sfRotateButtons,
                           [&](const FakeGrid& grid) {
                             for (const Picture& p : pictures) {
                               const TThumbEx* item = grid.Find(p.name);
                               EXPECT_TRUE(item && item->LoadDone && item->Rotation == p.mark)
                                   << p.name;
                             }
                           });
    };
    EXPECT_EQ(browse("first browse"), QStringList({"r6.jpg", "r8.jpg", "up.jpg"}));
    EXPECT_EQ(browse("from the cache"), QStringList());

    // The cache as a release that kept no marks left it.
    const QString file = cache->Database()->FilePath();
    cache.reset();
    tw::SqliteDb::Open(file, tw::SqliteDb::OpenMode::ReadWrite)
        .Exec("ALTER TABLE LGthumbs2 DROP COLUMN PendingOrientation");
    cache = openCache();
    EXPECT_EQ(cache->Database()->RecordCount(), 3);
    // The field was added in place, once: the cache is current from now on.
    EXPECT_EQ(cache->CheckCache(), tw::ThumbCacheDb::kCheckCurrent);
    EXPECT_EQ(browse("records without marks"), QStringList({"r6.jpg", "r8.jpg"}));
    EXPECT_EQ(browse("rewritten with their marks"), QStringList());
    tw::ThumbCacheDb& db = *cache->Database();
    for (const Picture& p : pictures) {
      const QString path = folder_ + "/" + p.name;
      const QString key = MakeIDString(path, QFileInfo(path).size(), tw::FileDate(path));
      const auto record = db.ReadRecord(db.Lookup(key, 100).Rec);
      ASSERT_TRUE(record) << p.name;
      EXPECT_EQ(record->PendingOrientation, std::optional<int>(p.mark == rotNone ? 0 : p.orientation))
          << p.name;
    }
  }
}

// ---- A cached turn mark against the file it came from

// A picture whose cache record the next browse meets after its file was re-tagged in place, or
// after the record's PendingOrientation was given a value: what that browse must give.
struct CachedMarkCase {
  const char* name;
  int orientation;         // the file's tag when first browsed; 0: no EXIF at all
  QSize thumb;             // its EXIF thumbnail (640 x 480 picture; portrait: stored upright)
  int retag;               // 0, or the tag written into the file in place afterwards
  const char* recorded;    // nullptr, or the SQL value put into the record's PendingOrientation
  std::uint8_t mark;       // the rotation mark the next browse gives
  int stored;              // the record's PendingOrientation after that browse
  bool reloaded;           // that browse loads the file again
};

const QSize kUprightThumb(120, 160), kStoredThumb(160, 120);
const CachedMarkCase kCachedMarkCases[] = {
    // Records that stand for their files are served, marked ones after a look at the tag only.
    {"kept6.jpg", 6, kUprightThumb, 0, nullptr, rotClockwise, 6, false},
    {"kept8.jpg", 8, kUprightThumb, 0, nullptr, rotCounterClockwise, 8, false},
    {"kept1.jpg", 1, kStoredThumb, 0, nullptr, rotNone, 0, false},
    // A file re-tagged in place with its name, size and date kept (exiftool -P).
    {"retag1.jpg", 6, kUprightThumb, 1, nullptr, rotNone, 0, true},
    {"retag8.jpg", 6, kUprightThumb, 8, nullptr, rotCounterClockwise, 8, true},
    // A mark its file never asked for.
    {"plain6.jpg", 1, kStoredThumb, 0, "6", rotNone, 0, true},
    {"bare6.jpg", 0, QSize(), 0, "6", rotNone, 0, true},
    // Values no load leaves.
    {"v9.jpg", 6, kUprightThumb, 0, "9", rotClockwise, 6, true},
    {"vminus1.jpg", 6, kUprightThumb, 0, "-1", rotClockwise, 6, true},
    {"v2pow40.jpg", 6, kUprightThumb, 0, "1099511627776", rotClockwise, 6, true},
    {"vtext.jpg", 6, kUprightThumb, 0, "'turn'", rotClockwise, 6, true},
    {"vblob.jpg", 6, kUprightThumb, 0, "X'06'", rotClockwise, 6, true},
    {"plainminus1.jpg", 1, kStoredThumb, 0, "-1", rotNone, 0, true},
    {"plain1.jpg", 1, kStoredThumb, 0, "1", rotNone, 0, true},  // the file's tag, but no mark
};

// The mark a first load of the case's file gives.
std::uint8_t FirstMark(const CachedMarkCase& c) {
  if (c.thumb != kUprightThumb) return rotNone;
  return c.orientation == 6 ? rotClockwise : c.orientation == 8 ? rotCounterClockwise : rotNone;
}

void WriteMarkPictures(const QString& folder) {
  for (const CachedMarkCase& c : kCachedMarkCases) {
    fixtures::JpegRecipe r = fixtures::Sized(640, 480);
    if (c.orientation > 0) {
      r.thumbnail = fixtures::QuadrantPicture(c.thumb.width(), c.thumb.height());
      r.orientation = c.orientation;
    }
    fixtures::WriteJpeg(folder + "/" + c.name, r);
  }
}

QString CacheKeyOf(const QString& path) {
  return MakeIDString(path, QFileInfo(path).size(), tw::FileDate(path));
}

// The file re-tagged the way a tag editor that keeps size and date does it: the same inode gets
// the bytes of the file with the new tag (of the same size), and its times back.
void RetagInPlace(const QString& path, int orientation) {
  QTemporaryDir scratch;
  const QString copy = scratch.filePath("retagged.jpg");
  ASSERT_TRUE(QFile::copy(path, copy));
  tw::ExifEdit edit;
  edit.orientation = orientation;
  tw::WriteExif(copy, edit);
  const QByteArray bytes = fixtures::ReadBytes(copy);
  const QString keyBefore = CacheKeyOf(path);
  ASSERT_EQ(bytes.size(), QFileInfo(path).size());
  testfiles::ChangeBehindOurBack(path, testfiles::Change::RewriteInPlaceKeepingTime, bytes);
  ASSERT_EQ(tw::ReadImageInfo(path).orientation, orientation);
  ASSERT_EQ(CacheKeyOf(path), keyBefore);  // the cache finds the record it made before
}

// Re-tags the files and writes the values into their records, in the closed cache file.
void ChangeMarkCases(const QString& folder, const QString& cacheFile) {
  for (const CachedMarkCase& c : kCachedMarkCases) {
    if (c.retag) RetagInPlace(folder + "/" + c.name, c.retag);
  }
  tw::SqliteDb raw = tw::SqliteDb::Open(cacheFile, tw::SqliteDb::OpenMode::ReadWrite);
  for (const CachedMarkCase& c : kCachedMarkCases) {
    if (!c.recorded) continue;
    tw::SqliteStatement st = raw.Prepare(
        QStringLiteral("UPDATE LGthumbs2 SET PendingOrientation = %1 WHERE IDString = ?1")
            .arg(QLatin1String(c.recorded)));
    st.Bind(1, CacheKeyOf(folder + "/" + c.name));
    st.Run();
    ASSERT_EQ(raw.Changes(), 1) << c.name;
  }
}

// A cache record stands for a load of its file only with the turn mark that load would give
// now. A file re-tagged in place (its name, size and date kept, so its record is found) is
// loaded again; so is a file whose record holds a mark the file never asked for, or a value no
// load leaves (9, -1, 2^40, a text, a blob); each record is rewritten with the file's own. A
// record whose mark still stands is served as before, by the loader alone and with loads made
// ahead, and so is every rewritten record on the browse after.
TEST_F(ThumbsLoaderTest, ACachedMarkIsServedOnlyWhereTheFileStillAsksForIt) {
  for (const bool aheadOn : {false, true}) {
    SCOPED_TRACE(aheadOn ? "loads made ahead" : "the loader alone");
    WriteMarkPictures(folder_);
    QTemporaryDir cacheDir;
    std::unique_ptr<LumigridCache> cache = OpenCache(cacheDir.path());
    // One browse in a new grid; the names of the files loaded, and the marks given.
    const auto browse = [&](const char* what, bool changed) {
      SCOPED_TRACE(what);
      const auto marks = [&](const FakeGrid& grid) {
        for (const CachedMarkCase& c : kCachedMarkCases) {
          const TThumbEx* item = grid.Find(c.name);
          EXPECT_TRUE(item && item->LoadDone) << c.name;
          if (item) {
            EXPECT_EQ(item->Rotation, changed ? c.mark : FirstMark(c)) << c.name;
          }
        }
      };
      return BrowseThrough(cache.get(), aheadOn, sfCaptions | sfCheckBox | sfRotateButtons, marks);
    };
    QStringList all, reloaded;
    for (const CachedMarkCase& c : kCachedMarkCases) {
      all << c.name;
      if (c.reloaded) reloaded << c.name;
    }
    all.sort();
    reloaded.sort();
    EXPECT_EQ(browse("first browse", false), all);
    EXPECT_EQ(browse("from the cache", false), QStringList());

    const QString file = cache->Database()->FilePath();
    cache.reset();
    ChangeMarkCases(folder_, file);
    cache = OpenCache(cacheDir.path());
    EXPECT_EQ(browse("after the changes", true), reloaded);
    tw::ThumbCacheDb& db = *cache->Database();
    for (const CachedMarkCase& c : kCachedMarkCases) {
      const auto record = db.ReadRecord(db.Lookup(CacheKeyOf(folder_ + "/" + c.name), 100).Rec);
      ASSERT_TRUE(record) << c.name;
      EXPECT_EQ(record->PendingOrientation, std::optional<int>(c.stored)) << c.name;
    }
    EXPECT_EQ(browse("the rewritten records", true), QStringList());
  }
}

// The same judgement in the load made ahead, met for certain: each item's load is made by a
// worker of a pool of its own, and taken once that worker has gone on to a later job. A record
// whose mark does not stand for the file is not served; the worker loads the file instead, and
// the item's turn rewrites the record (as status 1).
TEST_F(ThumbsLoaderTest, ALoadMadeAheadServesACachedMarkOnlyWhereTheFileStillAsksForIt) {
  WriteMarkPictures(folder_);
  std::unique_ptr<LumigridCache> cache = OpenCache();
  BrowseThrough(cache.get(), /*aheadOn=*/false, sfCaptions | sfCheckBox | sfRotateButtons,
                [](const FakeGrid&) {});
  const QString file = cache->Database()->FilePath();
  cache.reset();
  ChangeMarkCases(folder_, file);
  cache = OpenCache();

  TLoadAheadPool pool(1);
  std::vector<std::unique_ptr<LumigridCacheSession>> sessions;
  sessions.push_back(cache->NewLoaderSession());
  TLoadAhead ahead(nullptr, std::move(sessions), &pool);
  for (const CachedMarkCase& c : kCachedMarkCases) {
    SCOPED_TRACE(c.name);
    const QString path = folder_ + "/" + c.name;
    auto copy = std::make_unique<TThumbEx>();  // the item as the folder scan made it
    copy->ShowFlags = sfCaptions | sfCheckBox | sfRotateButtons;
    copy->SetFileName(path);
    copy->FileDate = tw::FileDate(path);
    copy->FileSize = QFileInfo(path).size();
    copy->IDString = CacheKeyOf(path);
    ahead.Submit(&c, std::move(copy), /*UseCache=*/true);
    std::promise<void> passed;
    pool.Post([&passed] { passed.set_value(); });
    ASSERT_EQ(passed.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready);
    std::unique_ptr<TAheadResult> result;
    ASSERT_EQ(ahead.Take(&c, result), TLoadAhead::TakeStatus::Ready);
    ASSERT_TRUE(result && result->Item);
    EXPECT_TRUE(result->ThroughCache);
    if (c.reloaded) {
      EXPECT_EQ(result->From, TAheadResult::Kind::Decoded);
      EXPECT_EQ(result->Status, tw::kCacheThumbTooSmall);  // the turn rewrites the record
    } else {
      EXPECT_EQ(result->From, TAheadResult::Kind::FromCache);
    }
    EXPECT_EQ(result->Item->Rotation, c.mark);
    EXPECT_EQ(result->Item->PendingOrientation, c.stored);
  }
}

// A 32-bit BMP with 10-bit bit fields, which an earlier release read as 0: its thumbnail in that
// release's cache is black (a record of revision 1, found by the file's name, size and date).
// Opening the cache drops it, so the picture is decoded again and shown in its own colours, and
// its record is rewritten; the JPEG's record beside it is served as it stands. By the loader
// alone and with loads made ahead.
TEST_F(ThumbsLoaderTest, ABmpThumbnailAnEarlierReleaseCachedBlackIsShownInItsColours) {
  fixtures::BmpRecipe r;
  r.width = 64;
  r.height = 48;
  r.bits = 32;
  r.compression = 3;
  r.masks = {0x3FF00000, 0x000FFC00, 0x000003FF, 0};
  r.value = [](int, int) { return 1023u << 20 | 512u << 10 | 1u; };  // (1023, 512, 1) of 1023
  const QColor colours(255, 128, 0);
  const QString bmp = folder_ + "/ten.bmp";
  fixtures::WriteBytes(bmp, fixtures::BmpBytes(r));
  Pic("photo.jpg", 120, 90);
  for (const bool aheadOn : {false, true}) {
    SCOPED_TRACE(aheadOn ? "loads made ahead" : "the loader alone");
    QTemporaryDir cacheDir;
    std::unique_ptr<LumigridCache> cache = OpenCache(cacheDir.path());
    // One browse in a new grid: the names of the files loaded, and the BMP's colours as shown.
    const auto browse = [&](const char* what) {
      SCOPED_TRACE(what);
      const auto shownInItsColours = [&](const FakeGrid& grid) {
        const TThumbEx* item = grid.Find("ten.bmp");
        EXPECT_TRUE(item && item->LoadDone && item->ThumbOk);
        const QImage shown = item ? QImage(item->Bitmap) : QImage();
        ASSERT_FALSE(shown.isNull());
        const QColor c = shown.pixelColor(shown.width() / 2, shown.height() / 2);
        EXPECT_NEAR(c.red(), colours.red(), 4);
        EXPECT_NEAR(c.green(), colours.green(), 4);
        EXPECT_NEAR(c.blue(), colours.blue(), 4);
      };
      return BrowseThrough(cache.get(), aheadOn, sfCaptions | sfCheckBox, shownInItsColours);
    };
    EXPECT_EQ(browse("first browse"), QStringList({"photo.jpg", "ten.bmp"}));

    // The cache as the earlier release left it: the same record, its thumbnail black.
    const QString file = cache->Database()->FilePath();
    cache.reset();
    {
      tw::SqliteDb raw = tw::SqliteDb::Open(file, tw::SqliteDb::OpenMode::ReadWrite);
      tw::SqliteStatement read = raw.Prepare("SELECT Thumb FROM LGthumbs2 WHERE IDString = ?1");
      read.Bind(1, CacheKeyOf(bmp));
      ASSERT_TRUE(read.Step());
      QImage black(DecodeCacheThumb(read.Blob(0)).size(), QImage::Format_RGB32);
      read.Reset();
      ASSERT_FALSE(black.isNull());
      black.fill(Qt::black);
      tw::SqliteStatement write =
          raw.Prepare("UPDATE LGthumbs2 SET Thumb = ?2 WHERE IDString = ?1");
      write.Bind(1, CacheKeyOf(bmp)).BindBlob(2, EncodeCacheThumb(black));
      write.Run();
      ASSERT_EQ(raw.Changes(), 1);
      raw.Exec("PRAGMA user_version=1");
    }
    cache = OpenCache(cacheDir.path());
    EXPECT_EQ(browse("the earlier release's cache"), QStringList({"ten.bmp"}));
    EXPECT_EQ(browse("the rewritten record"), QStringList());
  }
}

// The loads made ahead give the same items, in the same order of events, and the same cache
// records as loads made at each item's turn; only their time changes. The pictures cover the
// EXIF-thumbnail paths (used as it is, turned, refused for its aspect) and a plain decode. The
// loader's own first load waits until a worker has begun one ahead, so that the pool is met on
// a machine of any load.
TEST_F(ThumbsLoaderTest, LoadsMadeAheadGiveTheSameItemsAndCacheRecords) {
  const auto thumbJpeg = [&](const QString& name, int w, int h, int tw_, int th, int o) {
    fixtures::JpegRecipe r = fixtures::Sized(w, h);
    r.thumbnail = fixtures::QuadrantPicture(tw_, th);
    r.orientation = o;
    r.dateTimeOriginal = "2024:05:06 08:00:00";
    r.xpTitle = name;
    fixtures::WriteJpeg(folder_ + "/" + name, r);
  };
  thumbJpeg("e1.jpg", 400, 300, 160, 120, 1);  // thumbnail used
  thumbJpeg("e2.jpg", 300, 200, 160, 120, 1);  // aspect differs: decoded
  thumbJpeg("e6.jpg", 400, 300, 120, 160, 6);  // upright thumbnail turned back, mark 0
  for (int i = 0; i < 12; ++i) Pic(QStringLiteral("p%1.jpg").arg(i, 2, 10, QChar('0')), 90, 60);

  struct Outcome {
    QStringList order;
    QList<int> loaded;
    QStringList items;
    QList<QImage> bitmaps;
    QStringList records;
    int aheadMade = 0;
  };
  const auto run = [&](bool aheadOn, bool withCache) {
    Outcome out;
    QTemporaryDir cacheDir;
    std::unique_ptr<LumigridCache> cache;
    if (withCache) {
      cache = std::make_unique<LumigridCache>();
      cache->SetLoading(true);
      cache->SetDBLocation(cacheDir.path());
      cache->SetDBTableName("LGthumbs2");
      cache->SetDBActive(true);
      cache->Loaded();
    }
    for (int pass = 0; pass < (withCache ? 2 : 1); ++pass) {  // cold, then from the cache
      FakeGrid grid;
      grid.Template.ShowFlags = sfCaptions | sfCheckBox | sfRotateButtons;
      grid.cache = cache.get();
      grid.shownCount = 4;
      DecodeProbe probe;
      auto ahead = std::make_shared<AheadProbe>();
      loadedIndices_.clear();
      auto loader = NewLoader(grid, probe);
      loader->LoadAheadEnabled = aheadOn;
      AheadProbe::Install(*loader, ahead);
      if (aheadOn) AheadProbe::HoldOwnLoadsUntilOneIsMadeAhead(*loader, ahead);
      loader->Resume();
      EXPECT_TRUE(loader->WaitFor(30000));
      grid.loader = nullptr;
      out.order << probe.Order();
      out.loaded << loadedIndices_;
      out.aheadMade += int(ahead->Made().size());
      for (TThumbEx* item : grid.all) {
        out.items << QStringLiteral("%1 %2x%3 buf %4x%5 rot %6 exif %7 %8 ok %9 done %10")
                         .arg(item->FileName)
                         .arg(item->Picture_Width)
                         .arg(item->Picture_Height)
                         .arg(item->BufferWidth)
                         .arg(item->BufferHeight)
                         .arg(item->Rotation)
                         .arg(item->ExifFileDate)
                         .arg(item->ExifXPTitle)
                         .arg(item->ThumbOk)
                         .arg(item->LoadDone) +
                     " " + item->Captions.join('|');
        out.bitmaps << QImage(item->Bitmap);
      }
    }
    if (cache) {
      tw::ThumbCacheDb* db = cache->Database();
      out.records << QString::number(db->RecordCount());
      for (const QString& name : QDir(folder_).entryList({"*.jpg"})) {
        const QString path = folder_ + "/" + name;
        const QString key =
            MakeIDString(path, QFileInfo(path).size(), tw::FileDate(path));
        const tw::CacheLookup found = db->Lookup(key, 100);
        const auto record = db->ReadRecord(found.Rec);
        // The record's facts and its thumbnail's bytes.
        out.records << (record ? QStringLiteral("%1 %2 %3x%4 %5 %6 %7")
                                     .arg(name)
                                     .arg(found.Status)
                                     .arg(record->Picture_Width)
                                     .arg(record->Picture_Height)
                                     .arg(record->ExifFileDate)
                                     .arg(record->ThumbSize)
                                     .arg(QString::fromLatin1(record->Thumb.toBase64()))
                               : name + QStringLiteral(" none"));
      }
    }
    return out;
  };
  for (const bool withCache : {false, true}) {
    SCOPED_TRACE(withCache ? "through the cache" : "without the cache");
    const Outcome alone = run(false, withCache);
    const Outcome ahead = run(true, withCache);
    EXPECT_EQ(alone.aheadMade, 0);
    EXPECT_GT(ahead.aheadMade, 0);  // the pool was used
    EXPECT_EQ(ahead.order, alone.order);
    EXPECT_EQ(ahead.loaded, alone.loaded);
    EXPECT_EQ(ahead.items, alone.items);
    EXPECT_EQ(ahead.records, alone.records);
    ASSERT_EQ(ahead.bitmaps.size(), alone.bitmaps.size());
    for (int i = 0; i < alone.bitmaps.size(); ++i) {
      EXPECT_TRUE(ahead.bitmaps[i] == alone.bitmaps[i]) << alone.items.value(i).toStdString();
    }
  }
}

// A loaded item keeps the cache's JPEG as its compact form: off screen it holds those bytes
// only, and shows again what the cache would give a later load.
TEST_F(ThumbsLoaderTest, LoadedItemsKeepTheCachesJpegAsTheirCompactForm) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Pic(n, 120, 90);
  auto cache = OpenCache();
  FakeGrid grid;
  grid.cache = cache.get();
  DecodeProbe probe;
  RunToEnd(grid, probe);
  ASSERT_EQ(grid.all.size(), 3);
  for (TThumbEx* item : grid.all) {
    SCOPED_TRACE(item->FileName.toStdString());
    const tw::CacheLookup found = cache->Database()->Lookup(item->IDString, item->Buffer_ThumbSize);
    const auto record = cache->Database()->ReadRecord(found.Rec);
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(item->Bitmap.Compressed(), record->Thumb);
    item->DropDecoded();
    EXPECT_FALSE(item->Bitmap.IsDecoded());
    EXPECT_EQ(item->Bitmap.size(), QSize(item->BufferWidth, item->BufferHeight));
    EXPECT_TRUE(item->Bitmap.Image() == DecodeCacheThumbForItem(record->Thumb));
  }
}

// An EXIF thumbnail that is kept as it is (its size fits the buffer, no turn) is stored in the
// cache with its own bytes, not encoded again, and those bytes are the item's compact form: the
// next load from the cache shows the very same pixels. A thumbnail that is scaled or turned is
// encoded as before.
TEST_F(ThumbsLoaderTest, AnExifThumbnailKeptAsItIsIsStoredWithItsOwnBytes) {
  struct Case {
    const char* name;
    QSize picture, thumb;
    int orientation;
    bool asStored;
  } const cases[] = {
      {"fits.jpg", {400, 300}, {96, 72}, 1, true},
      {"fits_no_tag.jpg", {400, 300}, {100, 75}, 0, true},
      {"scaled.jpg", {400, 300}, {160, 120}, 1, false},
      {"turned.jpg", {400, 300}, {72, 96}, 6, false},
  };
  for (const Case& c : cases) {
    fixtures::JpegRecipe r = fixtures::Sized(c.picture.width(), c.picture.height());
    r.thumbnail = fixtures::GradientPicture(c.thumb.width(), c.thumb.height());
    r.orientation = c.orientation;
    fixtures::WriteJpeg(folder_ + "/" + c.name, r);
  }
  auto cache = OpenCache();
  std::map<QString, QImage> cold;
  for (const bool warm : {false, true}) {
    FakeGrid grid;
    grid.Template.ShowFlags = sfCaptions | sfCheckBox | sfRotateButtons;
    grid.cache = cache.get();
    DecodeProbe probe;
    RunToEnd(grid, probe);
    EXPECT_EQ(probe.Decodes(), warm ? 0 : 4);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (warm ? " warm" : " cold"));
      TThumbEx* item = grid.Find(c.name);
      ASSERT_NE(item, nullptr);
      const tw::CacheLookup found =
          cache->Database()->Lookup(item->IDString, item->Buffer_ThumbSize);
      const auto record = cache->Database()->ReadRecord(found.Rec);
      ASSERT_TRUE(record.has_value());
      EXPECT_EQ(item->Bitmap.Compressed(), record->Thumb);
      const QByteArray exifBytes = tw::ReadImageInfo(item->FileName_Full).exifThumbnailJpeg;
      ASSERT_FALSE(exifBytes.isEmpty());
      if (c.asStored) {
        EXPECT_EQ(record->Thumb, exifBytes);
        EXPECT_EQ(item->Bitmap.size(), c.thumb);
      } else {
        EXPECT_NE(record->Thumb, exifBytes);
      }
      const QImage shown = item->Bitmap.Image();
      if (!warm) {
        cold[c.name] = shown.copy();
        if (!c.asStored) {
          EXPECT_EQ(record->Thumb, EncodeCacheThumb(shown));  // as before
        }
      } else if (c.asStored) {
        EXPECT_TRUE(shown == cold[c.name]);  // the cold load showed exactly these pixels
      } else {
        EXPECT_TRUE(shown == DecodeCacheThumbForItem(record->Thumb));
      }
    }
  }
}

// A grid freed from inside one of the loader's calls detaches itself (Browser := null) and asks
// the loader to end: the item in hand is not copied back and no handler reaches the grid again.
TEST_F(ThumbsLoaderTest, AGridDetachedInsideAnItemsTurnIsNeverCalledAgain) {
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg"}) Pic(n);
  FakeGrid grid;
  DecodeProbe probe;
  auto loader = NewLoader(grid, probe);
  loader->OnBeforeItem = [&](TThumbsLoader* l) {
    l->Browser = nullptr;  // what the grid's destructor does from inside a call
    l->Terminate();
  };
  loader->Resume();
  ASSERT_TRUE(loader->WaitFor(30000));
  grid.loader = nullptr;
  EXPECT_EQ(loadingDone_, 0);
  EXPECT_TRUE(loadedIndices_.isEmpty());
  EXPECT_EQ(grid.finished, 0);
  for (TThumbEx* item : grid.all) EXPECT_FALSE(item->LoadDone);
}

}  // namespace
