/*
 * Tests thumbnail caching around LoadThroughCache: JPEG encoding of cached thumbnails, mapping
 * between an item and a tw::ThumbCacheRecord, and how a LumigridCache answers repeated loads.
 * FakeItem and FakeFile stand in for a grid item and its file loads, and count decodes and info
 * reads so a test can tell whether a load was served from the record, needed only the picture
 * facts, or decoded the file. Before each fixture test, a SQLite cache is opened in a temporary
 * folder with table LGthumbs2, and a loader session is handed to LoadThroughCache. StatusOf
 * reports how the stored record stands for an item's key and buffer size, and Raw edits the file
 * directly to reach damaged or partial records. The last test runs the real TThumbEx through the
 * same path.
 */
#include "thumbs/core/lumigrid_cache.h"

#include "platform/sqlite_db.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/thumb.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <thread>

namespace {

// An item with the grid item's field names, as the loader's work item has them.
struct FakeItem {
  QString IDString, Path, FileName_Full;
  TDateTime FileDate = 0.0;
  TDateTime ExifFileDate = tw::kNoDate;
  QString ExifXPTitle, ExifXPAuthor, ExifXPComments;
  qint64 FileSize = 0;
  int Picture_Res = 150, Picture_Width = 0, Picture_Height = 0;
  // The record lookup is keyed by IDString together with this size, and FakeFile::Decode makes a
  // bitmap this wide.
  int Buffer_ThumbSize = 100;
  QImage Bitmap;
  bool ThumbOk = true;
  int BufferWidth = 0, BufferHeight = 0;
  // Counts CalcSize calls so a test can check that applying a record calls it exactly once.
  int calcSizeCalls = 0;
  void CalcSize() { ++calcSizeCalls; }
};

// Path keeps everything up to and including the last slash, so "/p/a.jpg" gives "/p/"; IDString
// joins name, size and date with bars, and equal names give equal keys.
FakeItem NewItem(const QString& name, int bufferThumbSize = 100) {
  FakeItem item;
  item.FileName_Full = name;
  item.Path = name.left(name.lastIndexOf(u'/') + 1);
  item.FileDate = 45000.25;
  // Three billion is beyond the signed 32-bit range, so a record that round-trips it must store
  // the size in 64 bits.
  item.FileSize = 3'000'000'000LL;
  item.IDString = name + QStringLiteral("|3000000000|45000.25");
  item.Buffer_ThumbSize = bufferThumbSize;
  return item;
}

// Stands in for the item's file loads: counts them and fills what they would.
struct FakeFile {
  int decodes = 0;
  int infoReads = 0;
  bool thumbOk = true;
  TDateTime exifDate = 44000.5;

  // The bitmap is Buffer_ThumbSize wide and three quarters as high, so 100 gives 100 x 75; the
  // title "From file" and resolution 240 let a later cache hit be checked against what this decode
  // wrote.
  void Decode(FakeItem& item) {
    ++decodes;
    const int side = item.Buffer_ThumbSize;
    item.Bitmap = QImage(side, side * 3 / 4, QImage::Format_RGB888);
    item.Bitmap.fill(QColor(200, 40, 40));
    item.Picture_Width = 4000;
    item.Picture_Height = 3000;
    item.Picture_Res = 240;
    item.ExifFileDate = exifDate;
    item.ExifXPTitle = "From file";
    // A test sets thumbOk to false to make the load count as failed.
    item.ThumbOk = thumbOk;
  }
  // Sets only the picture facts and never the bitmap, so a test can see facts re-read while the
  // stored thumbnail stays.
  void ReadInfo(FakeItem& item) {
    ++infoReads;
    item.Picture_Width = 4000;
    item.Picture_Height = 3000;
    item.ExifFileDate = exifDate;
  }
};

void Load(LumigridCacheSession& session, FakeItem& item, FakeFile& file) {
  // The first callback is the full decode and the second the facts-only read; LoadThroughCache
  // decides which, if either, runs.
  LoadThroughCache(session, item, [&] { file.Decode(item); }, [&] { file.ReadInfo(item); });
}

QImage Gradient(int w, int h) {
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, 128));
  return image;
}

