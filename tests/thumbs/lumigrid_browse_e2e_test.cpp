// The grid browsing real folders of generated pictures with the real background loader and the
// real thumbnail cache: facts and thumbnails of every item, a second browse served entirely by
// the cache, changed and deleted files, a damaged cache file, cameras, and stopping, re-sorting
// and freeing the grid while a load runs.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>

#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "platform/testing/fake_camera.h"
#include "platform/datetime.h"
#include "platform/main_thread_invoker.h"
#include "platform/sqlite_db.h"
#include "platform/thumb_cache_db.h"
#include "thumbs/ui/lumigrid.h"

namespace {

constexpr int kWaitMs = 30000;
const QString kTable = QStringLiteral("E2Ethumbs");

// Waits (serving the loader's synchronised calls) until Done, then returns whether it came.
bool WaitFor(const std::function<bool()>& Done) {
  return tw::MainThreadInvoker::Instance().WaitServingUntil(Done, kWaitMs);
}

class BrowseE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = tw::Formats();
    tw::SetFormats(tw::FixedFormats());
    ASSERT_TRUE(root_.isValid());
    pics_ = root_.filePath(QStringLiteral("pics"));
    cache_ = root_.filePath(QStringLiteral("cache"));
    ASSERT_TRUE(QDir().mkpath(pics_) && QDir().mkpath(cache_));
  }
  void TearDown() override { tw::SetFormats(saved_); }

  // Count pictures: the even ones JPEGs with an EXIF date and an EXIF thumbnail, the odd ones
  // plain JPEGs, one PNG; sizes differ per file.
  void WritePictures(int Count) {
    for (int i = 0; i < Count; ++i) {
      fixtures::JpegRecipe r = fixtures::Sized(160 + 8 * i, 120 + 6 * i);
      if (i % 2 == 0) {
        r.dateTimeOriginal = QStringLiteral("2021:03:%1 05:06:07").arg(i + 1, 2, 10, QLatin1Char('0'));
        r.thumbnail = fixtures::QuadrantPicture(40 + 2 * i, 30 + i + i / 2);
      }
      fixtures::WriteJpeg(Pic(QStringLiteral("img%1.jpg").arg(i, 2, 10, QLatin1Char('0'))), r);
    }
    fixtures::WritePicture(Pic(QStringLiteral("zz.png")), fixtures::QuadrantPicture(90, 60));
    fixtures::WriteBytes(Pic(QStringLiteral("notes.txt")), "not a picture");
  }
  QString Pic(const QString& Name) const { return pics_ + QLatin1Char('/') + Name; }

  // A grid with the cache in cache_ and a counting decoder.
  std::unique_ptr<TLumigrid> MakeGrid(int DecodeDelayMs = 0) {
    auto grid = std::make_unique<TLumigrid>();
    grid->resize(600, 400);
    grid->SetDBLocation(cache_);
    grid->SetDBTableName(kTable);
    grid->SetDBActive(true);
    grid->LoaderDecodeFile = [this, DecodeDelayMs](TThumbEx& Item,
                                                   TLG_Browser_DrawThumbnailFunc Drawer) {
      ++decodes_;
      if (DecodeDelayMs > 0) QThread::msleep(DecodeDelayMs);
      Item.LoadFromFileWithDrawer(Item.FileName_Full, Drawer);
    };
    grid->OnfinishedLoading = [this](TLumigrid*) { ++finished_; };
    return grid;
  }

  // Browses pics_ and waits for the end of the load.
  void BrowseAndWait(TLumigrid& Grid) {
    const int before = finished_;
    Grid.BrowseFolder(pics_);
    ASSERT_TRUE(WaitFor([&] { return finished_ > before; })) << "the load never finished";
    Grid.StopLoading();
    ASSERT_FALSE(Grid.LoaderRunning());
  }

  // Every item has the facts of its file and a thumbnail showing its picture.
  void ExpectItemsMatchFiles(const TLumigrid& Grid, bool FromCache) {
    for (const TThumbEx* item : Grid.Lists().AllItems()) {
      SCOPED_TRACE(item->FileName.toStdString());
      const QFileInfo info(item->FileName_Full);
      ASSERT_TRUE(info.exists());
      EXPECT_EQ(item->FileSize, info.size());
      EXPECT_DOUBLE_EQ(item->FileDate, tw::FileDate(item->FileName_Full));
      EXPECT_TRUE(item->LoadDone);
      EXPECT_TRUE(item->ThumbOk);
      EXPECT_FALSE(item->IDString.isEmpty());
      const int n = item->FileName.mid(3, 2).toInt();
      if (item->Extension == QStringLiteral(".jpg")) {
        EXPECT_EQ(item->Picture_Width, 160 + 8 * n);
        EXPECT_EQ(item->Picture_Height, 120 + 6 * n);
        if (n % 2 == 0) {
          EXPECT_NEAR(item->ExifFileDate, tw::EncodeDateTime(2021, 3, n + 1, 5, 6, 7), 1e-6);
        } else {
          EXPECT_LE(item->ExifFileDate, 0.0) << "no EXIF date";
        }
      }
      ASSERT_FALSE(item->Bitmap.isNull());
      EXPECT_LE(std::max(item->Bitmap.width(), item->Bitmap.height()), item->Buffer_ThumbSize);
      EXPECT_TRUE(fixtures::HasQuadrants(item->Bitmap, fixtures::kTopLeft, fixtures::kTopRight,
                                         fixtures::kBottomLeft, fixtures::kBottomRight, 40))
          << (FromCache ? "cached thumbnail" : "decoded thumbnail");
    }
  }

  // Whether the cache holds a record for the key (a lookup through a session of its own).
  bool CacheHas(TLumigrid& Grid, const QString& IDString) {
    auto session = Grid.Cache().NewLoaderSession();
    return session->LookupCache(IDString, Grid.Buffer_ThumbSize()).Status != tw::kCacheNoRecord;
  }

  tw::FormatSettings saved_;
  QTemporaryDir root_;
  QString pics_, cache_;
  std::atomic<int> decodes_{0};
  int finished_ = 0;
};

