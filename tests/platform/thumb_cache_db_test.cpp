#include "platform/thumb_cache_db.h"
#include "common/folder_snapshot.h"
#include "common/sandbox_home.h"
#include "common/side_process.h"

#include "platform/sqlite_db.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <tuple>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using tw::CacheLookup;
using tw::ThumbCacheDb;
using tw::ThumbCacheRecord;

const QString kTable = QStringLiteral("LGthumbs2");

ThumbCacheRecord MakeRecord(const QString& fileName, int thumbSize = 160) {
  ThumbCacheRecord r;
  r.FileName_Full = fileName;
  r.Path = fileName.left(fileName.lastIndexOf(u'/') + 1);
  r.IDString = fileName + QStringLiteral("|1234|45000.5");
  r.FileDate = 45000.5;
  r.ExifFileDate = 44999.25;
  r.ExifXPTitle = QStringLiteral("Title");
  r.ExifXPAuthor = QStringLiteral("Author");
  r.ExifXPComments = QStringLiteral("Comment");
  r.FileSize = 5'000'000'000LL;  // beyond 32 bits
  r.Picture_Res = 300;
  r.Picture_Width = 4000;
  r.Picture_Height = 3000;
  r.ThumbSize = thumbSize;
  r.Thumb = QByteArray("\xff\xd8\x00\x01 jpeg \x00 bytes\xff\xd9", 18);
  return r;
}

// A direct connection to the cache file, for the shapes only a damaged or older cache has.
tw::SqliteDb RawConnection(const ThumbCacheDb& cache) {
  return tw::SqliteDb::Open(cache.FilePath(), tw::SqliteDb::OpenMode::ReadWrite);
}

class ThumbCacheDbTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  QString Folder() const { return dir_.path(); }
  QString Write(const QString& name, const QByteArray& content) {
    const QString path = dir_.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    return path;
  }
  QTemporaryDir dir_;
};

TEST_F(ThumbCacheDbTest, FirstStartCreatesBothTablesWithMarker) {
  ThumbCacheDb cache(Folder(), kTable);
  EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckNoCache);
  ASSERT_TRUE(cache.Activate()) << cache.LastError().toStdString();
  EXPECT_TRUE(cache.IsOpen());
  EXPECT_TRUE(QFileInfo::exists(Folder() + "/LGthumbs2.sqlite"));
  const auto marker = cache.ReadMarker();
  ASSERT_TRUE(marker);
  EXPECT_EQ(marker->DBKind, "TLumigrid DB");
  EXPECT_DOUBLE_EQ(marker->DBVersion, 2.0);
  EXPECT_EQ(marker->Dictionary, ThumbCacheDb::BuildCacheDictionary());
  EXPECT_TRUE(marker->Dictionary.contains("INDEX IX_IDString (IDString NOCASE)"));
  EXPECT_EQ(cache.RecordCount(), 0);

  // The file uses WAL, and a second activation finds a current cache and keeps its records.
  EXPECT_EQ(RawConnection(cache).QueryText("PRAGMA journal_mode"), "wal");
  ASSERT_TRUE(cache.WriteRecord(MakeRecord("/p/a.jpg"), -1, false));
  cache.CloseCache();
  EXPECT_EQ(cache.Lookup("/p/a.jpg|1234|45000.5", 100).Status, tw::kCacheNoRecord);  // closed
  ThumbCacheDb again(Folder(), kTable);
  EXPECT_EQ(again.CheckCache(), ThumbCacheDb::kCheckCurrent);
  ASSERT_TRUE(again.Activate());
  EXPECT_EQ(again.RecordCount(), 1);
}

TEST_F(ThumbCacheDbTest, WriteLookupReadRoundTripsEveryField) {
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  // Quotes, wildcards and non-ASCII text go through as values, never as SQL.
  ThumbCacheRecord in = MakeRecord(QStringLiteral("/p/it's 100%_ Ünïcode \"x\".jpg"));
  in.ExifXPComments = QStringLiteral("'); DROP TABLE LGthumbs2; --");
  ASSERT_TRUE(cache.WriteRecord(in, -1, false));

  const CacheLookup found = cache.Lookup(in.IDString, 160);
  EXPECT_EQ(found.Status, tw::kCacheComplete);
  ASSERT_GT(found.Rec, 0);
  const auto out = cache.ReadRecord(found.Rec);
  ASSERT_TRUE(out);
  EXPECT_EQ(out->Rec, found.Rec);
  EXPECT_EQ(out->DBKind, "TLumigrid DB");
  EXPECT_DOUBLE_EQ(out->DBVersion, 2.0);
  EXPECT_EQ(out->IDString, in.IDString);
  EXPECT_EQ(out->Path, in.Path);
  EXPECT_EQ(out->FileName_Full, in.FileName_Full);
  EXPECT_DOUBLE_EQ(out->FileDate, in.FileDate);
  EXPECT_DOUBLE_EQ(out->ExifFileDate, in.ExifFileDate);
  EXPECT_EQ(out->ExifXPTitle, in.ExifXPTitle);
  EXPECT_EQ(out->ExifXPAuthor, in.ExifXPAuthor);
  EXPECT_EQ(out->ExifXPComments, in.ExifXPComments);
  EXPECT_EQ(out->FileSize, in.FileSize);
  EXPECT_EQ(out->Picture_Res, in.Picture_Res);
  EXPECT_EQ(out->Picture_Width, in.Picture_Width);
  EXPECT_EQ(out->Picture_Height, in.Picture_Height);
  EXPECT_EQ(out->ThumbSize, in.ThumbSize);
  EXPECT_EQ(out->Thumb, in.Thumb);

  // Editing without the thumbnail keeps the stored one; an insert of a known key updates it.
  ThumbCacheRecord edited = in;
  edited.ExifXPTitle = "New title";
  edited.Thumb = "other";
  ASSERT_TRUE(cache.WriteRecord(edited, found.Rec, /*keepThumb=*/true));
  EXPECT_EQ(cache.ReadRecord(found.Rec)->Thumb, in.Thumb);
  EXPECT_EQ(cache.ReadRecord(found.Rec)->ExifXPTitle, "New title");
  ASSERT_TRUE(cache.WriteRecord(edited, -1, false));
  EXPECT_EQ(cache.RecordCount(), 1);
  EXPECT_EQ(cache.ReadRecord(found.Rec)->Thumb, "other");
  EXPECT_FALSE(cache.ReadRecord(found.Rec + 100));
}