TEST(CacheThumbBytes, JpegRoundTripKeepsSizeAndColours) {
  const QImage in = Gradient(160, 120);
  const QByteArray jpeg = EncodeCacheThumb(in);
  // Encoded bytes must start with the JPEG start-of-image marker FF D8.
  ASSERT_TRUE(jpeg.startsWith("\xff\xd8"));
  const QImage out = DecodeCacheThumb(jpeg);
  ASSERT_EQ(out.size(), in.size());
  const QColor a = in.pixelColor(80, 60), b = out.pixelColor(80, 60);
  // A tolerance of 8 per channel allows for lossy JPEG compression.
  EXPECT_NEAR(a.red(), b.red(), 8);
  EXPECT_NEAR(a.green(), b.green(), 8);
  EXPECT_NEAR(a.blue(), b.blue(), 8);
  // A null image encodes to empty bytes.
  EXPECT_TRUE(EncodeCacheThumb(QImage()).isEmpty());
}

TEST(CacheThumbBytes, OnlySaneJpegsDecode) {
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  Gradient(20, 20).save(&buffer, "PNG");
  // Only JPEG passes: a PNG, bytes that merely start with the JPEG marker, and a real JPEG one
  // pixel wider than kCacheThumbMaxSide all decode to null.
  EXPECT_TRUE(DecodeCacheThumb(png).isNull());
  EXPECT_TRUE(DecodeCacheThumb("\xff\xd8 not really").isNull());
  EXPECT_TRUE(DecodeCacheThumb(EncodeCacheThumb(Gradient(kCacheThumbMaxSide + 1, 8))).isNull());
}

TEST(CacheRecordMapping, WritesWhatTheItemHoldsAndReadsBackThePictureFacts) {
  FakeItem facts;
  facts.IDString = "/p/a.jpg|1|2";
  facts.Path = "/p/";
  facts.FileName_Full = "/p/a.jpg";
  facts.FileDate = 45000.5;
  facts.ExifFileDate = tw::kNoExifBlock;  // no EXIF: stored as 0
  facts.ExifXPTitle = "T";
  facts.ExifXPAuthor = "A";
  facts.ExifXPComments = "C";
  facts.FileSize = 5'000'000'000LL;
  facts.Picture_Res = 300;
  facts.Picture_Width = 4000;
  facts.Picture_Height = 3000;
  facts.Buffer_ThumbSize = 160;
  facts.Bitmap = Gradient(160, 120);

  // With KeepThumb false the encoded bitmap goes into the record; with true, or with a null
  // bitmap, Thumb stays empty.
  const tw::ThumbCacheRecord r = MakeCacheRecord(facts, /*KeepThumb=*/false);
  EXPECT_EQ(r.DBKind, "TLumigrid DB");
  EXPECT_DOUBLE_EQ(r.DBVersion, 2.0);
  EXPECT_EQ(r.IDString, facts.IDString);
  EXPECT_EQ(r.Path, facts.Path);
  EXPECT_EQ(r.FileName_Full, facts.FileName_Full);
  EXPECT_DOUBLE_EQ(r.FileDate, facts.FileDate);
  EXPECT_DOUBLE_EQ(r.ExifFileDate, 0.0);
  EXPECT_EQ(r.FileSize, facts.FileSize);
  EXPECT_EQ(r.ThumbSize, 160);
  EXPECT_FALSE(r.Thumb.isEmpty());
  EXPECT_TRUE(MakeCacheRecord(facts, /*KeepThumb=*/true).Thumb.isEmpty());
  facts.Bitmap = QImage();
  EXPECT_TRUE(MakeCacheRecord(facts, false).Thumb.isEmpty());

  FakeItem target;
  target.FileName_Full = "/scan/name.jpg";
  target.FileDate = 1.0;
  target.FileSize = 7;
  target.IDString = "scan key";
  // Applying copies the decoded bitmap as RGB888 and the picture facts, while the fields set by
  // the folder scan keep their values.
  ASSERT_TRUE(ApplyCacheRecord(r, target));
  EXPECT_EQ(target.Bitmap.size(), QSize(160, 120));
  EXPECT_EQ(target.Bitmap.format(), QImage::Format_RGB888);
  EXPECT_EQ(target.Picture_Width, 4000);
  EXPECT_EQ(target.Picture_Height, 3000);
  EXPECT_EQ(target.Picture_Res, 300);
  EXPECT_DOUBLE_EQ(target.ExifFileDate, 0.0);
  EXPECT_EQ(target.ExifXPTitle, "T");
  EXPECT_EQ(target.ExifXPAuthor, "A");
  EXPECT_EQ(target.ExifXPComments, "C");
  // What the scan gave the item stays.
  EXPECT_EQ(target.FileName_Full, "/scan/name.jpg");
  EXPECT_DOUBLE_EQ(target.FileDate, 1.0);
  EXPECT_EQ(target.FileSize, 7);
  EXPECT_EQ(target.IDString, "scan key");

  // A record whose thumbnail does not decode gives nothing.
  tw::ThumbCacheRecord broken = r;
  broken.Thumb = "garbage";
  FakeItem untouched;
  EXPECT_FALSE(ApplyCacheRecord(broken, untouched));
  // A failed apply leaves the item as it was, with no facts written before the decode fails.
  EXPECT_EQ(untouched.Picture_Width, 0);
  EXPECT_TRUE(untouched.Bitmap.isNull());
}

