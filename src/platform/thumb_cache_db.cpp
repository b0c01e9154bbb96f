#include "platform/thumb_cache_db.h"

#include "platform/path_parts.h"
#include "platform/sqlite_db.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <atomic>
#include <cmath>
#include <iterator>
#include <span>
#include <string_view>

namespace tw {

// State the owner shares with its sessions. The file and table never change for one owner: a
// new location or table name means a new ThumbCacheDb.
struct ThumbCacheShared {
  QString filePath;
  QString table;
  std::atomic<bool> open{false};
  std::atomic<bool> damaged{false};      // a session met a damaged file; the owner rebuilds
  std::atomic<quint64> generation{1};    // bumped whenever sessions must reopen
};

namespace {

quint32 BigEndian(const QByteArray& bytes, int at, int size) {
  quint32 value = 0;
  for (int i = 0; i < size; ++i) value = (value << 8) | quint8(bytes.at(at + i));
  return value;
}

// A cheap look at the file's first 100 bytes: true when the database header says the file
// holds more pages than it does (a copy or a disk that lost its end). Only judged when no
// write-ahead log is beside it, as a checkpoint in progress may leave the file short until the
// log is replayed.
bool TruncatedDatabaseFile(const QString& path) {
  const QFileInfo wal(path + QStringLiteral("-wal"));
  if (wal.exists() && wal.size() > 0) return false;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return false;
  const QByteArray header = file.read(100);
  if (header.size() < 100 || !header.startsWith(QByteArrayLiteral("SQLite format 3\0")))
    return false;  // not a database at all: the first query says so
  const quint32 pageSizeField = BigEndian(header, 16, 2);
  const qint64 pageSize = pageSizeField == 1 ? 65536 : pageSizeField;
  const quint32 pages = BigEndian(header, 28, 4);
  // The page count is valid only while the "version valid for" number equals the change counter.
  if (pageSize < 512 || pages == 0 || BigEndian(header, 92, 4) != BigEndian(header, 24, 4))
    return false;
  return file.size() < qint64(pages) * pageSize;
}

struct FieldDef {
  const char* name;
  const char* type;
  // A field added after the first release: a cache that cannot be written may lack it, and
  // reads it as NULL.
  bool added = false;
};

// The main table's fields, in their order. Thumb comes after the fields a lookup reads, so that
// a lookup never pulls in the blob's overflow pages. Fields added later follow it: an older
// cache gets them by ALTER TABLE, without copying its blobs, and only the read of a whole
// record, which takes the blob anyway, reads them.
constexpr FieldDef kFields[] = {
    {"Rec", "INTEGER PRIMARY KEY AUTOINCREMENT"},
    {"DBKind", "TEXT"},
    {"DBVersion", "REAL"},
    // Exact duplicates are refused (an insert of a known key updates it instead); the
    // case-insensitive index below serves the lookups.
    {"IDString", "TEXT UNIQUE"},
    {"Path", "TEXT"},
    {"FileName_Full", "TEXT"},
    {"FileDate", "REAL"},
    {"ExifFileDate", "REAL"},
    {"ExifXPTitle", "TEXT"},
    {"ExifXPAuthor", "TEXT"},
    {"ExifXPComments", "TEXT"},
    {"FileSize", "INTEGER"},
    {"Picture_Res", "INTEGER"},
    {"Picture_Width", "INTEGER"},
    {"Picture_Height", "INTEGER"},
    {"ThumbSize", "INTEGER"},
    {"Thumb", "BLOB"},
    // The EXIF orientation the load from the file left pending as a turn mark (0: none); NULL
    // in the records of releases that kept no mark.
    {"PendingOrientation", "INTEGER", true},
};
constexpr int kFieldCount = static_cast<int>(std::size(kFields));

bool IsThumbField(const FieldDef& f) { return std::string_view(f.name) == "Thumb"; }
bool IsRecField(const FieldDef& f) { return std::string_view(f.name) == "Rec"; }

// Fields a write sets, in bind order: every field but Rec and Thumb (?1 ...), then the
// thumbnail, then the record rewritten.
constexpr int kFactParams = kFieldCount - 2;
constexpr int kThumbParam = kFactParams + 1;
constexpr int kRecParam = kFactParams + 2;

QStringList FactFieldNames() {
  QStringList names;
  for (const auto& f : kFields)
    if (!IsRecField(f) && !IsThumbField(f)) names << QLatin1String(f.name);
  return names;
}

// File kinds by the extensions the grid lists for them. The TIFF family: TIFF, and fax files,
// which are decoded by libtiff when they have a TIFF wrapping (a raw G3 stream cannot be told
// from one by its name). The BMP family: the names the grid decodes as BMP.
constexpr std::string_view kTiffFamily[] = {"tif", "tiff", "fax", "g3n", "g3f"};
constexpr std::string_view kBmpFamily[] = {"bmp", "dib", "rle"};

// What made a cache's thumbnails, kept in the file's user version (0 in files of the first
// release, which never set it): each revision with the file kinds whose thumbnails it decodes
// otherwise than the revision before. A cache of an earlier revision drops the records of every
// kind a later revision names when it is opened (the loader makes them again); one that cannot
// be written leaves them out when reading.
struct ThumbnailRevision {
  int revision;
  std::span<const std::string_view> extensions;
};
constexpr ThumbnailRevision kThumbnailRevisions[] = {
    // TIFF pictures are decoded as their Orientation tag says they stand; before, those tagged
    // 5 to 8 came out mirrored or flipped.
    {1, kTiffFamily},
    // BMP bit fields not 8 bits wide are scaled (10-bit ones were read as 0, black; 5-bit ones
    // shifted), and the fourth byte of a 32-bit BMP without bit fields is unused even where a V4
    // or V5 header names an alpha mask (such pictures showed transparent, or laid on a
    // background).
    {2, kBmpFamily},
    // A TIFF's extra sample of no stated kind (a mask, a spare channel) is no alpha: the colours
    // were divided by it. And a multi-page TIFF with EXIF showed its second page, which the
    // EXIF library offers as its thumbnail.
    {2, kTiffFamily},
};
constexpr int kThumbnailRevision = std::end(kThumbnailRevisions)[-1].revision;

// The extensions (lower case, without the dot) of the files whose thumbnails a cache of
// `revision` made otherwise than this one does; none for a cache of this revision.
QStringList OutdatedExtensions(int revision) {
  QStringList extensions;
  for (const ThumbnailRevision& r : kThumbnailRevisions) {
    if (r.revision <= revision) continue;
    for (std::string_view ext : r.extensions) {
      const QString e = QString::fromLatin1(ext.data(), qsizetype(ext.size()));
      if (!extensions.contains(e)) extensions << e;
    }
  }
  return extensions;
}

bool HasExtensionAmong(const QString& fileName, const QStringList& extensions) {
  for (const QString& ext : extensions)
    if (fileName.endsWith(QLatin1Char('.') + ext, Qt::CaseInsensitive)) return true;
  return false;
}

// A record's PendingOrientation as stored: the integer when it is one of int's range; anything
// else (a text or blob SQLite could not take as an integer, a real, 2^40) is no value a load
// left, and must not be narrowed into one (2^40 would read as 0).
int StoredPendingOrientation(const SqliteStatement& st, int column) {
  if (!st.IsInteger(column)) return kUnreadablePendingOrientation;
  const qint64 value = st.Int64(column);
  if (value <= std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
    return kUnreadablePendingOrientation;
  return int(value);
}

int ThumbnailRevisionOf(SqliteDb& db) {
  SqliteStatement st = db.Prepare(QStringLiteral("PRAGMA user_version"));
  return st.Step() ? st.Int(0) : 0;
}

const QString kIndexName = QStringLiteral("IX_IDString");
const QString kDictSuffix = QStringLiteral("_Dict");
const QString kRestructureSuffix = QStringLiteral("_Restructure");

QString Q(const QString& identifier) { return SqliteDb::QuoteIdentifier(identifier); }

QString CreateMainTableSql(const QString& table) {
  QStringList columns;
  for (const auto& f : kFields)
    columns << QStringLiteral("%1 %2").arg(QLatin1String(f.name), QLatin1String(f.type));
  return QStringLiteral("CREATE TABLE %1(%2)").arg(Q(table), columns.join(QStringLiteral(", ")));
}

QString CreateIndexSql(const QString& table) {
  // NOCASE folds ASCII letters only, as SQLite does; exact keys are always preferred anyway.
  return QStringLiteral("CREATE INDEX %1 ON %2(IDString COLLATE NOCASE)").arg(Q(kIndexName), Q(table));
}

QString CreateDictTableSql(const QString& table) {
  return QStringLiteral("CREATE TABLE %1(DBKind TEXT, DBVersion REAL, Dictionary BLOB)")
      .arg(Q(table + kDictSuffix));
}

void CreateMainTable(SqliteDb& db, const QString& table) {
  db.Exec(CreateMainTableSql(table));
  db.Exec(CreateIndexSql(table));
}

// A canonical description of a table as SQLite sees it: fields in order with type and
// constraints, then its indexes. Built the same way for the live table and for the expected
// one, so two descriptions compare equal exactly when the schemas agree.
QString DescribeTable(SqliteDb& db, const QString& table) {
  QStringList lines;
  {
    SqliteStatement st = db.Prepare(
        QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid"));
    st.Bind(1, table);
    while (st.Step()) {
      QString line = st.Text(0) + QLatin1Char(' ') + st.Text(1).toUpper();
      if (st.Int(2)) line += QStringLiteral(" NOT NULL");
      if (st.Int(3)) line += QStringLiteral(" PRIMARY KEY");
      lines << line;
    }
  }
  {
    SqliteStatement st = db.Prepare(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name=?1"));
    st.Bind(1, table);
    if (st.Step() && st.Text(0).contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive))
      lines << QStringLiteral("AUTOINCREMENT");
  }
  QStringList indexLines;
  {
    SqliteStatement st = db.Prepare(
        QStringLiteral("SELECT name, \"unique\", origin FROM pragma_index_list(?1)"));
    st.Bind(1, table);
    while (st.Step()) {
      const QString name = st.Text(0);
      const bool unique = st.Int(1) != 0;
      const QString origin = st.Text(2);
      QStringList keys;
      SqliteStatement cols = db.Prepare(QStringLiteral(
          "SELECT name, coll FROM pragma_index_xinfo(?1) WHERE key = 1 ORDER BY seqno"));
      cols.Bind(1, name);
      while (cols.Step()) keys << cols.Text(0) + QLatin1Char(' ') + cols.Text(1).toUpper();
      // Automatic indexes carry the table's name in their own; describe them by role only.
      const QString label = origin == QLatin1String("c") ? QStringLiteral("INDEX ") + name
                                                         : QStringLiteral("CONSTRAINT ") + origin;
      indexLines << QStringLiteral("%1%2 (%3)")
                        .arg(unique ? QStringLiteral("UNIQUE ") : QString(), label,
                             keys.join(QStringLiteral(", ")));
    }
  }
  indexLines.sort();
  lines << indexLines;
  return lines.join(QLatin1Char('\n'));
}

QStringList TableColumns(SqliteDb& db, const QString& table) {
  QStringList names;
  SqliteStatement st =
      db.Prepare(QStringLiteral("SELECT name FROM pragma_table_info(?1) ORDER BY cid"));
  st.Bind(1, table);
  while (st.Step()) names << st.Text(0);
  return names;
}

QSet<QString> LowerColumns(SqliteDb& db, const QString& table) {
  QSet<QString> names;
  for (const QString& name : TableColumns(db, table)) names.insert(name.toLower());
  return names;
}

bool HasField(const QSet<QString>& lowerColumns, const FieldDef& f) {
  return lowerColumns.contains(QString::fromLatin1(f.name).toLower());
}

QString WithTrailingSlash(const QString& folder) {
  return folder.isEmpty() || folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

bool SetOwnerOnly(const QString& path) {
  return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ExeOwner);
}

bool MakePrivateFolder(const QString& path) {
  QDir dir;
  if (!dir.exists(path) &&
      !dir.mkdir(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
    return false;
  // An existing folder is tightened too: thumbnails show what the user's pictures contain.
  SetOwnerOnly(path);
  return QFileInfo(path).isDir();
}

// Opens the cache file to write it where this process may. Where it may not write the file
// (read-only, or another user's), or may not make files beside it in the folder, the file is
// opened to be read as it stands, and nothing is written beside it either: SQLite's read-only
// connection to a file in WAL mode would make an empty log (-wal) and a 32 KB index (-shm) beside
// it and leave them there, owned by this user, with the file's mode (an index of mode 0444 keeps
// the file read-only even once its user makes it writable again), and in a folder it cannot
// write it could not read the file at all. Read as it stands, the file is taken not to change
// while it is open: it is another user's, or one its user made read-only.
SqliteDb OpenCacheFile(const QString& path, bool create) {
  SqliteDb db = SqliteDb::Open(path, create ? SqliteDb::OpenMode::ReadWriteCreate
                                            : SqliteDb::OpenMode::ReadWrite);
  // Nothing is read yet: no side file has been made.
  if (!db.IsReadOnly() && QFileInfo(QFileInfo(path).absolutePath()).isWritable()) return db;
  db.Close();
  return SqliteDb::Open(path, SqliteDb::OpenMode::Inspect);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// One connection with the main table's prepared statements. Throws SqliteError.

class CacheConnection {
 public:
  CacheConnection(SqliteDb db, const QString& table) : db_(std::move(db)), table_(table) {}

  SqliteDb& Db() { return db_; }
  // The file cannot be written through this connection: nothing is ever written.
  bool ReadOnly() const { return db_.IsReadOnly(); }

  // The table's shape or the file's revision changed (created, restructured, opened): the
  // statements are made again for the new shape.
  void SchemaChanged() {
    shape_ = Shape{};
    lookup_ = SqliteStatement();
    read_ = SqliteStatement();
    insertThumb_ = SqliteStatement();
    insertFacts_ = SqliteStatement();
    updateThumb_ = SqliteStatement();
    updateFacts_ = SqliteStatement();
    delete_ = SqliteStatement();
  }

  CacheLookup Lookup(const QString& id, int bufferThumbSize) {
    CacheLookup result;
    if (id.isEmpty()) return result;
    if (id.size() >= kCacheKeyLimit) {
      result.Status = kCacheKeyTooLong;
      return result;
    }
    const Shape& shape = LearnShape();
    // The exact key first; a key that differs only in letter case is the fallback. The file's
    // name only where the file holds thumbnails to leave out by it.
    SqliteStatement& st = Statement(lookup_, [&] {
      return QStringLiteral(
                 "SELECT Rec, ThumbSize, (Picture_Width IS NULL OR Picture_Height IS NULL OR "
                 "ExifFileDate IS NULL), ExifFileDate, %2 FROM %1 WHERE IDString = ?1 "
                 "COLLATE NOCASE ORDER BY (IDString = ?1) DESC, Rec LIMIT 1")
          .arg(Q(table_),
               shape.outdated.isEmpty() ? QStringLiteral("NULL") : QStringLiteral("FileName_Full"));
    });
    ResetOnExit reset(st);
    st.Bind(1, id);
    if (!st.Step()) return result;
    if (HasExtensionAmong(st.Text(4), shape.outdated)) return result;
    result.Rec = st.Int64(0);
    // A missing or negative stored size counts as smaller than any buffer.
    if (st.IsNull(1) || st.Int64(1) < 0 || st.Int64(1) < bufferThumbSize)
      result.Status = kCacheThumbTooSmall;
    else if (st.Int(2) != 0)
      result.Status = kCacheFactsMissing;
    else
      result.Status = st.Double(3) >= 0 ? kCacheComplete : kCacheFactsMissing;
    return result;
  }

  std::optional<ThumbCacheRecord> Read(qint64 rec) {
    const Shape& shape = LearnShape();
    SqliteStatement& st = Statement(read_, [&] {
      // A field the table lacks (a cache of an earlier release that cannot be written, so
      // never got it) reads as NULL.
      QStringList names;
      for (const auto& f : kFields)
        names << (HasField(shape.columns, f) ? QString::fromLatin1(f.name) : QStringLiteral("NULL"));
      return QStringLiteral("SELECT %1 FROM %2 WHERE Rec = ?1")
          .arg(names.join(QStringLiteral(", ")), Q(table_));
    });
    ResetOnExit reset(st);
    st.Bind(1, rec);
    if (!st.Step()) return std::nullopt;
    ThumbCacheRecord r;
    int c = 0;
    r.Rec = st.Int64(c++);
    r.DBKind = st.Text(c++);
    r.DBVersion = st.Double(c++);
    r.IDString = st.Text(c++);
    r.Path = st.Text(c++);
    r.FileName_Full = st.Text(c++);
    r.FileDate = st.Double(c++);
    r.ExifFileDate = st.Double(c++);
    r.ExifXPTitle = st.Text(c++);
    r.ExifXPAuthor = st.Text(c++);
    r.ExifXPComments = st.Text(c++);
    r.FileSize = st.Int64(c++);
    r.Picture_Res = st.Int(c++);
    r.Picture_Width = st.Int(c++);
    r.Picture_Height = st.Int(c++);
    r.ThumbSize = st.Int(c++);
    r.Thumb = st.Blob(c++);
    if (!st.IsNull(c)) r.PendingOrientation = StoredPendingOrientation(st, c);
    ++c;
    // Thumbnails an earlier revision decoded otherwise, in a cache that could not drop them.
    if (HasExtensionAmong(r.FileName_Full, shape.outdated)) return std::nullopt;
    return r;
  }

  bool Write(const ThumbCacheRecord& r, qint64 rec, bool keepThumb) {
    if (r.IDString.isEmpty() || r.IDString.size() >= kCacheKeyLimit) return false;
    if (ReadOnly()) return false;
    const bool withThumb = !keepThumb && !r.Thumb.isEmpty();
    const bool insert = rec < 0;
    SqliteStatement& st = insert ? Statement(withThumb ? insertThumb_ : insertFacts_,
                                             [&] { return InsertSql(withThumb); })
                                 : Statement(withThumb ? updateThumb_ : updateFacts_,
                                             [&] { return UpdateSql(withThumb); });
    ResetOnExit reset(st);
    int p = 1;
    st.Bind(p++, kCacheKind);
    st.Bind(p++, kCacheVersion);
    st.Bind(p++, r.IDString);
    st.Bind(p++, r.Path);
    st.Bind(p++, r.FileName_Full);
    st.Bind(p++, r.FileDate);
    st.Bind(p++, r.ExifFileDate);
    st.Bind(p++, r.ExifXPTitle);
    st.Bind(p++, r.ExifXPAuthor);
    st.Bind(p++, r.ExifXPComments);
    st.Bind(p++, r.FileSize);
    st.Bind(p++, r.Picture_Res);
    st.Bind(p++, r.Picture_Width);
    st.Bind(p++, r.Picture_Height);
    st.Bind(p++, r.ThumbSize);
    if (r.PendingOrientation)
      st.Bind(p++, *r.PendingOrientation);
    else
      st.BindNull(p++);
    Q_ASSERT(p == kFactParams + 1);
    if (withThumb) st.BindBlob(kThumbParam, r.Thumb);
    if (!insert) st.Bind(kRecParam, rec);
    st.Run();
    return db_.Changes() > 0;
  }

  bool Delete(const QString& id) {
    if (id.isEmpty() || ReadOnly()) return false;
    SqliteStatement& st = Statement(delete_, [&] {
      return QStringLiteral(
                 "DELETE FROM %1 WHERE Rec = (SELECT Rec FROM %1 WHERE IDString = ?1 COLLATE "
                 "NOCASE ORDER BY (IDString = ?1) DESC, Rec LIMIT 1)")
          .arg(Q(table_));
    });
    ResetOnExit reset(st);
    st.Bind(1, id);
    st.Run();
    return db_.Changes() > 0;
  }

 private:
  // Resets a cached statement when a use ends, also by an exception, so it never keeps a read
  // transaction open between uses.
  struct ResetOnExit {
    explicit ResetOnExit(SqliteStatement& s) : st(s) {}
    ~ResetOnExit() { st.Reset(); }
    SqliteStatement& st;
  };

  template <class MakeSql>
  SqliteStatement& Statement(SqliteStatement& slot, MakeSql makeSql) {
    if (!slot.IsValid()) slot = db_.Prepare(makeSql(), /*persistent=*/true);
    return slot;
  }

  // What reads must make up for in a file opening could not bring up to date (one that cannot
  // be written): fields it lacks, and thumbnails an earlier revision made otherwise.
  struct Shape {
    bool known = false;
    QSet<QString> columns;       // lower case
    QStringList outdated;        // extensions of the files whose thumbnails are left out
  };
  const Shape& LearnShape() {
    if (!shape_.known) {
      shape_.columns = LowerColumns(db_, table_);
      shape_.outdated = OutdatedExtensions(ThumbnailRevisionOf(db_));
      shape_.known = true;
    }
    return shape_;
  }

  QString InsertSql(bool withThumb) const {
    QStringList names = FactFieldNames(), params, updates;
    for (int i = 0; i < names.size(); ++i) {
      params << QStringLiteral("?%1").arg(i + 1);
      if (names[i] != QLatin1String("IDString"))
        updates << QStringLiteral("%1 = excluded.%1").arg(names[i]);
    }
    if (withThumb) {
      names << QStringLiteral("Thumb");
      params << QStringLiteral("?%1").arg(kThumbParam);
      updates << QStringLiteral("Thumb = excluded.Thumb");
    }
    return QStringLiteral("INSERT INTO %1(%2) VALUES(%3) ON CONFLICT(IDString) DO UPDATE SET %4")
        .arg(Q(table_), names.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")),
             updates.join(QStringLiteral(", ")));
  }

  QString UpdateSql(bool withThumb) const {
    const QStringList names = FactFieldNames();
    QStringList sets;
    for (int i = 0; i < names.size(); ++i) sets << QStringLiteral("%1 = ?%2").arg(names[i]).arg(i + 1);
    if (withThumb) sets << QStringLiteral("Thumb = ?%1").arg(kThumbParam);
    return QStringLiteral("UPDATE %1 SET %2 WHERE Rec = ?%3")
        .arg(Q(table_), sets.join(QStringLiteral(", ")))
        .arg(kRecParam);
  }

  SqliteDb db_;  // declared first: statements are finalised before the connection closes
  QString table_;
  Shape shape_;
  SqliteStatement lookup_, read_, insertThumb_, insertFacts_, updateThumb_, updateFacts_, delete_;
};

// ---------------------------------------------------------------------------------------------
// Free functions

bool IsValidCacheTableName(const QString& name) {
  if (name.isEmpty() || name.size() > kCacheTableNameLimit) return false;
  if (name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive)) return false;
  for (const QChar ch : name) {
    const char16_t c = ch.unicode();
    const bool ok = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') ||
                    (c >= u'0' && c <= u'9') || c == u'_';
    if (!ok) return false;
  }
  return true;
}

QString DefaultCacheFolder(const QString& tableName) {
  if (!IsValidCacheTableName(tableName)) return {};
  const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
  if (base.isEmpty() || !QDir().mkpath(base)) return {};
  const QString app = base + QStringLiteral("/tarnwick");
  const QString folder = app + QLatin1Char('/') + tableName;
  if (!MakePrivateFolder(app) || !MakePrivateFolder(folder)) return {};
  return folder;
}

QString CacheFilePath(const QString& folder, const QString& tableName) {
  return WithTrailingSlash(folder) + tableName + QStringLiteral(".sqlite");
}

// ---------------------------------------------------------------------------------------------
// ThumbCacheDb

ThumbCacheDb::ThumbCacheDb(const QString& folder, const QString& tableName)
    : folder_(folder), table_(tableName), shared_(std::make_shared<ThumbCacheShared>()) {
  shared_->filePath = FilePath();
  shared_->table = table_;
}

ThumbCacheDb::~ThumbCacheDb() { CloseCache(); }

QString ThumbCacheDb::FilePath() const {
  return IsValidCacheTableName(table_) && !folder_.isEmpty() ? CacheFilePath(folder_, table_)
                                                             : QString();
}

bool ThumbCacheDb::IsOpen() const { return conn_ != nullptr && shared_->open; }

bool ThumbCacheDb::IsReadOnly() const { return IsOpen() && conn_->ReadOnly(); }

void ThumbCacheDb::MarkOpen(bool open) {
  shared_->open = open;
  shared_->generation.fetch_add(1);
}

QString ThumbCacheDb::BuildCacheDictionary() {
  // Described from a scratch in-memory table, so it compares equal to a live table's
  // description exactly when the schemas agree. The index and field names do not depend on the
  // table's name, so one text serves every cache.
  static const QString dictionary = [] {
    SqliteDb scratch = SqliteDb::Open(QStringLiteral(":memory:"), SqliteDb::OpenMode::ReadWriteCreate);
    CreateMainTable(scratch, QStringLiteral("T"));
    return DescribeTable(scratch, QStringLiteral("T"));
  }();
  return dictionary;
}

void ThumbCacheDb::OpenConnection(bool create) {
  if (conn_) return;
  conn_ = std::make_unique<CacheConnection>(OpenCacheFile(FilePath(), create), table_);
}

int ThumbCacheDb::CheckCache() noexcept {
  busy_ = false;
  if (!IsValidCacheTableName(table_) || !QFileInfo::exists(FilePath())) return kCheckNoCache;
  try {
    // No check of the whole file here: its cost grows with the cache and would be paid at every
    // start. A file that is not a database fails the first query below (NOTADB); damage
    // elsewhere is met by the statement that reads it, and that use rebuilds the cache.
    if (TruncatedDatabaseFile(FilePath())) {
      lastError_ = QStringLiteral("the cache file is shorter than its header says");
      return kCheckNoCache;
    }
    OpenConnection(false);
    SqliteDb& db = conn_->Db();
    const QString dictTable = table_ + kDictSuffix;
    const auto notOurs = [&](const QString& why) {
      lastError_ = why;
      return kCheckNoCache;
    };
    if (!db.TableExists(table_) || !db.TableExists(dictTable))
      return notOurs(QStringLiteral("it lacks the cache's tables"));
    SqliteStatement st =
        db.Prepare(QStringLiteral("SELECT DBKind, DBVersion FROM %1 LIMIT 1").arg(Q(dictTable)));
    if (!st.Step()) return notOurs(QStringLiteral("its marker is empty"));
    if (st.Text(0) != kCacheKind) return notOurs(QStringLiteral("its marker names another kind"));
    const bool sameVersion = std::fabs(st.Double(1) - kCacheVersion) <= 1e-6;
    // A current marker over a table of another shape (an older build, a hand edit) would make
    // every statement fail: such a table is restructured like an older version.
    if (sameVersion && DescribeTable(db, table_) == BuildCacheDictionary()) return kCheckCurrent;
    return kCheckOtherVersion;
  } catch (const SqliteError& e) {
    lastError_ = QString::fromUtf8(e.what());
    busy_ = e.IsBusy();
    return kCheckNoCache;
  } catch (const std::exception& e) {
    lastError_ = QString::fromUtf8(e.what());
    return kCheckNoCache;
  }
}

namespace {

// Drops the records whose thumbnails an earlier revision made otherwise than this one does (the
// loader makes them again); every other record stays. Within the caller's transaction.
void DropOutdatedThumbnails(SqliteDb& db, const QString& table) {
  const int revision = ThumbnailRevisionOf(db);
  if (revision >= kThumbnailRevision) return;
  const QStringList outdated = OutdatedExtensions(revision);
  if (!outdated.isEmpty()) {
    // LIKE ignores the case of ASCII letters, as HasExtensionAmong does.
    QStringList tests;
    for (int i = 1; i <= outdated.size(); ++i)
      tests << QStringLiteral("FileName_Full LIKE ?%1").arg(i);
    SqliteStatement st = db.Prepare(QStringLiteral("DELETE FROM %1 WHERE %2")
                                        .arg(Q(table), tests.join(QStringLiteral(" OR "))));
    int i = 1;
    for (const QString& ext : outdated) st.Bind(i++, QStringLiteral("%.") + ext);
    st.Run();
  }
  db.Exec(QStringLiteral("PRAGMA user_version=%1").arg(kThumbnailRevision));
}

// The fields of kFields that follow the table's last one, when the table holds exactly the
// fields before them (a cache of a release before they were added); empty otherwise.
QList<const FieldDef*> MissingTrailingFields(SqliteDb& db, const QString& table) {
  const QStringList live = TableColumns(db, table);
  if (live.isEmpty() || live.size() >= kFieldCount) return {};
  for (int i = 0; i < live.size(); ++i)
    if (live[i].compare(QLatin1String(kFields[i].name), Qt::CaseInsensitive) != 0) return {};
  QList<const FieldDef*> missing;
  for (int i = int(live.size()); i < kFieldCount; ++i) missing << &kFields[i];
  return missing;
}

}  // namespace

void ThumbCacheDb::RemoveFiles() {
  const QString path = FilePath();
  for (const QString& suffix : {QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
    QFile::remove(path + suffix);
  if (QFileInfo::exists(path) && !QFile::remove(path))
    throw std::runtime_error(QStringLiteral("cannot remove the old cache file %1").arg(path).toStdString());
}

void ThumbCacheDb::CreateCache() {
  if (!IsValidCacheTableName(table_))
    throw std::invalid_argument(QStringLiteral("invalid cache table name").toStdString());
  CloseCache();
  RemoveFiles();
  OpenConnection(true);
  SqliteDb& db = conn_->Db();
  db.Exec(QStringLiteral("PRAGMA page_size=8192"));  // before the first table: fewer overflow pages
  db.EnableWal();
  db.Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  SqliteDb::Transaction tx(db);
  CreateMainTable(db, table_);
  db.Exec(CreateDictTableSql(table_));
  WriteCacheMarker();
  DropOutdatedThumbnails(db, table_);  // nothing to drop: notes the revision
  tx.Commit();
  conn_->SchemaChanged();
  MarkOpen(true);
}

void ThumbCacheDb::WriteCacheMarker() {
  SqliteDb& db = conn_->Db();
  const QString dictTable = Q(table_ + kDictSuffix);
  db.Exec(QStringLiteral("DELETE FROM %1").arg(dictTable));
  SqliteStatement st = db.Prepare(
      QStringLiteral("INSERT INTO %1(DBKind, DBVersion, Dictionary) VALUES(?1, ?2, ?3)").arg(dictTable));
  st.Bind(1, kCacheKind).Bind(2, kCacheVersion).BindBlob(3, DescribeTable(db, table_).toUtf8());
  st.Run();
}

void ThumbCacheDb::RestructureCache() {
  OpenConnection(false);
  SqliteDb& db = conn_->Db();
  db.EnableWal();
  db.Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  SqliteDb::Transaction tx(db);
  if (!db.TableExists(table_ + kDictSuffix)) db.Exec(CreateDictTableSql(table_));
  // Fields added since the cache was made are appended in place: every record stays where it
  // is (a copy would rewrite every thumbnail), and the new fields read as NULL.
  for (const FieldDef* f : MissingTrailingFields(db, table_))
    db.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                .arg(Q(table_), QLatin1String(f->name), QLatin1String(f->type)));
  if (DescribeTable(db, table_) != BuildCacheDictionary()) {
    // Keep the data of every field the old and the new table share by name (SQL names are
    // case-insensitive). Only our own field names are spliced into the copy, quoted.
    const QSet<QString> old = LowerColumns(db, table_);
    QStringList common;
    for (const auto& f : kFields)
      if (HasField(old, f)) common << Q(QLatin1String(f.name));
    const QString fresh = table_ + kRestructureSuffix;
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Q(fresh)));
    db.Exec(CreateMainTableSql(fresh));
    if (!common.isEmpty()) {
      const QString cols = common.join(QStringLiteral(", "));
      // OR IGNORE: an old table may hold the same key twice; the first record wins.
      db.Exec(QStringLiteral("INSERT OR IGNORE INTO %1(%2) SELECT %2 FROM %3 ORDER BY rowid")
                  .arg(Q(fresh), cols, Q(table_)));
    }
    db.Exec(QStringLiteral("DROP TABLE IF EXISTS %1").arg(Q(table_)));  // drops the old index too
    db.Exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(Q(fresh), Q(table_)));
    db.Exec(CreateIndexSql(table_));
  }
  WriteCacheMarker();
  DropOutdatedThumbnails(db, table_);
  tx.Commit();
  conn_->SchemaChanged();
  MarkOpen(true);
}

void ThumbCacheDb::OpenCache() {
  OpenConnection(false);
  SqliteDb& db = conn_->Db();
  db.EnableWal();
  db.Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
  if (!db.TableExists(table_))
    throw std::runtime_error(QStringLiteral("cache table missing").toStdString());
  try {
    if (ThumbnailRevisionOf(db) < kThumbnailRevision) {  // a write only when there is one to do
      SqliteDb::Transaction tx(db);
      DropOutdatedThumbnails(db, table_);
      tx.Commit();
    }
  } catch (const SqliteError& e) {
    // A file another connection holds busy keeps its old thumbnails until the next opening;
    // damage goes on to be repaired.
    if (!e.IsBusy()) throw;
  }
  conn_->SchemaChanged();
  MarkOpen(true);
}

bool ThumbCacheDb::OpenReadOnly() {
  // As it stands: no log mode, restructure, marker or revision is written. A table that lacks
  // a field every release had is not ours to read.
  try {
    const QSet<QString> columns = LowerColumns(conn_->Db(), table_);
    for (const auto& f : kFields) {
      if (!f.added && !HasField(columns, f)) {
        lastError_ = QStringLiteral("its table lacks the field %1").arg(QLatin1String(f.name));
        return false;
      }
    }
  } catch (const std::exception& e) {
    lastError_ = QString::fromUtf8(e.what());
    return false;
  }
  conn_->SchemaChanged();
  MarkOpen(true);
  return true;
}

void ThumbCacheDb::CloseCache() noexcept {
  conn_.reset();
  MarkOpen(false);
}

bool ThumbCacheDb::Activate() noexcept {
  lastError_.clear();
  if (!IsValidCacheTableName(table_)) {
    lastError_ = QStringLiteral("invalid cache table name: %1").arg(table_);
    CloseCache();
    return false;
  }
  if (folder_.isEmpty() || !QFileInfo(folder_).isDir()) {
    lastError_ = QStringLiteral("cache folder does not exist: %1").arg(folder_);
    CloseCache();
    return false;
  }
  shared_->damaged = false;
  try {
    const int check = CheckCache();
    // A usable cache this process may not write (read-only, another user's, or in a folder it
    // cannot write) is read as it stands: opening it to bring it up to date would fail, and
    // rebuilding would lose it. One that cannot be read so is made anew like a damaged one.
    if (check != kCheckNoCache && conn_ && conn_->ReadOnly()) {
      if (OpenReadOnly()) return true;
      CreateCache();
      return IsOpen();
    }
    switch (check) {
      case kCheckCurrent: OpenCache(); break;
      case kCheckOtherVersion: RestructureCache(); break;
      default:
        if (busy_) {  // another process holds the file: leave it alone, run without a cache
          CloseCache();
          qWarning("thumbnail cache %s is held by another process, so thumbnails are not cached "
                   "in this run: %s",
                   qPrintable(FilePath()), qPrintable(lastError_));
          return false;
        }
        CreateCache();
        break;
    }
    return IsOpen();
  } catch (const std::exception& e) {
    // What the check found wrong with the file, where it found something, is why the cache is
    // made anew; what failed since is told if making it fails again.
    if (lastError_.isEmpty()) lastError_ = QString::fromUtf8(e.what());
  }
  return Rebuild();
}

bool ThumbCacheDb::Rebuild() noexcept {
  const QString reason = lastError_;
  try {
    CreateCache();
    shared_->damaged = false;
    qWarning("thumbnail cache %s rebuilt: %s", qPrintable(FilePath()), qPrintable(reason));
    return true;
  } catch (const std::exception& e) {
    lastError_ = QString::fromUtf8(e.what());
    CloseCache();
    // Said as it is: no cache in this run, why, and what was wrong with the file left there.
    QString line = QStringLiteral("thumbnail cache %1 could not be made (%2), so thumbnails are not "
                                  "cached in this run")
                       .arg(FilePath(), lastError_);
    if (!reason.isEmpty() && reason != lastError_)
      line += QStringLiteral("; the file there cannot be used: %1").arg(reason);
    qWarning("%s", qPrintable(line));
    return false;
  }
}

void ThumbCacheDb::HandleError(const std::exception& e) noexcept {
  lastError_ = QString::fromUtf8(e.what());
  const auto* sql = dynamic_cast<const SqliteError*>(&e);
  if (sql && sql->IsDamage()) Rebuild();
}

void ThumbCacheDb::RepairIfDamaged() noexcept {
  if (conn_ && shared_->damaged.exchange(false)) {
    lastError_ = QStringLiteral("damage reported by a session");
    Rebuild();
  }
}

CacheLookup ThumbCacheDb::Lookup(const QString& idString, int bufferThumbSize) noexcept {
  RepairIfDamaged();
  if (!IsOpen()) return {};
  try {
    return conn_->Lookup(idString, bufferThumbSize);
  } catch (const std::exception& e) {
    HandleError(e);
    return {};
  }
}

std::optional<ThumbCacheRecord> ThumbCacheDb::ReadRecord(qint64 rec) noexcept {
  RepairIfDamaged();
  if (!IsOpen()) return std::nullopt;
  try {
    return conn_->Read(rec);
  } catch (const std::exception& e) {
    HandleError(e);
    return std::nullopt;
  }
}

bool ThumbCacheDb::WriteRecord(const ThumbCacheRecord& record, qint64 rec, bool keepThumb) noexcept {
  RepairIfDamaged();
  if (!IsOpen()) return false;
  try {
    return conn_->Write(record, rec, keepThumb);
  } catch (const std::exception& e) {
    HandleError(e);
    return false;
  }
}

bool ThumbCacheDb::DeleteById(const QString& idString) noexcept {
  RepairIfDamaged();
  if (!IsOpen()) return false;
  try {
    return conn_->Delete(idString);
  } catch (const std::exception& e) {
    HandleError(e);
    return false;
  }
}

int ThumbCacheDb::DeleteByIds(const QStringList& idStrings) noexcept {
  RepairIfDamaged();
  if (!IsOpen() || IsReadOnly() || idStrings.isEmpty()) return 0;
  try {
    SqliteDb::Transaction tx(conn_->Db());
    int deleted = 0;
    for (const QString& id : idStrings) deleted += conn_->Delete(id) ? 1 : 0;
    tx.Commit();
    return deleted;
  } catch (const std::exception& e) {
    HandleError(e);
    return 0;
  }
}

int ThumbCacheDb::Clean(bool missingOnly, bool browsedOnly, const QStringList& browsedFolders) noexcept {
  RepairIfDamaged();
  if (!IsOpen() || IsReadOnly()) return 0;
  try {
    SqliteDb& db = conn_->Db();
    if (!missingOnly && !browsedOnly) {
      SqliteDb::Transaction tx(db);
      db.Exec(QStringLiteral("DELETE FROM %1").arg(Q(table_)));
      const int deleted = db.Changes();
      tx.Commit();
      return deleted;
    }
    // Decide first, outside any write transaction (the file checks may be slow), then delete in
    // one short transaction. Folders are compared exactly: Linux names are case-sensitive.
    QSet<QString> browsed;
    for (const QString& f : browsedFolders) browsed.insert(WithTrailingSlash(f));
    QList<qint64> doomed;
    {
      SqliteStatement st =
          db.Prepare(QStringLiteral("SELECT Rec, FileName_Full FROM %1 ORDER BY Rec").arg(Q(table_)));
      while (st.Step()) {
        const QString name = st.Text(1);
        bool verdict = true;
        if (missingOnly) verdict = name.isEmpty() || !QFileInfo::exists(name);
        if (browsedOnly) verdict = verdict && browsed.contains(FolderPart(name));
        if (verdict) doomed << st.Int64(0);
      }
    }
    if (doomed.isEmpty()) return 0;
    SqliteDb::Transaction tx(db);
    SqliteStatement del = db.Prepare(QStringLiteral("DELETE FROM %1 WHERE Rec = ?1").arg(Q(table_)));
    int deleted = 0;
    for (const qint64 rec : doomed) {
      del.Bind(1, rec);
      del.Run();
      deleted += db.Changes();
      del.Reset();
    }
    tx.Commit();
    return deleted;
  } catch (const std::exception& e) {
    HandleError(e);
    return 0;
  }
}

qint64 ThumbCacheDb::RecordCount() noexcept {
  if (!IsOpen()) return -1;
  try {
    SqliteStatement st = conn_->Db().Prepare(QStringLiteral("SELECT count(*) FROM %1").arg(Q(table_)));
    return st.Step() ? st.Int64(0) : 0;
  } catch (const std::exception& e) {
    HandleError(e);
    return -1;
  }
}

std::optional<CacheMarker> ThumbCacheDb::ReadMarker() noexcept {
  if (!IsOpen()) return std::nullopt;
  try {
    SqliteStatement st = conn_->Db().Prepare(
        QStringLiteral("SELECT DBKind, DBVersion, Dictionary FROM %1").arg(Q(table_ + kDictSuffix)));
    if (!st.Step()) return std::nullopt;
    return CacheMarker{st.Text(0), st.Double(1), QString::fromUtf8(st.Blob(2))};
  } catch (const std::exception& e) {
    HandleError(e);
    return std::nullopt;
  }
}

std::unique_ptr<ThumbCacheSession> ThumbCacheDb::NewSession() const {
  return std::make_unique<ThumbCacheSession>(shared_);
}

// ---------------------------------------------------------------------------------------------
// ThumbCacheSession

ThumbCacheSession::ThumbCacheSession(std::shared_ptr<ThumbCacheShared> shared)
    : shared_(std::move(shared)) {}

ThumbCacheSession::~ThumbCacheSession() = default;

bool ThumbCacheSession::Ready() noexcept {
  // Closed while the owner has not yet rebuilt a file found damaged: reopening it would meet
  // the damage again, or write into it.
  if (!shared_->open || shared_->damaged) {
    conn_.reset();
    return false;
  }
  const quint64 generation = shared_->generation.load();
  if (conn_ && generation == generation_) return true;
  conn_.reset();
  try {
    // Never creates: only the owner builds a cache. A file being rebuilt just now fails to open
    // or lacks its table; the next call tries again.
    SqliteDb db = OpenCacheFile(shared_->filePath, false);
    db.Exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    if (!db.TableExists(shared_->table)) return false;
    conn_ = std::make_unique<CacheConnection>(std::move(db), shared_->table);
    generation_ = generation;
    return true;
  } catch (const std::exception& e) {
    Fail(e);
    return false;
  }
}

void ThumbCacheSession::Fail(const std::exception& e) noexcept {
  const auto* sql = dynamic_cast<const SqliteError*>(&e);
  if (sql && sql->IsDamage()) {
    // The owner rebuilds; until then this session stays closed.
    shared_->damaged = true;
    conn_.reset();
  }
}

bool ThumbCacheSession::IsOpen() noexcept { return Ready(); }

CacheLookup ThumbCacheSession::Lookup(const QString& idString, int bufferThumbSize) noexcept {
  if (!Ready()) return {};
  try {
    return conn_->Lookup(idString, bufferThumbSize);
  } catch (const std::exception& e) {
    Fail(e);
    return {};
  }
}

std::optional<ThumbCacheRecord> ThumbCacheSession::ReadRecord(qint64 rec) noexcept {
  if (!Ready()) return std::nullopt;
  try {
    return conn_->Read(rec);
  } catch (const std::exception& e) {
    Fail(e);
    return std::nullopt;
  }
}

bool ThumbCacheSession::WriteRecord(const ThumbCacheRecord& record, qint64 rec, bool keepThumb) noexcept {
  if (!Ready()) return false;
  try {
    return conn_->Write(record, rec, keepThumb);
  } catch (const std::exception& e) {
    Fail(e);
    return false;
  }
}

int ThumbCacheSession::WriteRecords(const std::vector<PendingWrite>& writes) noexcept {
  if (writes.empty() || !Ready() || conn_->ReadOnly()) return 0;
  int written = 0;
  try {
    SqliteDb::Transaction tx(conn_->Db());
    for (const PendingWrite& w : writes) {
      try {
        if (conn_->Write(w.record, w.rec, w.keepThumb)) ++written;
      } catch (const SqliteError& e) {
        if (e.IsDamage()) throw;  // the file is broken: nothing more is written
      }
    }
    tx.Commit();
    return written;
  } catch (const std::exception& e) {
    Fail(e);
    return 0;
  }
}

bool ThumbCacheSession::DeleteById(const QString& idString) noexcept {
  if (!Ready()) return false;
  try {
    return conn_->Delete(idString);
  } catch (const std::exception& e) {
    Fail(e);
    return false;
  }
}

}  // namespace tw