// A record's PendingOrientation reads as stored when it is an integer of int's range (what a
// load wrote, or any such number: which of them a load leaves is the loader's to judge), as none
// for NULL, and otherwise as kUnreadablePendingOrientation: never narrowed into a number a load
// leaves (2^40 would read as 0, a text or blob as 0).
TEST_F(ThumbCacheDbTest, APendingOrientationReadsAsStoredOrAsUnreadable) {
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  ThumbCacheRecord in = MakeRecord("/p/a.jpg");
  in.PendingOrientation = 6;
  ASSERT_TRUE(cache.WriteRecord(in, -1, false));
  const qint64 rec = cache.Lookup(in.IDString, 160).Rec;
  ASSERT_EQ(cache.ReadRecord(rec)->PendingOrientation, std::optional<int>(6));

  constexpr int kUnreadable = tw::kUnreadablePendingOrientation;
  const struct {
    const char* stored;  // an SQL value
    std::optional<int> reads;
  } cases[] = {
      {"NULL", std::nullopt},
      {"0", 0},
      {"8", 8},
      {"9", 9},
      {"-1", -1},
      {"2147483647", 2147483647},
      {"2147483648", kUnreadable},
      {"1099511627776", kUnreadable},
      {"-1099511627776", kUnreadable},
      {"'turn'", kUnreadable},
      {"'6'", 6},  // the field's integer affinity stores a text that is a number as one
      {"X'06'", kUnreadable},
      {"6.5", kUnreadable},
  };
  auto session = cache.NewSession();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    RawConnection(cache).Exec(QStringLiteral("UPDATE LGthumbs2 SET PendingOrientation = %1")
                                  .arg(QLatin1String(c.stored)));
    const auto record = cache.ReadRecord(rec);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->PendingOrientation, c.reads);
    EXPECT_EQ(record->Thumb, in.Thumb);  // the rest of the record reads as ever
    const auto viaSession = session->ReadRecord(rec);
    ASSERT_TRUE(viaSession);
    EXPECT_EQ(viaSession->PendingOrientation, c.reads);
  }
}

TEST_F(ThumbCacheDbTest, LookupIgnoresCaseButPrefersTheExactKey) {
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  ThumbCacheRecord upper = MakeRecord("/p/IMG_1.JPG");
  ASSERT_TRUE(cache.WriteRecord(upper, -1, false));

  const CacheLookup viaCase = cache.Lookup(upper.IDString.toLower(), 100);
  EXPECT_EQ(viaCase.Status, tw::kCacheComplete);
  EXPECT_EQ(cache.ReadRecord(viaCase.Rec)->IDString, upper.IDString);

  // Linux allows both names in one folder: each finds its own record.
  ThumbCacheRecord lower = MakeRecord("/p/img_1.jpg");
  lower.ExifXPTitle = "lower";
  ASSERT_TRUE(cache.WriteRecord(lower, -1, false));
  EXPECT_EQ(cache.RecordCount(), 2);
  EXPECT_EQ(cache.ReadRecord(cache.Lookup(lower.IDString, 100).Rec)->ExifXPTitle, "lower");
  EXPECT_EQ(cache.ReadRecord(cache.Lookup(upper.IDString, 100).Rec)->ExifXPTitle, "Title");
}

struct StatusCase {
  const char* name;
  int storedThumbSize;
  double exifDate;
  const char* nullField;  // set to NULL by hand, or nullptr
  int bufferThumbSize;
  quint8 status;
};