TEST(CacheRecordMapping, ReadingARecordUpdatesTheItemsLayout) {
  FakeItem stored = NewItem("/p/a.jpg", 160);
  stored.Bitmap = Gradient(40, 30);
  stored.Picture_Width = 800;
  // The stored bitmap is 40 x 30 while the item being filled holds 16 x 12.
  const tw::ThumbCacheRecord record = MakeCacheRecord(stored, /*KeepThumb=*/false);
  EXPECT_EQ(record.IDString, stored.IDString);
  EXPECT_EQ(record.FileSize, stored.FileSize);
  EXPECT_EQ(record.ThumbSize, 160);

  FakeItem item = NewItem("/p/a.jpg", 160);
  item.Bitmap = Gradient(16, 12);
  ASSERT_TRUE(ApplyCacheRecord(record, item));
  EXPECT_EQ(item.Picture_Width, 800);
  // FakeItem::CalcSize only counts, so BufferWidth and BufferHeight of 40 and 30 must come from
  // ApplyCacheRecord itself following the stored bitmap.
  EXPECT_EQ(item.BufferWidth, 40);
  EXPECT_EQ(item.BufferHeight, 30);
  EXPECT_EQ(item.calcSizeCalls, 1);
}

class LumigridCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    // Location, table name and activity are set between SetLoading(true) and Loaded(), and the
    // open state is checked only after Loaded().
    cache_.SetLoading(true);
    cache_.SetDBLocation(dir_.path());
    cache_.SetDBTableName("LGthumbs2");
    cache_.SetDBActive(true);
    cache_.Loaded();
    ASSERT_TRUE(cache_.IsOpen()) << cache_.LastError().toStdString();
    // The session is taken from the cache after it is open and is shared by every load in a test.
    session_ = cache_.NewLoaderSession();
  }
  // Runs an SQL change on the file directly, for shapes only an older cache has.
  void Raw(const QString& sql) {
    // Opens a second read-write connection on the cache file's path, separate from the cache's own
    // handle.
    tw::SqliteDb::Open(cache_.Database()->FilePath(), tw::SqliteDb::OpenMode::ReadWrite).Exec(sql);
  }
  quint8 StatusOf(const FakeItem& item) {
    // Because the buffer size is part of the lookup, one record can be complete for size 100 and
    // too small for 200.
    return cache_.Database()->Lookup(item.IDString, item.Buffer_ThumbSize).Status;
  }

  QTemporaryDir dir_;
  LumigridCache cache_;
  std::unique_ptr<LumigridCacheSession> session_;
};

TEST_F(LumigridCacheTest, FirstLoadDecodesAndStoresTheNextReadsTheCache) {
  FakeFile file;
  FakeItem first = NewItem("/p/a.jpg");
  // The first load decodes once and leaves a complete record.
  Load(*session_, first, file);
  EXPECT_EQ(file.decodes, 1);
  EXPECT_EQ(StatusOf(first), tw::kCacheComplete);

  FakeItem again = NewItem("/p/a.jpg");
  // Same key and size: the record serves everything, so neither file callback runs and the facts
  // equal what Decode wrote.
  Load(*session_, again, file);
  EXPECT_EQ(file.decodes, 1);  // read from the cache only
  EXPECT_EQ(file.infoReads, 0);
  EXPECT_EQ(again.Bitmap.size(), first.Bitmap.size());
  EXPECT_EQ(again.Picture_Width, 4000);
  EXPECT_EQ(again.Picture_Res, 240);
  EXPECT_DOUBLE_EQ(again.ExifFileDate, 44000.5);
  EXPECT_EQ(again.ExifXPTitle, "From file");
  EXPECT_EQ(again.BufferWidth, first.Bitmap.width());
  EXPECT_EQ(cache_.Database()->RecordCount(), 1);
}