TEST_F(BrowseE2E, FirstBrowseDecodesSecondComesFromTheCacheChangesAreFollowed) {
  WritePictures(12);
  {
    auto grid = MakeGrid();
    ASSERT_TRUE(grid->Cache().IsOpen()) << grid->Cache().LastError().toStdString();
    int initialized = 0;
    grid->OnInitialized = [&](QObject*, TLG_Browser_CurrentBrowsingMode Mode) {
      if (Mode == bmFileList) ++initialized;
    };
    BrowseAndWait(*grid);
    EXPECT_EQ(grid->ItemCount(), 13) << "twelve JPEGs and the PNG; not the text file";
    EXPECT_EQ(grid->VisibleCount(), 13);
    EXPECT_EQ(decodes_.load(), 13);
    EXPECT_EQ(initialized, 1);
    EXPECT_EQ(grid->BrowsedFolders, QStringList{pics_ + QLatin1Char('/')});
    EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
    ExpectItemsMatchFiles(*grid, false);
  }

  // A new grid over the same cache decodes nothing.
  decodes_ = 0;
  auto grid = MakeGrid();
  BrowseAndWait(*grid);
  EXPECT_EQ(grid->ItemCount(), 13);
  EXPECT_EQ(decodes_.load(), 0) << "every item from the cache";
  ExpectItemsMatchFiles(*grid, true);

  // One file changed, one deleted: only the changed one is decoded; the deleted one's item and
  // record go.
  const QString changed = Pic(QStringLiteral("img03.jpg"));
  const QString deleted = Pic(QStringLiteral("img04.jpg"));
  const QString oldChangedId = grid->GetItem(3)->IDString;
  const QString deletedId = grid->GetItem(4)->IDString;
  ASSERT_EQ(grid->GetItem(4)->FileName_Full, deleted);
  ASSERT_TRUE(CacheHas(*grid, deletedId));
  fixtures::JpegRecipe bigger = fixtures::Sized(160 + 8 * 3, 120 + 6 * 3);
  bigger.quality = 60;  // another size, same picture size
  fixtures::WriteJpeg(changed, bigger);
  QFile f(changed);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                            QFileDevice::FileModificationTime));
  f.close();
  ASSERT_TRUE(QFile::remove(deleted));
  decodes_ = 0;
  const int before = finished_;
  grid->StartLoading();
  ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
  grid->StopLoading();
  EXPECT_EQ(decodes_.load(), 1);
  EXPECT_EQ(grid->ItemCount(), 12);
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
  EXPECT_FALSE(CacheHas(*grid, deletedId)) << "the deleted file's record is gone";
  EXPECT_FALSE(CacheHas(*grid, oldChangedId)) << "the changed file's old record is gone";
  EXPECT_TRUE(CacheHas(*grid, grid->GetItem(3)->IDString));
  ExpectItemsMatchFiles(*grid, false);
}