class ThumbCacheStatus : public ThumbCacheDbTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ThumbCacheStatus, LookupGivesTheStatusOfTheStoredRecord) {
  const StatusCase& c = GetParam();
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  ThumbCacheRecord r = MakeRecord("/p/a.jpg", c.storedThumbSize);
  r.ExifFileDate = c.exifDate;
  ASSERT_TRUE(cache.WriteRecord(r, -1, false));
  if (c.nullField) {
    tw::SqliteDb raw = RawConnection(cache);
    raw.Exec(QStringLiteral("UPDATE LGthumbs2 SET %1 = NULL").arg(QLatin1String(c.nullField)));
  }
  const CacheLookup found = cache.Lookup(r.IDString, c.bufferThumbSize);
  EXPECT_EQ(found.Status, c.status);
  EXPECT_GT(found.Rec, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThumbCacheStatus,
    ::testing::Values(StatusCase{"Complete", 160, 44999.0, nullptr, 160, tw::kCacheComplete},
                      StatusCase{"NoExifDateStoredAsZero", 160, 0.0, nullptr, 160, tw::kCacheComplete},
                      StatusCase{"NegativeExifDate", 160, -1.0, nullptr, 160, tw::kCacheFactsMissing},
                      StatusCase{"BiggerBufferNow", 100, 44999.0, nullptr, 160, tw::kCacheThumbTooSmall},
                      StatusCase{"NegativeThumbSize", -5, 44999.0, nullptr, 0, tw::kCacheThumbTooSmall},
                      StatusCase{"NullThumbSize", 160, 44999.0, "ThumbSize", 100, tw::kCacheThumbTooSmall},
                      StatusCase{"NullWidth", 160, 44999.0, "Picture_Width", 160, tw::kCacheFactsMissing},
                      StatusCase{"NullHeight", 160, 44999.0, "Picture_Height", 160, tw::kCacheFactsMissing},
                      StatusCase{"NullExifDate", 160, 44999.0, "ExifFileDate", 160, tw::kCacheFactsMissing}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ThumbCacheDbTest, KeysWithoutRecordEmptyOrTooLong) {
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  const QString key254 = "/" + QString(253, u'k');
  const QString key255 = "/" + QString(254, u'k');

  EXPECT_EQ(cache.Lookup("/nothing", 100).Status, tw::kCacheNoRecord);
  EXPECT_EQ(cache.Lookup("/nothing", 100).Rec, -1);
  EXPECT_EQ(cache.Lookup("", 100).Status, tw::kCacheNoRecord);
  EXPECT_EQ(cache.Lookup(key255, 100).Status, tw::kCacheKeyTooLong);

  ThumbCacheRecord r = MakeRecord("/p/a.jpg");
  r.IDString = key255;
  EXPECT_FALSE(cache.WriteRecord(r, -1, false));  // never stored
  r.IDString = "";
  EXPECT_FALSE(cache.WriteRecord(r, -1, false));
  EXPECT_EQ(cache.RecordCount(), 0);
  r.IDString = key254;
  EXPECT_TRUE(cache.WriteRecord(r, -1, false));
  EXPECT_EQ(cache.Lookup(key254, 100).Status, tw::kCacheComplete);
}

TEST_F(ThumbCacheDbTest, DeletesRecordsOfChangedAndVanishedFiles) {
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  const QStringList names = {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg", "/p/d.jpg"};
  for (const QString& n : names) ASSERT_TRUE(cache.WriteRecord(MakeRecord(n), -1, false));
  const auto id = [](const QString& n) { return MakeRecord(n).IDString; };

  EXPECT_TRUE(cache.DeleteById(id("/p/a.jpg")));  // a changed file's old key
  EXPECT_FALSE(cache.DeleteById(id("/p/a.jpg")));
  EXPECT_FALSE(cache.DeleteById(""));
  // Vanished files in one go; the second key matches only by letter case.
  EXPECT_EQ(cache.DeleteByIds({id("/p/b.jpg"), id("/p/C.JPG"), id("/p/zzz.jpg")}), 2);
  EXPECT_EQ(cache.RecordCount(), 1);
  EXPECT_EQ(cache.Lookup(id("/p/d.jpg"), 100).Status, tw::kCacheComplete);
}

struct CleanCase {
  const char* name;
  bool missingOnly;
  bool browsedOnly;
  QStringList kept;  // file names left after cleaning
};

class ThumbCacheClean : public ThumbCacheDbTest, public ::testing::WithParamInterface<CleanCase> {};

TEST_P(ThumbCacheClean, DeletesWhatTheOptionsSelect) {
  const CleanCase& c = GetParam();
  // Browsed folder "in_%" holds an existing file and two consecutive missing ones; folder
  // "inX_" would match "in_%" as a LIKE pattern, and "IN_%" differs only in case.
  QDir(Folder()).mkpath("in_%");
  QDir(Folder()).mkpath("inX_");
  const QString in = Folder() + "/in_%/";
  const QString other = Folder() + "/inX_/";
  const QString upper = Folder() + "/IN_%/";
  QFile(in + "here.jpg").open(QIODevice::WriteOnly);
  QFile(other + "here.jpg").open(QIODevice::WriteOnly);

  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  const QStringList all = {in + "here.jpg", in + "gone1.jpg", in + "gone2.jpg",
                           other + "here.jpg", other + "gone.jpg", upper + "gone.jpg"};
  for (const QString& n : all) ASSERT_TRUE(cache.WriteRecord(MakeRecord(n), -1, false));

  cache.Clean(c.missingOnly, c.browsedOnly, {Folder() + "/in_%"});

  QStringList kept;
  for (const QString& n : all)
    if (cache.Lookup(MakeRecord(n).IDString, 100).Status != tw::kCacheNoRecord)
      kept << n.mid(Folder().size() + 1);
  EXPECT_EQ(kept, c.kept);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ThumbCacheClean,
    ::testing::Values(
        CleanCase{"Missing", true, false, {"in_%/here.jpg", "inX_/here.jpg"}},
        CleanCase{"Browsed", false, true, {"inX_/here.jpg", "inX_/gone.jpg", "IN_%/gone.jpg"}},
        CleanCase{"MissingAndBrowsed", true, true,
                  {"in_%/here.jpg", "inX_/here.jpg", "inX_/gone.jpg", "IN_%/gone.jpg"}},
        CleanCase{"Everything", false, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Builds the cache file by hand the way an older build might have left it.
void MakeOldCache(const QString& path, const QString& mainTableSql, const QString& kind,
                  double version) {
  tw::SqliteDb db = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWriteCreate);
  db.Exec(mainTableSql);
  db.Exec("CREATE TABLE LGthumbs2_Dict(DBKind TEXT, DBVersion REAL, Dictionary BLOB)");
  tw::SqliteStatement st = db.Prepare("INSERT INTO LGthumbs2_Dict VALUES(?1, ?2, x'00')");
  st.Bind(1, kind).Bind(2, version).Run();
}

TEST_F(ThumbCacheDbTest, RestructureKeepsTheDataOfSameNamedFields) {
  const QString path = tw::CacheFilePath(Folder(), kTable);
  // Fewer fields than now (no Picture_* or ExifXP*), one that is gone now, and a key twice.
  MakeOldCache(path,
               "CREATE TABLE LGthumbs2(Rec INTEGER PRIMARY KEY, IDString TEXT, filename_full TEXT, "
               "FileDate REAL, ExifFileDate REAL, ThumbSize INTEGER, Obsolete TEXT, Thumb BLOB)",
               "TLumigrid DB", 1.0);
  {
    tw::SqliteDb db = tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite);
    tw::SqliteStatement st = db.Prepare("INSERT INTO LGthumbs2 VALUES(?1, ?2, ?3, 45000, 44000, 160, 'x', ?4)");
    st.Bind(1, 7).Bind(2, QString("/p/a.jpg|1")).Bind(3, QString("/p/a.jpg")).BindBlob(4, "JPEG-A").Run();
    st.Reset();
    st.Bind(1, 9).Bind(2, QString("/p/b.jpg|1")).Bind(3, QString("/p/b.jpg")).BindBlob(4, "JPEG-B").Run();
    st.Reset();
    st.Bind(1, 11).Bind(2, QString("/p/a.jpg|1")).Bind(3, QString("/p/dup.jpg")).BindBlob(4, "DUP").Run();
  }
  ThumbCacheDb cache(Folder(), kTable);
  EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckOtherVersion);
  ASSERT_TRUE(cache.Activate()) << cache.LastError().toStdString();
  EXPECT_EQ(cache.RecordCount(), 2);
  EXPECT_DOUBLE_EQ(cache.ReadMarker()->DBVersion, 2.0);
  EXPECT_EQ(cache.ReadMarker()->Dictionary, ThumbCacheDb::BuildCacheDictionary());

  const CacheLookup a = cache.Lookup("/p/a.jpg|1", 160);
  EXPECT_EQ(a.Rec, 7);  // record numbers survive
  EXPECT_EQ(a.Status, tw::kCacheFactsMissing);  // the picture size was never stored
  const auto rec = cache.ReadRecord(a.Rec);
  EXPECT_EQ(rec->FileName_Full, "/p/a.jpg");  // field names match regardless of case
  EXPECT_EQ(rec->Thumb, "JPEG-A");
  EXPECT_DOUBLE_EQ(rec->FileDate, 45000);
  EXPECT_EQ(cache.ReadRecord(cache.Lookup("/p/b.jpg|1", 160).Rec)->Thumb, "JPEG-B");

  // New records continue after the old numbers, and the next start finds a current cache.
  ASSERT_TRUE(cache.WriteRecord(MakeRecord("/p/new.jpg"), -1, false));
  EXPECT_GT(cache.Lookup(MakeRecord("/p/new.jpg").IDString, 100).Rec, 11);
  cache.CloseCache();
  EXPECT_EQ(ThumbCacheDb(Folder(), kTable).CheckCache(), ThumbCacheDb::kCheckCurrent);
}

TEST_F(ThumbCacheDbTest, OlderVersionWithTheSameSchemaOnlyGetsANewMarker) {
  {
    ThumbCacheDb cache(Folder(), kTable);
    ASSERT_TRUE(cache.Activate());
    ASSERT_TRUE(cache.WriteRecord(MakeRecord("/p/a.jpg"), -1, false));
  }
  {
    ThumbCacheDb probe(Folder(), kTable);
    tw::SqliteDb raw = tw::SqliteDb::Open(probe.FilePath(), tw::SqliteDb::OpenMode::ReadWrite);
    raw.Exec("UPDATE LGthumbs2_Dict SET DBVersion = 1.0");
  }
  ThumbCacheDb cache(Folder(), kTable);
  EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckOtherVersion);
  ASSERT_TRUE(cache.Activate());
  EXPECT_DOUBLE_EQ(cache.ReadMarker()->DBVersion, 2.0);
  EXPECT_EQ(cache.RecordCount(), 1);
}

// A writable cache of the release before the turn-mark field: the field is appended in place.
// The table is not copied (a copy rewrites every thumbnail, and doubles the file for a while):
// it keeps its first page, and every record keeps its number and its thumbnail, now without a
// mark. The next opening finds the cache current.
TEST_F(ThumbCacheDbTest, EarlierCacheGetsTheTurnMarkFieldInPlaceNotByACopy) {
  const auto rootPage = [&](const ThumbCacheDb& cache) {
    return RawConnection(cache).QueryText(
        "SELECT rootpage FROM sqlite_master WHERE type = 'table' AND name = 'LGthumbs2'");
  };
  QList<qint64> recs;
  {
    ThumbCacheDb cache(Folder(), kTable);
    ASSERT_TRUE(cache.Activate());
    for (int i = 0; i < 40; ++i) {
      ThumbCacheRecord r = MakeRecord(QStringLiteral("/p/%1.jpg").arg(i));
      r.Thumb = QByteArray(20000, char('a' + i % 26));  // overflow pages, as real thumbnails have
      r.PendingOrientation = 6;
      ASSERT_TRUE(cache.WriteRecord(r, -1, false));
      recs << cache.Lookup(r.IDString, 160).Rec;
    }
  }
  ThumbCacheDb probe(Folder(), kTable);
  RawConnection(probe).Exec("ALTER TABLE LGthumbs2 DROP COLUMN PendingOrientation");
  const QString before = rootPage(probe);
  ASSERT_FALSE(before.isEmpty());

  ThumbCacheDb cache(Folder(), kTable);
  EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckOtherVersion);
  ASSERT_TRUE(cache.Activate()) << cache.LastError().toStdString();
  EXPECT_FALSE(cache.IsReadOnly());
  EXPECT_EQ(rootPage(cache), before) << "the table was rebuilt, not given the field in place";
  EXPECT_EQ(cache.ReadMarker()->Dictionary, ThumbCacheDb::BuildCacheDictionary());
  EXPECT_EQ(cache.RecordCount(), recs.size());
  for (int i = 0; i < recs.size(); ++i) {
    const ThumbCacheRecord r = MakeRecord(QStringLiteral("/p/%1.jpg").arg(i));
    const CacheLookup found = cache.Lookup(r.IDString, 160);
    EXPECT_EQ(found.Rec, recs[i]);
    const auto back = cache.ReadRecord(found.Rec);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Thumb, QByteArray(20000, char('a' + i % 26)));
    EXPECT_EQ(back->PendingOrientation, std::nullopt);
  }
  cache.CloseCache();
  EXPECT_EQ(ThumbCacheDb(Folder(), kTable).CheckCache(), ThumbCacheDb::kCheckCurrent);
}