TEST_F(LumigridCacheTest, GrownBufferDecodesAgainAndRewritesTheRecord) {
  FakeFile file;
  FakeItem small = NewItem("/p/a.jpg", 100);
  Load(*session_, small, file);
  FakeItem big = NewItem("/p/a.jpg", 200);
  // The record stored at 100 is reported too small for a 200 buffer.
  EXPECT_EQ(StatusOf(big), tw::kCacheThumbTooSmall);
  Load(*session_, big, file);
  EXPECT_EQ(file.decodes, 2);
  EXPECT_EQ(StatusOf(big), tw::kCacheComplete);
  // The 200 decode replaces the record rather than adding a second one.
  EXPECT_EQ(cache_.Database()->RecordCount(), 1);
  FakeItem reread = NewItem("/p/a.jpg", 200);
  Load(*session_, reread, file);
  EXPECT_EQ(file.decodes, 2);
  EXPECT_EQ(reread.Bitmap.width(), 200);
}

TEST_F(LumigridCacheTest, MissingFactsAreReadFromTheFileWithoutDecoding) {
  FakeFile file;
  FakeItem item = NewItem("/p/a.jpg");
  Load(*session_, item, file);
  const QByteArray thumb = cache_.Database()->ReadRecord(1)->Thumb;
  // Nulling two fact columns leaves the thumbnail usable but the record incomplete.
  Raw("UPDATE LGthumbs2 SET Picture_Width = NULL, ExifFileDate = NULL");
  ASSERT_EQ(StatusOf(item), tw::kCacheFactsMissing);

  FakeItem again = NewItem("/p/a.jpg");
  Load(*session_, again, file);
  // Only ReadInfo runs; the decode count stays at the first load's one.
  EXPECT_EQ(file.decodes, 1);
  EXPECT_EQ(file.infoReads, 1);
  EXPECT_EQ(again.Picture_Width, 4000);
  EXPECT_EQ(StatusOf(again), tw::kCacheComplete);
  EXPECT_EQ(cache_.Database()->ReadRecord(1)->Thumb, thumb);  // the thumbnail was kept
}

// A stored thumbnail that is no JPEG (damaged, or planted in the cache file: here a 43-byte GIF
// declaring a 14000 x 14000 screen, and a small PNG) is never decoded: the picture is read from
// its file again and the record replaced.
TEST_F(LumigridCacheTest, UnreadableStoredThumbnailIsDecodedAndReplaced) {
  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(40, 30, QImage::Format_RGB888).save(&buffer, "PNG");
  }
  const QByteArray hugeGif = QByteArray::fromHex(
      "474946383961b036b036800000000000ffffff2c00000000010001000002024401003b");
  // Starts at 1 for the initial load; each planted blob must add exactly one decode.
  int decodes = 1;
  FakeFile file;
  FakeItem item = NewItem("/p/a.jpg");
  Load(*session_, item, file);
  for (const QByteArray& planted : {QByteArray("\x01\x02"), hugeGif, png}) {
    // Labels failures with the planted blob's first four bytes in hex.
    SCOPED_TRACE(planted.left(4).toHex().toStdString());
    // x'...' is a SQLite blob literal; the update has no WHERE clause and the table holds the
    // single record.
    Raw(QStringLiteral("UPDATE LGthumbs2 SET Thumb = x'%1'").arg(QString::fromLatin1(planted.toHex())));
    FakeItem again = NewItem("/p/a.jpg");
    Load(*session_, again, file);
    EXPECT_EQ(file.decodes, ++decodes);
    EXPECT_LE(again.Bitmap.width(), kCacheThumbMaxSide);
    // After the reload the stored thumbnail is a decodable JPEG again.
    EXPECT_FALSE(DecodeCacheThumb(cache_.Database()->ReadRecord(1)->Thumb).isNull());
    EXPECT_EQ(cache_.Database()->RecordCount(), 1);
  }
}