TEST_F(BrowseE2E, GarbageCacheFileIsRebuilt) {
  WritePictures(4);
  fixtures::WriteBytes(tw::CacheFilePath(cache_, kTable), QByteArray(4096, '\x5a'));
  {
    auto grid = MakeGrid();
    BrowseAndWait(*grid);
    EXPECT_EQ(grid->ItemCount(), 5);
    EXPECT_EQ(decodes_.load(), 5);
    ExpectItemsMatchFiles(*grid, false);
  }
  decodes_ = 0;
  auto grid = MakeGrid();
  EXPECT_TRUE(grid->Cache().IsOpen());
  BrowseAndWait(*grid);
  EXPECT_EQ(decodes_.load(), 0) << "the rebuilt cache serves the second browse";
}

// A cache file damaged in its middle pages opens (no whole-file check at start); the load that
// meets the damage rebuilds the cache, every item still gets its picture, and the new cache
// file is sound.
TEST_F(BrowseE2E, CacheDamagedInItsMiddleIsRebuiltByTheLoadThatMeetsIt) {
  WritePictures(24);
  {
    auto grid = MakeGrid();
    BrowseAndWait(*grid);
  }
  // Everything in the main file, no log beside it. The grid's end closes its own connection, but
  // a connection of its loads made ahead may close later on a worker of their pool; the last one
  // to close folds the log into the file, and two closing at once may each leave it to the other.
  // So the test waits for a moment when a connection of its own is the only one left: closing,
  // it folds the log in.
  const QString path = tw::CacheFilePath(cache_, kTable);
  const QString log = path + QStringLiteral("-wal");
  ASSERT_TRUE(WaitFor([&] {
    if (!QFileInfo::exists(log)) return true;
    tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite).QueryText(QStringLiteral("PRAGMA user_version"));
    return !QFileInfo::exists(log);
  })) << "a connection to the first browse's cache stayed open";
  const qint64 size = QFileInfo(path).size();
  ASSERT_GT(size, 6 * 8192);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 from = (size / 3) / 8192 * 8192;
    const qint64 to = (size * 2 / 3) / 8192 * 8192;
    f.seek(from);
    f.write(QByteArray(to - from, '\x5a'));
  }

  decodes_ = 0;
  auto grid = MakeGrid();
  ASSERT_TRUE(grid->Cache().IsOpen()) << grid->Cache().LastError().toStdString();
  BrowseAndWait(*grid);
  EXPECT_EQ(grid->ItemCount(), 25);
  EXPECT_GT(decodes_.load(), 0) << "the damaged records' pictures are decoded";
  ExpectItemsMatchFiles(*grid, false);
  EXPECT_TRUE(grid->Cache().IsOpen());
  EXPECT_LT(QFileInfo(path).size(), size) << "the damaged file was replaced";
  tw::SqliteDb check = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite);
  EXPECT_EQ(check.QueryText(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
}

// A tree browse over a subfolder whose name is not valid text leaves the folder out with its
// pictures, and says so as a folder: its three pictures are not "1 files". Each browse of the
// same tree says its own count, "1 folder" again, not "2 folders": a second browse of the tree,
// and a browse of every browsed folder (a refresh), whose trees list the folder that holds the
// skipped folder and file twice, as a browsed folder of its own and inside the tree's top.
TEST_F(BrowseE2E, ASubfolderThatCannotBeListedIsSaidAsAFolderOnceByEachBrowse) {
  WritePictures(1);
  struct RemoveAtExit {
    QString path;
    ~RemoveAtExit() { testfiles::RemoveAllRaw(path); }
  } removeAtExit{pics_};
  const QString sub = Pic(QStringLiteral("sub"));
  const QString staging = sub + QStringLiteral("/staging");
  ASSERT_TRUE(QDir().mkpath(staging));
  fixtures::WriteJpeg(sub + QStringLiteral("/img05.jpg"), fixtures::Sized(200, 150));
  for (int i = 0; i < 3; ++i)
    fixtures::WriteJpeg(staging + QStringLiteral("/img%1.jpg").arg(10 + i), fixtures::Sized(64, 48));
  ASSERT_EQ(::rename(QFile::encodeName(staging).constData(), (QFile::encodeName(sub) + "/Caf\xe9").constData()), 0);
  testfiles::WriteRawName(sub, "Caf\xe9_0055.JPG", fixtures::ReadBytes(sub + "/img05.jpg"));
  auto grid = MakeGrid();
  QStringList messages;
  QList<int> counts;
  grid->OnNamesSkipped = [&](TLumigrid*, int Count, const QString& Message) {
    counts << Count;
    messages << Message;
  };
  const QString said = QStringLiteral("1 file and 1 folder were skipped because their names are "
                                      "not valid text; the pictures in that folder are not listed");
  const QString browses[] = {pics_, pics_, QString()};
  for (int browse = 1; browse <= 3; ++browse) {
    SCOPED_TRACE(browse);
    const int before = finished_;
    grid->BrowseFolderTree(browses[browse - 1]);
    ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
    grid->StopLoading();
    EXPECT_EQ(grid->ItemCount(), 3) << "the JPEG and the PNG of the top and the JPEG of sub";
    EXPECT_EQ(counts, QList<int>(browse, 2));
    EXPECT_EQ(messages.join(u'\n').toStdString(), QStringList(browse, said).join(u'\n').toStdString());
  }
}

TEST_F(BrowseE2E, FolderTreeAndFileListBrowses) {
  WritePictures(2);
  const QString sub = Pic(QStringLiteral("sub"));
  ASSERT_TRUE(QDir().mkpath(sub));
  fixtures::WriteJpeg(sub + QStringLiteral("/img05.jpg"), fixtures::Sized(200, 150));
  auto grid = MakeGrid();
  const int before = finished_;
  grid->BrowseFolderTree(pics_);
  ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
  grid->StopLoading();
  EXPECT_EQ(grid->FolderTree, (QStringList{sub, pics_}));
  EXPECT_EQ(grid->ItemCount(), 4);
  ExpectItemsMatchFiles(*grid, false);

  auto other = MakeGrid();
  const int before2 = finished_;
  other->BrowseFiles({Pic(QStringLiteral("img01.jpg")), sub, Pic(QStringLiteral("missing.jpg"))});
  ASSERT_TRUE(WaitFor([&] { return finished_ > before2; }));
  other->StopLoading();
  EXPECT_EQ(other->ItemCount(), 2);
  EXPECT_TRUE(other->BrowsedFolders.contains(sub + QLatin1Char('/')));
}

// A folder spelled with "//" or "/./" names the same files as its tidy spelling: a reload
// (which lists the browsed folder's entry) keeps every item once, and cleaning the browsed
// folders reaches their cache records.
TEST_F(BrowseE2E, UntidyFolderSpellingsNeitherDoubleItemsNorEscapeCleaning) {
  WritePictures(3);
  const qsizetype slash = pics_.lastIndexOf(u'/');
  const QStringList spellings = {pics_.left(slash) + QStringLiteral("//") + pics_.mid(slash + 1),
                                 pics_.left(slash) + QStringLiteral("/./") + pics_.mid(slash + 1) +
                                     QStringLiteral("/")};
  for (const QString& spelling : spellings) {
    SCOPED_TRACE(spelling.toStdString());
    auto grid = MakeGrid();
    int before = finished_;
    grid->BrowseFolder(spelling);
    ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
    grid->StopLoading();
    ASSERT_EQ(grid->ItemCount(), 4);
    for (const TThumbEx* item : grid->Lists().AllItems())
      EXPECT_EQ(item->FileName_Full, Pic(item->FileName)) << "named after the tidy folder";
    EXPECT_EQ(grid->BrowsedFolders, QStringList{pics_ + QLatin1Char('/')});

    before = finished_;
    grid->StartLoading();
    ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
    grid->StopLoading();
    EXPECT_EQ(grid->ItemCount(), 4) << "a reload must not add the items again";
    EXPECT_EQ(grid->Lists().CheckInvariants(), QString());

    ASSERT_TRUE(CacheHas(*grid, grid->GetItem(0)->IDString));
    grid->CleanCache(false, true);
    for (const TThumbEx* item : grid->Lists().AllItems())
      EXPECT_FALSE(CacheHas(*grid, item->IDString)) << "records of a browsed folder are cleaned";
  }
}

// A picture whose name is not valid text is left out and reported once per browse; its valid
// lookalike (same decoded text) is listed once and shows its own picture.
TEST_F(BrowseE2E, NamesThatAreNotTextAreReportedOncePerBrowse) {
  WritePictures(2);
  // The lookalike first: once the bad name is there, the text names neither file.
  fixtures::WriteJpeg(Pic(QStringLiteral("a\uFFFD.jpg")), fixtures::Sized(200, 150));
  fixtures::WriteJpeg(Pic(QStringLiteral("tmp-bad.jpg")), fixtures::Sized(300, 200));
  ASSERT_EQ(::rename(QFile::encodeName(Pic(QStringLiteral("tmp-bad.jpg"))).constData(),
                     (QFile::encodeName(pics_) + "/a\xff.jpg").constData()),
            0);
  struct RemoveAtExit {
    QString path;
    ~RemoveAtExit() { testfiles::RemoveAllRaw(path); }
  } removeAtExit{pics_};
  auto grid = MakeGrid();
  QStringList messages;
  grid->OnNamesSkipped = [&](TLumigrid*, int Count, const QString& Message) {
    EXPECT_EQ(Count, 1);
    messages << Message;
  };
  BrowseAndWait(*grid);
  EXPECT_EQ(grid->ItemCount(), 4) << "two JPEGs, the PNG and the lookalike once";
  EXPECT_EQ(messages,
            QStringList{QStringLiteral("1 file was skipped because its name is not valid text")});
  const TThumbEx* lookalike = grid->FindVisibleItem(Pic(QStringLiteral("a\uFFFD.jpg")));
  ASSERT_NE(lookalike, nullptr);
  EXPECT_EQ(lookalike->Picture_Width, 200) << "the lookalike's own picture";

  // A reload of the same browse does not repeat the message; a new browse does.
  int before = finished_;
  grid->StartLoading();
  ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
  grid->StopLoading();
  EXPECT_EQ(messages.size(), 1);
  EXPECT_EQ(grid->ItemCount(), 4);
  BrowseAndWait(*grid);
  EXPECT_EQ(messages.size(), 2);
}

// A browse started before the previous one built its list: that list is built while the new
// browse stops it and says its own count; the new browse then says its own, once.
TEST_F(BrowseE2E, ABrowseRightAfterAnotherStillReportsItsOwnSkippedNames) {
  const QString other = root_.filePath(QStringLiteral("other"));
  ASSERT_TRUE(QDir().mkpath(other));
  struct RemoveAtExit {
    QStringList paths;
    ~RemoveAtExit() {
      for (const QString& p : paths) testfiles::RemoveAllRaw(p);
    }
  } removeAtExit{{pics_, other}};
  for (const QString& folder : {pics_, other}) {
    fixtures::WriteJpeg(folder + QStringLiteral("/ok.jpg"), fixtures::Sized(64, 48));
    testfiles::WriteRawName(folder, "Caf\xe9_0055.JPG", fixtures::ReadBytes(folder + "/ok.jpg"));
  }
  auto grid = MakeGrid();
  QStringList messages;
  grid->OnNamesSkipped = [&](TLumigrid*, int, const QString& Message) { messages << Message; };
  grid->BrowseFolder(pics_);
  grid->BrowseFolder(other);  // the first loader has not built its list yet
  ASSERT_TRUE(WaitFor([&] { return finished_ == 2; })) << "the stopped load and the new one";
  grid->StopLoading();
  EXPECT_EQ(grid->ItemCount(), 2);
  EXPECT_EQ(messages.size(), 2) << "one per browse";
}

TEST_F(BrowseE2E, StopResortAndFreeingTheGridDuringALoad) {
  WritePictures(24);
  // Stop: returns with nothing loading, some items not loaded yet.
  {
    auto grid = MakeGrid(15);
    grid->BrowseFolder(pics_);
    ASSERT_TRUE(WaitFor([&] { return decodes_ >= 2; }));
    grid->StopLoading();
    EXPECT_FALSE(grid->LoaderRunning());
    ASSERT_TRUE(grid->Loader());
    EXPECT_TRUE(grid->Loader()->Finished());
    EXPECT_LT(decodes_.load(), 25);
    EXPECT_EQ(grid->Lists().CheckInvariants(), QString());
  }
  // A re-sort during the load: done when the load ends, which then loads on; nothing is
  // decoded twice and every item ends loaded, in the new order.
  {
    QDir(cache_).removeRecursively();
    QDir().mkpath(cache_);
    decodes_ = 0;
    auto grid = MakeGrid(10);
    int started = 0;
    grid->OnStartedLoading = [&](TLumigrid*) { ++started; };
    const int before = finished_;
    grid->BrowseFolder(pics_);
    ASSERT_TRUE(WaitFor([&] { return decodes_ >= 3; }));
    grid->SetSortType(stNameD);
    EXPECT_EQ(grid->GetItem(0)->FileName, QStringLiteral("img00.jpg")) << "not sorted yet";
    ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
    grid->StopLoading();
    EXPECT_EQ(started, 2) << "the load started again after the sort";
    EXPECT_EQ(grid->GetItem(0)->FileName, QStringLiteral("zz.png"));
    EXPECT_EQ(grid->GetVisibleItem(0)->FileName, QStringLiteral("zz.png"));
    EXPECT_EQ(decodes_.load(), 25) << "no item loaded twice";
    for (const TThumbEx* item : grid->Lists().AllItems()) EXPECT_TRUE(item->LoadDone);
  }
  // A sort asked for by a handler while the list is being built: the new list is sorted at
  // once and the load goes on with every item.
  {
    QDir(cache_).removeRecursively();
    QDir().mkpath(cache_);
    decodes_ = 0;
    auto grid = MakeGrid();
    grid->OnInitialized = [&](QObject*, TLG_Browser_CurrentBrowsingMode) {
      grid->SetSortType(stNameD);
    };
    const int before = finished_;
    grid->BrowseFolder(pics_);
    ASSERT_TRUE(WaitFor([&] { return finished_ > before; }));
    grid->StopLoading();
    EXPECT_EQ(grid->GetItem(0)->FileName, QStringLiteral("zz.png"));
    EXPECT_EQ(decodes_.load(), 25);
    for (const TThumbEx* item : grid->Lists().AllItems()) EXPECT_TRUE(item->LoadDone);
  }
  // A re-sort asked for, then a stop: sorted, and nothing loading afterwards.
  {
    auto grid = MakeGrid(15);
    grid->SetDBActive(false);
    decodes_ = 0;
    grid->BrowseFolder(pics_);
    ASSERT_TRUE(WaitFor([&] { return decodes_ >= 2; }));
    grid->SetSortType(stNameD);
    grid->StopLoading();
    EXPECT_FALSE(grid->LoaderRunning());
    EXPECT_TRUE(grid->Loader()->Finished());
    EXPECT_EQ(grid->GetItem(0)->FileName, QStringLiteral("zz.png"));
  }
  // Freeing the grid while it loads.
  {
    auto grid = MakeGrid(15);
    grid->BrowseFolder(pics_);
    ASSERT_TRUE(WaitFor([&] { return decodes_ >= 1; }));
    grid.reset();
  }
  // Freeing the grid from inside one of the loader's calls (an event handler).
  {
    auto grid = MakeGrid(5);
    bool freed = false;
    grid->OnInitialized = [&](QObject*, TLG_Browser_CurrentBrowsingMode) {
      grid.reset();
      freed = true;
    };
    grid->BrowseFolder(pics_);
    ASSERT_TRUE(WaitFor([&] { return freed; }));
    QThread::msleep(50);
    tw::MainThreadInvoker::Instance().DrainPending();
  }
}

TEST_F(BrowseE2E, CameraBrowseOfAFakeCamera) {
  auto camera = std::make_shared<tw::FakeCamera>();
  QImage thumb = fixtures::QuadrantPicture(80, 60);
  camera->AddItem(QStringLiteral("/DCIM/100TEST/IMG_0001.JPG"), QByteArray(1000, 'a'),
                  tw::EncodeDateTime(2024, 5, 6, 7, 8, 9)).thumbnail = thumb;
  camera->AddItem(QStringLiteral("/DCIM/100TEST/IMG_0002.JPG"), QByteArray(2000, 'b'),
                  tw::EncodeDateTime(2024, 5, 6, 7, 8, 10)).thumbnail = thumb;
  auto grid = MakeGrid();
  grid->CameraPause = [](int) {};
  // A file item stays; the device items come after it.
  fixtures::WriteJpeg(Pic(QStringLiteral("img00.jpg")), fixtures::Sized(160, 120));
  BrowseAndWait(*grid);
  int initialized = 0;
  std::vector<int> progress;
  grid->OnInitialized = [&](QObject*, TLG_Browser_CurrentBrowsingMode Mode) {
    if (Mode == bmWiaDevice) ++initialized;
  };
  grid->OnLoadProgress = [&](QObject*, int Position, int, int) { progress.push_back(Position); };
  const int before = finished_;
  grid->BrowseDevice(camera, 0);
  EXPECT_EQ(finished_, before + 1);
  EXPECT_EQ(initialized, 1);
  EXPECT_EQ(progress, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(grid->WiaItems.size(), 2u);
  EXPECT_EQ(grid->WiaIO(), camera.get());
  ASSERT_EQ(grid->ItemCount(), 3);
  int devices = 0;
  for (const TThumbEx* item : grid->Lists().AllItems()) {
    if (!item->IsDeviceItem) continue;
    ++devices;
    EXPECT_TRUE(item->LoadDone && item->Visible && item->Checked);
    EXPECT_TRUE(fixtures::HasQuadrants(item->Bitmap, fixtures::kTopLeft, fixtures::kTopRight,
                                       fixtures::kBottomLeft, fixtures::kBottomRight, 40));
  }
  EXPECT_EQ(devices, 2);

  // A second browse replaces the device items; a stop from inside it keeps those made so far.
  grid->CameraPause = [&](int) {
    if (grid->ItemCount() == 2) grid->StopLoading();
  };
  grid->BrowseDevice(camera, 0);
  EXPECT_EQ(grid->ItemCount(), 2) << "the file item and the first device item";
  EXPECT_EQ(grid->Lists().CheckInvariants(), QString());

  // Freeing the grid from inside the browse's event-loop turn ends it without touching it.
  grid->CameraPause = [&](int) { grid.reset(); };
  TLumigrid* raw = grid.get();
  raw->BrowseDevice(camera, 0);
  EXPECT_FALSE(grid);
}

// A folder browse begun during a camera browse's event-loop turn stops it and owns the count
// of names left out: the camera's count is neither said for it nor mixed into it.
TEST_F(BrowseE2E, AFolderBrowseBegunDuringACameraBrowseSaysOnlyItsOwnSkippedNames) {
  WritePictures(1);
  auto camera = std::make_shared<tw::FakeCamera>();
  camera->AddItem(QStringLiteral("/DCIM/100TEST/IMG_0001.JPG"), QByteArray(1000, 'a'));
  camera->AddItem(QStringLiteral("/DCIM/100TEST/IMG_0002.JPG"), QByteArray(1000, 'b'));
  camera->skippedNames = 2;
  auto grid = MakeGrid();
  QStringList messages;
  grid->OnNamesSkipped = [&](TLumigrid*, int, const QString& Message) { messages << Message; };
  bool folderBrowsed = false;
  grid->CameraPause = [&](int) {
    if (folderBrowsed) return;
    folderBrowsed = true;
    grid->BrowseFolder(pics_);
  };
  grid->BrowseDevice(camera, 0);
  ASSERT_TRUE(folderBrowsed);
  ASSERT_TRUE(WaitFor([&] { return !grid->LoaderRunning(); }));
  EXPECT_EQ(messages, QStringList()) << "the camera's count was said for the folder browse";

  // On its own, the camera browse says its count once.
  grid->CameraPause = [](int) {};
  grid->BrowseDevice(camera, 0);
  EXPECT_EQ(messages,
            QStringList{QStringLiteral("2 files were skipped because their names are not valid text")});
}

TEST_F(BrowseE2E, CameraBrowseOfAFolderBackedGphoto2Camera) {
  ASSERT_TRUE(QDir().mkpath(pics_ + QStringLiteral("/DCIM/100TEST")));
  fixtures::WriteJpeg(pics_ + QStringLiteral("/DCIM/100TEST/IMG_0001.JPG"), fixtures::Sized(64, 48));
  fixtures::WriteJpeg(pics_ + QStringLiteral("/DCIM/100TEST/IMG_0002.JPG"), fixtures::Sized(64, 48));
  QString error;
  std::shared_ptr<tw::CameraDevice> device(tw::OpenCamera(
      QStringLiteral("Directory Browse"), QStringLiteral("disk:") + pics_, &error));
  if (!device) GTEST_SKIP() << "libgphoto2's folder driver is not available: " << error.toStdString();
  auto grid = MakeGrid();
  grid->CameraPause = [](int) {};
  grid->BrowseDevice(device, 0);
  ASSERT_EQ(grid->ItemCount(), 2);
  for (const TThumbEx* item : grid->Lists().AllItems()) {
    EXPECT_TRUE(item->IsDeviceItem && item->LoadDone);
    EXPECT_EQ(item->FileSize, QFileInfo(pics_ + QStringLiteral("/DCIM/100TEST/") + item->FileName).size());
    EXPECT_FALSE(item->Bitmap.isNull());
  }
}

}  // namespace

// A sort asked for right after a browse, before the loader's thread has listed anything (the
// main window sorts as soon as its first browse has started): the browse is not ended by it;
// the load goes on, sorted, and every item ends loaded.
TEST_F(BrowseE2E, ASortRightAfterABrowseDoesNotEndIt) {
  WritePictures(12);
  auto grid = MakeGrid(5);
  const int before = finished_;
  grid->BrowseFolder(pics_);
  grid->SetSortType(stNameD);
  ASSERT_TRUE(WaitFor([&] { return finished_ > before && grid->Lists().ItemCount() == 13; }));
  ASSERT_TRUE(WaitFor([&] {
    for (const TThumbEx* item : grid->Lists().AllItems())
      if (!item->LoadDone) return false;
    return true;
  })) << "the load was ended by the sort";
  grid->StopLoading();
  EXPECT_EQ(grid->GetItem(0)->FileName, QStringLiteral("zz.png"));
}