TEST_F(ThumbCacheDbTest, ForeignKindOrMissingMarkerIsBuiltAnew) {
  const QString path = tw::CacheFilePath(Folder(), kTable);
  const QString oldTable = "CREATE TABLE LGthumbs2(Rec INTEGER PRIMARY KEY, IDString TEXT)";
  for (const QString& kind : {QString("Other DB"), QString("tlumigrid db")}) {
    QFile::remove(path);
    MakeOldCache(path, oldTable, kind, 2.0);
    tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite).Exec("INSERT INTO LGthumbs2 VALUES(1, 'k')");
    ThumbCacheDb cache(Folder(), kTable);
    EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckNoCache);
    ASSERT_TRUE(cache.Activate());
    EXPECT_EQ(cache.RecordCount(), 0);
  }
  {
    ThumbCacheDb probe(Folder(), kTable);
    ASSERT_TRUE(probe.Activate());
    ASSERT_TRUE(probe.WriteRecord(MakeRecord("/p/a.jpg"), -1, false));
  }
  tw::SqliteDb::Open(path, tw::SqliteDb::OpenMode::ReadWrite).Exec("DROP TABLE LGthumbs2_Dict");
  ThumbCacheDb cache(Folder(), kTable);
  EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckNoCache);
  ASSERT_TRUE(cache.Activate());
  EXPECT_EQ(cache.RecordCount(), 0);
  EXPECT_TRUE(cache.ReadMarker());
}

TEST_F(ThumbCacheDbTest, GarbageOrTruncatedFileIsRebuilt) {
  const QString path = tw::CacheFilePath(Folder(), kTable);
  // A full cache to cut short: enough records that the tables span many pages.
  {
    ThumbCacheDb cache(Folder(), kTable);
    ASSERT_TRUE(cache.Activate());
    for (int i = 0; i < 200; ++i) {
      ThumbCacheRecord r = MakeRecord(QStringLiteral("/p/%1.jpg").arg(i));
      r.Thumb = QByteArray(3000, char('a' + i % 26));
      ASSERT_TRUE(cache.WriteRecord(r, -1, false));
    }
  }
  QFile full(path);
  ASSERT_TRUE(full.open(QIODevice::ReadOnly));
  const QByteArray content = full.readAll();
  full.close();
  ASSERT_GT(content.size(), 100000);

  const QList<QByteArray> damaged = {
      QByteArray("this is no database, just text\n").repeated(200),
      content.left(content.size() / 2),
      content.left(50),  // shorter than the header
  };
  for (const QByteArray& bytes : damaged) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    f.close();
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
    ThumbCacheDb cache(Folder(), kTable);
    EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckNoCache);
    ASSERT_TRUE(cache.Activate()) << cache.LastError().toStdString();
    EXPECT_EQ(cache.RecordCount(), 0);
    EXPECT_TRUE(cache.WriteRecord(MakeRecord("/p/a.jpg"), -1, false));
  }
}

TEST_F(ThumbCacheDbTest, DamageMetByASessionIsRepairedByTheOwner) {
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  for (int i = 0; i < 50; ++i)
    ASSERT_TRUE(cache.WriteRecord(MakeRecord(QStringLiteral("/p/%1.jpg").arg(i)), -1, false));
  cache.CloseCache();  // checkpoints: every page is in the main file now
  ASSERT_TRUE(cache.Activate());
  // Overwrite every page after the first (schema) page with garbage under the open cache.
  {
    QFile f(cache.FilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 size = f.size();
    f.seek(8192);
    f.write(QByteArray(size - 8192, '\x5a'));
  }
  auto session = cache.NewSession();
  EXPECT_EQ(session->Lookup(MakeRecord("/p/1.jpg").IDString, 100).Status, tw::kCacheNoRecord);
  EXPECT_FALSE(session->WriteRecord(MakeRecord("/p/x.jpg"), -1, false));

  cache.RepairIfDamaged();
  EXPECT_TRUE(cache.IsOpen());
  EXPECT_EQ(cache.RecordCount(), 0);
  EXPECT_TRUE(session->WriteRecord(MakeRecord("/p/x.jpg"), -1, false));  // reopened
  EXPECT_EQ(cache.RecordCount(), 1);
}

// Damage in the middle of the file (real garbage over whole pages of a closed cache): opening
// does not read the whole file, so it opens as current; the first use that meets the damage
// rebuilds the cache, quietly, and the cache goes on working.
TEST_F(ThumbCacheDbTest, MiddleDamageOpensAndTheFirstUseThatMeetsItRebuilds) {
  constexpr int kRecords = 300;
  const auto id = [](int i) { return MakeRecord(QStringLiteral("/p/%1.jpg").arg(i)).IDString; };
  {
    ThumbCacheDb cache(Folder(), kTable);
    ASSERT_TRUE(cache.Activate());
    for (int i = 0; i < kRecords; ++i) {
      ThumbCacheRecord r = MakeRecord(QStringLiteral("/p/%1.jpg").arg(i));
      r.Thumb = QByteArray(3000, char('a' + i % 26));
      ASSERT_TRUE(cache.WriteRecord(r, -1, false));
    }
  }  // closed: checkpointed, no log beside the file
  const QString path = tw::CacheFilePath(Folder(), kTable);
  ASSERT_FALSE(QFileInfo::exists(path + "-wal"));
  const qint64 size = QFileInfo(path).size();
  ASSERT_GT(size, 100 * 8192);
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    const qint64 from = (size * 2 / 5) / 8192 * 8192;
    const qint64 to = (size * 3 / 5) / 8192 * 8192;
    f.seek(from);
    f.write(QByteArray(to - from, '\x5a'));
  }

  ThumbCacheDb cache(Folder(), kTable);
  EXPECT_EQ(cache.CheckCache(), ThumbCacheDb::kCheckCurrent) << "no full-file check at open";
  ASSERT_TRUE(cache.Activate()) << cache.LastError().toStdString();
  ASSERT_TRUE(cache.IsOpen());
  EXPECT_EQ(cache.Lookup(id(0), 100).Status, tw::kCacheComplete) << "the intact start is served";

  // Every record in turn, as the loader would: lookup, then read. One of them meets the damage,
  // and that use replaces the file by a new, empty cache.
  bool rebuilt = false;
  for (int i = 0; i < kRecords && !rebuilt; ++i) {
    const CacheLookup found = cache.Lookup(id(i), 100);
    if (found.Rec >= 0) cache.ReadRecord(found.Rec);
    rebuilt = QFileInfo(path).size() < size / 2;
  }
  EXPECT_TRUE(rebuilt) << "the damage was never met or never repaired";
  EXPECT_TRUE(cache.IsOpen());
  EXPECT_EQ(cache.Lookup(id(kRecords - 1), 100).Status, tw::kCacheNoRecord);
  ASSERT_TRUE(cache.WriteRecord(MakeRecord("/p/new.jpg"), -1, false));
  EXPECT_EQ(cache.Lookup(MakeRecord("/p/new.jpg").IDString, 100).Status, tw::kCacheComplete);
  EXPECT_EQ(RawConnection(cache).QueryText("PRAGMA integrity_check"), "ok");
}