TEST_F(LumigridCacheTest, PictureWithoutExifDateIsCompleteNextTime) {
  FakeFile file;
  file.exifDate = tw::kNoDate;
  FakeItem item = NewItem("/p/noexif.png");
  Load(*session_, item, file);
  // A picture with no EXIF date still gives a complete record, and the next load reads it back as
  // 0.0 without decoding.
  EXPECT_EQ(StatusOf(item), tw::kCacheComplete);
  FakeItem again = NewItem("/p/noexif.png");
  Load(*session_, again, file);
  EXPECT_EQ(file.decodes, 1);
  EXPECT_DOUBLE_EQ(again.ExifFileDate, 0.0);
}

TEST_F(LumigridCacheTest, NothingIsStoredForFailedLoadsOrOverlongKeys) {
  FakeFile failing;
  failing.thumbOk = false;
  FakeItem bad = NewItem("/p/bad.jpg");
  Load(*session_, bad, failing);
  EXPECT_EQ(failing.decodes, 1);

  FakeFile file;
  // 260 extra characters push the key to at least kCacheKeyLimit; such items are decoded on each
  // load.
  FakeItem longName = NewItem("/p/" + QString(260, u'n') + ".jpg");
  ASSERT_GE(longName.IDString.size(), tw::kCacheKeyLimit);
  Load(*session_, longName, file);
  Load(*session_, longName, file);
  EXPECT_EQ(file.decodes, 2);  // decoded every time
  // Neither the failed load nor the long key left a record.
  EXPECT_EQ(cache_.Database()->RecordCount(), 0);
}

TEST_F(LumigridCacheTest, InactiveCacheDecodesAndStoresNothing) {
  // Deactivating closes the cache, so both loads decode and, once reactivated, no record is found.
  cache_.SetDBActive(false);
  EXPECT_FALSE(cache_.IsOpen());
  FakeFile file;
  FakeItem item = NewItem("/p/a.jpg");
  Load(*session_, item, file);
  Load(*session_, item, file);
  EXPECT_EQ(file.decodes, 2);
  cache_.SetDBActive(true);
  EXPECT_EQ(cache_.Database()->RecordCount(), 0);
  // A default session with no cache behind it still decodes on load.
  auto none = LumigridCacheSession();  // a grid without cache objects
  Load(none, item, file);
  EXPECT_EQ(file.decodes, 3);
}

TEST_F(LumigridCacheTest, ListBuildingDeletesOnlyWhileActive) {
  FakeFile file;
  for (const QString name : {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}) {
    FakeItem item = NewItem(name);
    Load(*session_, item, file);
  }
  cache_.DeleteCacheRecord(NewItem("/p/a.jpg").IDString);
  // An empty key deletes nothing, so only a's record goes.
  cache_.DeleteCacheRecord("");
  EXPECT_EQ(cache_.Database()->RecordCount(), 2);
  cache_.SetDBActive(false);
  // Deleting while inactive removes nothing.
  cache_.DeleteCacheRecords({NewItem("/p/b.jpg").IDString});
  cache_.SetDBActive(true);
  EXPECT_EQ(cache_.Database()->RecordCount(), 2);
  cache_.DeleteCacheRecords({NewItem("/p/b.jpg").IDString, NewItem("/p/c.jpg").IDString});
  EXPECT_EQ(cache_.Database()->RecordCount(), 0);
}

TEST_F(LumigridCacheTest, CleanCacheRemovesRecordsOfMissingFiles) {
  FakeFile file;
  const QString existing = dir_.filePath("here.jpg");
  // Creates an empty file so exactly one of the three cached names exists on disk.
  QFile(existing).open(QIODevice::WriteOnly);
  for (const QString& name : {existing, dir_.filePath("gone1.jpg"), dir_.filePath("gone2.jpg")}) {
    FakeItem item = NewItem(name);
    Load(*session_, item, file);
  }
  // With MissingOnly only records whose file is absent go; a clean without it removes all.
  cache_.CleanCache(/*MissingOnly=*/true, /*BrowsedOnly=*/false, {});
  EXPECT_EQ(cache_.Database()->RecordCount(), 1);
  EXPECT_EQ(StatusOf(NewItem(existing)), tw::kCacheComplete);
  cache_.CleanCache(false, false, {});
  EXPECT_EQ(cache_.Database()->RecordCount(), 0);
}