TEST_F(ThumbCacheDbTest, HostileTableNamesAreRefused) {
  const QStringList bad = {"",
                           "x\"; DROP TABLE y; --",
                           "a b",
                           "a-b",
                           "../up",
                           "sqlite_master",
                           "SQLITE_x",
                           QString::fromUtf8("Bilder\xc3\xa4"),
                           QString(65, u'a')};
  for (const QString& name : bad) {
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(tw::IsValidCacheTableName(name));
    ThumbCacheDb cache(Folder(), name);
    EXPECT_FALSE(cache.Activate());
    EXPECT_FALSE(cache.IsOpen());
    EXPECT_FALSE(cache.WriteRecord(MakeRecord("/p/a.jpg"), -1, false));
    EXPECT_TRUE(tw::DefaultCacheFolder(name).isEmpty());
  }
  EXPECT_TRUE(QDir(Folder()).isEmpty());
  for (const QString& name : {QString("LGthumbs"), QString("a_1"), QString(64, u'Z')})
    EXPECT_TRUE(tw::IsValidCacheTableName(name)) << name.toStdString();
}

TEST_F(ThumbCacheDbTest, MissingFolderLeavesTheCacheClosed) {
  ThumbCacheDb cache(Folder() + "/absent", kTable);
  EXPECT_FALSE(cache.Activate());
  EXPECT_FALSE(cache.LastError().isEmpty());
  EXPECT_EQ(cache.Lookup("/p/a.jpg", 100).Status, tw::kCacheNoRecord);
  EXPECT_FALSE(QFileInfo::exists(Folder() + "/absent"));
}

TEST_F(ThumbCacheDbTest, DefaultFolderIsPrivateInTheUserCache) {
  QString folder;
  {
    const ScopedEnvironment env{{"XDG_CACHE_HOME", QFile::encodeName(Folder())}};
    folder = tw::DefaultCacheFolder(kTable);
  }

  EXPECT_EQ(folder, Folder() + "/tarnwick/LGthumbs2");
  const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
  for (const QString& path : {Folder() + "/tarnwick", folder}) {
    const auto perms = QFileInfo(path).permissions();
    EXPECT_EQ(perms & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser),
              ownerOnly) << path.toStdString();
  }
  ThumbCacheDb cache(folder, kTable);
  EXPECT_TRUE(cache.Activate());
}

TEST_F(ThumbCacheDbTest, SessionsInTwoThreadsReadAndWriteTogether) {
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  constexpr int kPerThread = 150;
  std::atomic<int> failures{0};
  const auto work = [&](std::unique_ptr<tw::ThumbCacheSession> session, QString prefix) {
    for (int i = 0; i < kPerThread; ++i) {
      const ThumbCacheRecord r = MakeRecord(QStringLiteral("/%1/%2.jpg").arg(prefix).arg(i));
      const CacheLookup before = session->Lookup(r.IDString, 100);
      if (before.Status != tw::kCacheNoRecord || !session->WriteRecord(r, -1, false)) ++failures;
      const CacheLookup after = session->Lookup(r.IDString, 100);
      const auto back = session->ReadRecord(after.Rec);
      if (after.Status != tw::kCacheComplete || !back || back->Thumb != r.Thumb) ++failures;
      if (!session->WriteRecord(r, after.Rec, true)) ++failures;
    }
  };
  std::thread a(work, cache.NewSession(), QStringLiteral("a"));
  std::thread b(work, cache.NewSession(), QStringLiteral("b"));
  // The owner keeps deleting what it finds meanwhile, as list building does.
  for (int i = 0; i < kPerThread; i += 10)
    cache.DeleteById(MakeRecord(QStringLiteral("/gone/%1.jpg").arg(i)).IDString);
  a.join();
  b.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(cache.RecordCount(), 2 * kPerThread);
}

TEST_F(ThumbCacheDbTest, SessionFollowsTheOwnerThroughCloseAndRebuild) {
  ThumbCacheDb cache(Folder(), kTable);
  auto session = cache.NewSession();
  EXPECT_FALSE(session->IsOpen());  // nothing opened yet
  ASSERT_TRUE(cache.Activate());
  const ThumbCacheRecord r = MakeRecord("/p/a.jpg");
  ASSERT_TRUE(session->WriteRecord(r, -1, false));
  cache.CloseCache();
  EXPECT_EQ(session->Lookup(r.IDString, 100).Status, tw::kCacheNoRecord);
  EXPECT_FALSE(session->WriteRecord(MakeRecord("/p/b.jpg"), -1, false));
  ASSERT_TRUE(cache.Activate());
  EXPECT_EQ(session->Lookup(r.IDString, 100).Status, tw::kCacheComplete);
  cache.CreateCache();  // a rebuild replaces the file under the session
  EXPECT_EQ(session->Lookup(r.IDString, 100).Status, tw::kCacheNoRecord);
  EXPECT_TRUE(session->WriteRecord(r, -1, false));
  EXPECT_EQ(cache.RecordCount(), 1);
}

}  // namespace

// A cache file of an earlier release. The first release (revision 0: its user version never
// set) decoded TIFF pictures before they followed their Orientation tag, so their thumbnails may
// show the picture mirrored. Revision 1 read BMP bit fields not 8 bits wide wrongly (10-bit ones
// black) and took the fourth byte of a 32-bit BMP for alpha, and divided a TIFF's colours by an
// extra sample of no stated kind. Opening a cache of either drops its TIFF- and BMP-family
// records, whatever the case of the extension, keeps every other (a 16-bit PNG's thumbnail,
// rounded now where it was cut, differs by one level at most), and notes the revision; the
// records written afterwards stay through the next opening. Alike when the cache lacks the
// turn-mark field (added in place) or has an older marker version (the restructured path).
struct EarlierCache {
  const char* name;
  int revision;
  bool withTurnMarks;  // has the PendingOrientation field (revision 1 of the release before)
  bool olderMarker;    // its marker's DBVersion is 1.0
};

void PrintTo(const EarlierCache& c, std::ostream* os) { *os << c.name; }

class ThumbCacheEarlierRelease : public ThumbCacheDbTest,
                                 public ::testing::WithParamInterface<EarlierCache> {};