TEST_F(LumigridCacheTest, PropertiesFollowTheGridRules) {
  const QString oldFile = cache_.Database()->FilePath();
  // A folder that does not exist is ignored and the cache stays open where it was.
  cache_.SetDBLocation(dir_.filePath("does-not-exist"));
  EXPECT_EQ(cache_.DBLocation(), dir_.path());  // ignored
  EXPECT_TRUE(cache_.IsOpen());

  // A new table name opens a file of that name plus ".sqlite" beside the old one, which is left in
  // place.
  cache_.SetDBTableName("Other_1");
  EXPECT_TRUE(cache_.IsOpen());
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath("Other_1.sqlite")));
  EXPECT_TRUE(QFileInfo::exists(oldFile));  // the old cache stays for later

  // An unusable name closes the cache with an error set; restoring a valid name reopens it.
  cache_.SetDBTableName("bad name\"; --");  // refused: the grid runs without a cache
  EXPECT_FALSE(cache_.IsOpen());
  EXPECT_FALSE(cache_.LastError().isEmpty());
  cache_.SetDBTableName("LGthumbs2");
  EXPECT_TRUE(cache_.IsOpen());

  QDir(dir_.path()).mkdir("moved");
  cache_.SetDBLocation(dir_.filePath("moved"));
  EXPECT_TRUE(cache_.IsOpen());
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath("moved/LGthumbs2.sqlite")));
}

TEST_F(LumigridCacheTest, LoaderSessionWorksInItsOwnThread) {
  FakeFile file;
  std::thread loader([&] {
    // Forty distinct keys are loaded in the loader thread while the main thread deletes a key
    // never stored ten times.
    for (int i = 0; i < 40; ++i) {
      FakeItem item = NewItem(QStringLiteral("/p/%1.jpg").arg(i));
      Load(*session_, item, file);
    }
  });
  for (int i = 0; i < 40; i += 4) cache_.DeleteCacheRecord(NewItem("/q/x.jpg").IDString);
  loader.join();
  // Every record from the loader thread survives the concurrent deletes.
  EXPECT_EQ(cache_.Database()->RecordCount(), 40);
}

// The grid's item class goes through the same step: only its load functions are passed in.
TEST_F(LumigridCacheTest, GridItemsLoadThroughTheCache) {
  const QString path = dir_.filePath("pic.jpg");
  ASSERT_TRUE(Gradient(640, 480).save(path, "JPG"));
  // Sets the file name, date, size and key the way a folder scan fills a new item.
  const auto identify = [&](TThumbEx& item) {  // what the folder scan gives a new item
    item.SetFileName(path);
    item.FileDate = tw::FileDate(path);
    item.FileSize = QFileInfo(path).size();
    item.IDString = MakeIDString(path, item.FileSize, item.FileDate);
  };
  const auto load = [&](TThumbEx& item) {
    LoadThroughCache(*session_, item,
                     [&] { item.LoadFromFileWithDrawer(item.FileName_Full, nullptr); },
                     [&] { item.ReadInfoFromFile(item.FileName_Full); });
  };
  TThumbEx first;
  identify(first);
  load(first);
  ASSERT_FALSE(first.Bitmap.isNull());
  EXPECT_EQ(first.Picture_Width, 640);
  EXPECT_EQ(cache_.Database()->Lookup(first.IDString, first.Buffer_ThumbSize).Status,
            tw::kCacheComplete);

  // A complete record serves the next load without the picture file.
  TThumbEx second;
  identify(second);
  // With the picture file removed, the second load can succeed only from the stored record.
  ASSERT_TRUE(QFile::remove(path));
  load(second);
  EXPECT_EQ(second.Bitmap.size(), first.Bitmap.size());
  EXPECT_EQ(second.BufferWidth, first.Bitmap.width());
  EXPECT_EQ(second.Picture_Width, 640);
  EXPECT_EQ(second.Picture_Height, 480);
}

}  // namespace