TEST_P(ThumbCacheEarlierRelease, DropsTheThumbnailsItMadeOtherwiseAndKeepsTheRest) {
  const EarlierCache& earlier = GetParam();
  // Every name of the families: TIFF, fax files in a TIFF wrapping, and BMP.
  const QStringList outdated = {"/p/scan.tif", "/p/SCAN2.TIFF", "/p/fax.Fax", "/p/fax.g3f",
                                "/p/FAX2.G3N", "/p/ten.bmp", "/p/FIELDS.DIB", "/p/run.Rle"};
  const QStringList others = {"/p/photo.jpg", "/p/tif.png", "/p/tiff/raw.nef", "/p/x.tif.jpg",
                              "/p/bmp/deep16.png", "/p/x.bmp.jpg", "/p/icon.ico"};
  {
    ThumbCacheDb cache(Folder(), kTable);
    ASSERT_TRUE(cache.Activate());
    for (const QString& name : outdated + others)
      ASSERT_TRUE(cache.WriteRecord(MakeRecord(name), -1, false));
  }
  {
    // The file as the earlier release left it.
    ThumbCacheDb probe(Folder(), kTable);
    tw::SqliteDb raw = RawConnection(probe);
    raw.Exec(QStringLiteral("PRAGMA user_version=%1").arg(earlier.revision));
    if (!earlier.withTurnMarks) raw.Exec("ALTER TABLE LGthumbs2 DROP COLUMN PendingOrientation");
    if (earlier.olderMarker) raw.Exec("UPDATE LGthumbs2_Dict SET DBVersion = 1.0");
  }
  ThumbCacheDb cache(Folder(), kTable);
  ASSERT_TRUE(cache.Activate());
  for (const QString& name : outdated)
    EXPECT_EQ(cache.Lookup(MakeRecord(name).IDString, 160).Status, tw::kCacheNoRecord) << name.toStdString();
  for (const QString& name : others)
    EXPECT_EQ(cache.Lookup(MakeRecord(name).IDString, 160).Status, tw::kCacheComplete) << name.toStdString();
  EXPECT_EQ(cache.RecordCount(), others.size());
  EXPECT_EQ(RawConnection(cache).QueryText("PRAGMA user_version"), "2");

  // Made anew by this release: kept.
  ASSERT_TRUE(cache.WriteRecord(MakeRecord(outdated[0]), -1, false));
  ASSERT_TRUE(cache.WriteRecord(MakeRecord(outdated[5]), -1, false));
  cache.CloseCache();
  ThumbCacheDb again(Folder(), kTable);
  EXPECT_EQ(again.CheckCache(), ThumbCacheDb::kCheckCurrent);
  ASSERT_TRUE(again.Activate());
  EXPECT_EQ(again.Lookup(MakeRecord(outdated[0]).IDString, 160).Status, tw::kCacheComplete);
  EXPECT_EQ(again.Lookup(MakeRecord(outdated[5]).IDString, 160).Status, tw::kCacheComplete);
  EXPECT_EQ(again.RecordCount(), others.size() + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Marker, ThumbCacheEarlierRelease,
    ::testing::Values(EarlierCache{"Revision0SameMarkerVersion", 0, true, false},
                      EarlierCache{"Revision0OlderMarkerVersion", 0, true, true},
                      EarlierCache{"Revision0WithoutTurnMarks", 0, false, false},
                      EarlierCache{"Revision1SameMarkerVersion", 1, true, false},
                      EarlierCache{"Revision1OlderMarkerVersion", 1, true, true},
                      EarlierCache{"Revision1WithoutTurnMarks", 1, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

namespace {

// ---- A cache file its user cannot write

const QString kEarlierJpeg = QStringLiteral("/p/photo.jpg");
const QString kGoneJpeg = QStringLiteral("/p/gone.jpg");  // its record deleted by that release
// The turn mark of the JPEG's record in a cache of the release before (which kept marks).
constexpr int kEarlierMark = 6;
// Names of the TIFF and BMP families, whose thumbnails earlier releases made otherwise.
const QStringList kEarlierOutdated = {QStringLiteral("/p/scan.TIF"), QStringLiteral("/p/fax.g3f"),
                                      QStringLiteral("/p/ten.bmp"),
                                      QStringLiteral("/p/fields.DIB")};
const char* const kUnwritableFolderVariable = "TW_UNWRITABLE_CACHE_FOLDER";
const char* const kUnwritableOutcomeVariable = "TW_UNWRITABLE_CACHE_OUTCOME";
const char* const kUnwritableHeldVariable = "TW_UNWRITABLE_CACHE_HELD";

// What the cache file holds.
enum class Held {
  FirstRelease,                  // revision 0, without the turn-mark field
  FirstReleaseLeftWithItsLog,    // its last change still in the log beside it, with its index
  PreviousRelease,               // revision 1, with the turn-mark field
  PreviousReleaseLeftWithItsLog,
  NotADatabase,
  AnotherProgramsTables,
  OursWithoutAField,
};

const char* Name(Held held) {
  static const char* const names[] = {"FirstRelease",    "FirstReleaseLeftWithItsLog",
                                      "PreviousRelease", "PreviousReleaseLeftWithItsLog",
                                      "NotADatabase",    "AnotherProgramsTables",
                                      "OursWithoutAField"};
  return names[int(held)];
}

bool OfThePreviousRelease(Held held) {
  return held == Held::PreviousRelease || held == Held::PreviousReleaseLeftWithItsLog;
}

bool LeftWithItsLog(Held held) {
  return held == Held::FirstReleaseLeftWithItsLog || held == Held::PreviousReleaseLeftWithItsLog;
}

// What the cache in a folder it cannot write (or of a file it cannot write) comes to.
enum class Outcome {
  ServedAsItStands,  // a sound cache of ours: read, never changed
  MadeAnew,          // damaged or not ours, in a folder that can be written: deleted, made anew
  NoCache,           // damaged or not ours, in a folder that cannot be written: none this run
};

// The cache's warnings logged while it lives; any other message goes on as before.
class CapturedWarnings {
 public:
  CapturedWarnings() {
    Lines().clear();
    Previous() = qInstallMessageHandler(&Capture);
  }
  ~CapturedWarnings() { qInstallMessageHandler(Previous()); }
  static QStringList& Lines() {
    static QStringList lines;
    return lines;
  }

 private:
  static QtMessageHandler& Previous() {
    static QtMessageHandler previous = nullptr;
    return previous;
  }
  static void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtWarningMsg && text.startsWith(QLatin1String("thumbnail cache ")))
      Lines() << text;
    else if (Previous())
      Previous()(type, context, text);
  }
};

// What a cache of an earlier release that cannot be written must give: its JPEG record as
// stored (with the turn mark of the release before; the first kept none), none of its TIFF- and
// BMP-family records (both releases decoded some of them otherwise than this one), and no change
// at all.
void ExpectEarlierCacheServedAsItStands(ThumbCacheDb& cache, Held held) {
  EXPECT_TRUE(cache.IsReadOnly());
  const CacheLookup jpeg = cache.Lookup(MakeRecord(kEarlierJpeg).IDString, 160);
  EXPECT_EQ(jpeg.Status, tw::kCacheComplete);
  const auto record = cache.ReadRecord(jpeg.Rec);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->Thumb, MakeRecord(kEarlierJpeg).Thumb);
  EXPECT_EQ(record->PendingOrientation,
            OfThePreviousRelease(held) ? std::optional<int>(kEarlierMark) : std::nullopt);
  EXPECT_EQ(cache.Lookup(MakeRecord(kGoneJpeg).IDString, 160).Status, tw::kCacheNoRecord);

  // The loader's own connection alike.
  auto session = cache.NewSession();
  const CacheLookup viaSession = session->Lookup(MakeRecord(kEarlierJpeg).IDString, 160);
  EXPECT_EQ(viaSession.Status, tw::kCacheComplete);
  EXPECT_TRUE(session->ReadRecord(viaSession.Rec));
  for (const QString& name : kEarlierOutdated) {
    EXPECT_EQ(cache.Lookup(MakeRecord(name).IDString, 160).Status, tw::kCacheNoRecord)
        << name.toStdString();
    EXPECT_EQ(session->Lookup(MakeRecord(name).IDString, 160).Status, tw::kCacheNoRecord)
        << name.toStdString();
  }
  // Nor read by their record numbers (AUTOINCREMENT: in the order written, after the two JPEGs).
  for (qint64 rec = 3; rec < 3 + kEarlierOutdated.size(); ++rec) {
    EXPECT_FALSE(cache.ReadRecord(rec)) << rec;
    EXPECT_FALSE(session->ReadRecord(rec)) << rec;
  }

  // Writes and deletions do nothing.
  EXPECT_FALSE(session->WriteRecord(MakeRecord("/p/new.jpg"), -1, false));
  EXPECT_FALSE(cache.WriteRecord(MakeRecord("/p/new.jpg"), -1, false));
  EXPECT_FALSE(cache.DeleteById(MakeRecord(kEarlierJpeg).IDString));
  EXPECT_EQ(cache.Clean(false, false, {}), 0);
  EXPECT_EQ(cache.RecordCount(), 1 + kEarlierOutdated.size());
}

// Activates the cache in folder, which holds `held`, and checks what it comes to, and what it
// logs.
void ExpectOutcome(const QString& folder, Held held, Outcome outcome) {
  CapturedWarnings warnings;
  ThumbCacheDb cache(folder, kTable);
  const bool active = cache.Activate();
  const QStringList logged = CapturedWarnings::Lines();
  switch (outcome) {
    case Outcome::ServedAsItStands:
      ASSERT_TRUE(active) << cache.LastError().toStdString();
      ExpectEarlierCacheServedAsItStands(cache, held);
      EXPECT_EQ(logged, QStringList());
      break;
    case Outcome::MadeAnew:
      ASSERT_TRUE(active) << cache.LastError().toStdString();
      EXPECT_FALSE(cache.IsReadOnly());
      EXPECT_EQ(cache.RecordCount(), 0);
      EXPECT_TRUE(cache.WriteRecord(MakeRecord(kEarlierJpeg), -1, false));
      EXPECT_EQ(logged, QStringList());
      break;
    case Outcome::NoCache:
      EXPECT_FALSE(active);
      EXPECT_FALSE(cache.IsOpen());
      EXPECT_EQ(cache.Lookup(MakeRecord(kEarlierJpeg).IDString, 160).Status, tw::kCacheNoRecord);
      // One line, saying what happened: no cache, and why.
      ASSERT_EQ(logged.size(), 1) << logged.join('\n').toStdString();
      EXPECT_TRUE(logged[0].startsWith("thumbnail cache " + cache.FilePath() + " could not be made ("))
          << logged[0].toStdString();
      EXPECT_TRUE(logged[0].contains("so thumbnails are not cached in this run; the file there "
                                     "cannot be used: "))
          << logged[0].toStdString();
      EXPECT_FALSE(logged[0].contains("rebuilt")) << logged[0].toStdString();
      break;
  }
}

// The side run as the user who cannot write the file; started by the test below only.
TEST(ThumbCacheUnwritableReader, DISABLED_OpensTheCacheOfItsFolder) {
  const QString folder = qEnvironmentVariable(kUnwritableFolderVariable);
  ASSERT_FALSE(folder.isEmpty());
  ExpectOutcome(folder, Held(qEnvironmentVariableIntValue(kUnwritableHeldVariable)),
                Outcome(qEnvironmentVariableIntValue(kUnwritableOutcomeVariable)));
  if (!HasFailure()) SideProcessPassed();
}

enum class Unwritable {
  ModeReadOnly,        // the file's mode is 0444
  OwnedByAnotherUser,  // another user's file (left by a run under sudo)
  FolderToo,           // another user's file in another user's folder
};

const char* Name(Unwritable kind) {
  static const char* const names[] = {"ModeReadOnly", "OwnedByAnotherUser", "FolderToo"};
  return names[int(kind)];
}

void PrintTo(Unwritable kind, std::ostream* os) { *os << Name(kind); }
void PrintTo(Held held, std::ostream* os) { *os << Name(held); }

// A cache file its user cannot write, because its mode is 0444, or another user owns it (a run
// under sudo), and maybe its folder too. The user who cannot write it is real: as root (which
// may write any file) the checks run in a child process that has become the user nobody;
// otherwise in this process on a file of mode 0444 (in a folder of mode 0555 where the folder
// cannot be written either).
class UnwritableCacheTest : public ThumbCacheDbTest {
 protected:
  void Check(Unwritable kind, Held held, Outcome outcome) {
    ASSERT_NO_FATAL_FAILURE(MakeCacheFile(held));
    const QString file = tw::CacheFilePath(Folder(), kTable);
    const std::string fileName = QFileInfo(file).fileName().toStdString();
    // All in the file itself, or a log and its index beside it.
    const QStringList sideFiles = LeftWithItsLog(held)
                                      ? QStringList{file + "-wal", file + "-shm"}
                                      : QStringList();
    for (const QString& side : {file + "-wal", file + "-shm"})
      ASSERT_EQ(QFileInfo::exists(side), sideFiles.contains(side)) << side.toStdString();
    FolderSnapshot before;
    const QByteArray path = QFile::encodeName(file);
    const QByteArray folder = QFile::encodeName(Folder());
    const bool asRoot = ::getuid() == 0;

    if (asRoot) {
      if (!OthersCanReach(Folder()))
        GTEST_SKIP() << Folder().toStdString() << " is closed to other users";
      switch (kind) {
        case Unwritable::ModeReadOnly:
          ASSERT_EQ(::chown(folder.constData(), kNobodyId, kNobodyId), 0);
          for (const QString& own : QStringList{file} + sideFiles)
            ASSERT_EQ(::chown(QFile::encodeName(own).constData(), kNobodyId, kNobodyId), 0);
          ASSERT_EQ(::chmod(path.constData(), 0444), 0);
          break;
        case Unwritable::OwnedByAnotherUser:  // root's, as a run under sudo leaves it
          ASSERT_EQ(::chown(folder.constData(), kNobodyId, kNobodyId), 0);
          ASSERT_EQ(::chmod(path.constData(), 0644), 0);
          break;
        case Unwritable::FolderToo:
          ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
          ASSERT_EQ(::chmod(path.constData(), 0644), 0);
          break;
      }
      before = SnapshotFolder(Folder());
      SideProcess side;
      side.test = "ThumbCacheUnwritableReader.DISABLED_OpensTheCacheOfItsFolder";
      side.environment = {{kUnwritableFolderVariable, folder},
                          {kUnwritableOutcomeVariable, QByteArray::number(int(outcome))},
                          {kUnwritableHeldVariable, QByteArray::number(int(held))}};
      side.asNobody = true;
      const SideResult result = RunSideProcess(side);
      EXPECT_EQ(result.outcome, SideOutcome::Passed)
          << "the checks made as the user nobody failed: " << result.detail.toStdString();
    } else {
      if (kind == Unwritable::OwnedByAnotherUser)
        GTEST_SKIP() << "only root can give the cache file to another user";
      ASSERT_EQ(::chmod(path.constData(), 0444), 0);
      before = SnapshotFolder(Folder());
      if (kind == Unwritable::FolderToo) {
        ASSERT_EQ(::chmod(folder.constData(), 0555), 0);
      }
      ExpectOutcome(Folder(), held, outcome);
      ::chmod(folder.constData(), 0700);
    }

    ASSERT_EQ(before.size(), 1u + sideFiles.size());
    const FolderSnapshot after = SnapshotFolder(Folder());
    struct stat now {};
    ASSERT_EQ(::stat(path.constData(), &now), 0);
    const uid_t reader = asRoot ? kNobodyId : ::getuid();
    if (outcome == Outcome::MadeAnew) {
      // A new cache of the user who opened it in place of the old file.
      EXPECT_EQ(now.st_uid, reader);
      ASSERT_TRUE(after.count(fileName));
      EXPECT_NE(after.at(fileName).Bytes, before.at(fileName).Bytes);
    } else {
      EXPECT_EQ(after, before) << "the cache file changed, or something was made beside it";
      EXPECT_EQ(now.st_mode & 07777, kind == Unwritable::ModeReadOnly || !asRoot ? 0444u : 0644u);
      EXPECT_EQ(now.st_uid, asRoot && kind == Unwritable::ModeReadOnly ? kNobodyId : ::getuid());
    }
  }

 private:
  // The cache file as the case has it, written by this user.
  void MakeCacheFile(Held held) {
    const QString file = tw::CacheFilePath(Folder(), kTable);
    switch (held) {
      case Held::FirstRelease:
      case Held::FirstReleaseLeftWithItsLog:
      case Held::PreviousRelease:
      case Held::PreviousReleaseLeftWithItsLog: {
        // A cache of the first release (user version 0, no turn-mark field) or of the release
        // before (user version 1; its JPEG record marked). Its last change, the deletion of a
        // record, is in the file, or still in the log its run left.
        const bool previous = OfThePreviousRelease(held);
        {
          ThumbCacheDb cache(Folder(), kTable);
          ASSERT_TRUE(cache.Activate());
          for (const QString& name : QStringList{kEarlierJpeg, kGoneJpeg} + kEarlierOutdated) {
            ThumbCacheRecord record = MakeRecord(name);
            if (previous && name == kEarlierJpeg) record.PendingOrientation = kEarlierMark;
            ASSERT_TRUE(cache.WriteRecord(record, -1, false));
          }
        }
        ThumbCacheDb probe(Folder(), kTable);
        {
          tw::SqliteDb raw = RawConnection(probe);
          raw.Exec(QStringLiteral("PRAGMA user_version=%1").arg(previous ? 1 : 0));
          if (!previous) raw.Exec("ALTER TABLE LGthumbs2 DROP COLUMN PendingOrientation");
        }
        tw::SqliteDb raw = RawConnection(probe);
        if (LeftWithItsLog(held)) raw.KeepLogOnClose();
        tw::SqliteStatement gone = raw.Prepare("DELETE FROM LGthumbs2 WHERE FileName_Full = ?1");
        gone.Bind(1, kGoneJpeg).Run();
        break;
      }
      case Held::NotADatabase:
        Write(QFileInfo(file).fileName(), QByteArray("not a database, just text\n").repeated(400));
        break;
      case Held::OursWithoutAField: {  // a shape no release made: damaged
        {
          ThumbCacheDb cache(Folder(), kTable);
          ASSERT_TRUE(cache.Activate());
          ASSERT_TRUE(cache.WriteRecord(MakeRecord(kEarlierJpeg), -1, false));
        }
        ThumbCacheDb probe(Folder(), kTable);
        RawConnection(probe).Exec("ALTER TABLE LGthumbs2 DROP COLUMN Picture_Res");
        break;
      }
      case Held::AnotherProgramsTables: {
        tw::SqliteDb other = tw::SqliteDb::Open(file, tw::SqliteDb::OpenMode::ReadWriteCreate);
        other.EnableWal();
        other.Exec("CREATE TABLE notes(x TEXT); INSERT INTO notes VALUES('mine')");
        break;
      }
    }
  }
};

class ThumbCacheUnwritable : public UnwritableCacheTest,
                             public ::testing::WithParamInterface<std::tuple<Unwritable, bool>> {
 protected:
  // The release whose cache the case holds: the first (revision 0, no turn-mark field) or the
  // one before this (revision 1, with it).
  Held Release(bool withItsLog) const {
    if (std::get<1>(GetParam()))
      return withItsLog ? Held::PreviousReleaseLeftWithItsLog : Held::PreviousRelease;
    return withItsLog ? Held::FirstReleaseLeftWithItsLog : Held::FirstRelease;
  }
};

// A sound cache of ours of an earlier release is opened read-only as it stands, never brought
// up to date (which would fail and end in a new, empty cache): it serves its JPEG thumbnail with
// its turn mark, none of its TIFF- and BMP-family ones (made otherwise than this release makes
// them), and stays byte for byte, with nothing made beside it (no log, no log index), even in a
// folder the user cannot write.
TEST_P(ThumbCacheUnwritable, OpensReadOnlyAsItStands) {
  Check(std::get<0>(GetParam()), Release(false), Outcome::ServedAsItStands);
}

// Alike with the log its owner's run left beside it (a run killed, or still running): the log's
// changes are read through the index found beside it, and neither is changed.
TEST_P(ThumbCacheUnwritable, OpensReadOnlyAsItStandsWithTheLogItsOwnerLeft) {
  Check(std::get<0>(GetParam()), Release(true), Outcome::ServedAsItStands);
}

INSTANTIATE_TEST_SUITE_P(
    Earlier, ThumbCacheUnwritable,
    ::testing::Combine(::testing::Values(Unwritable::ModeReadOnly, Unwritable::OwnedByAnotherUser,
                                         Unwritable::FolderToo),
                       ::testing::Bool()),
    [](const auto& info) {
      return std::string(Name(std::get<0>(info.param))) +
             (std::get<1>(info.param) ? "_PreviousRelease" : "_FirstRelease");
    });

class ThumbCacheUnwritableUnsound
    : public UnwritableCacheTest,
      public ::testing::WithParamInterface<std::tuple<Unwritable, Held>> {};

// A damaged file (one of a shape no release made among them), or another program's, is deleted
// and made anew as any damaged cache is, where the folder can be written; where it cannot, it
// stays as it was, the program runs without a cache, and its log line says so.
TEST_P(ThumbCacheUnwritableUnsound, IsMadeAnewOrWithAnUnwritableFolderSaidToBeNone) {
  const auto [kind, held] = GetParam();
  Check(kind, held, kind == Unwritable::FolderToo ? Outcome::NoCache : Outcome::MadeAnew);
}

INSTANTIATE_TEST_SUITE_P(
    DamagedOrNotOurs, ThumbCacheUnwritableUnsound,
    ::testing::Combine(::testing::Values(Unwritable::ModeReadOnly, Unwritable::OwnedByAnotherUser,
                                         Unwritable::FolderToo),
                       ::testing::Values(Held::NotADatabase, Held::AnotherProgramsTables,
                                         Held::OursWithoutAField)),
    [](const auto& info) {
      return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
    });

}  // namespace
