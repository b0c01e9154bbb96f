#pragma once
// The thumbnail cache store: one SQLite file per cache in the cache folder.
//
// File:   <folder>/<table>.sqlite, write-ahead logged.
// Tables: "<table>"       one record per file version, keyed by its IDString (the full name,
//                         size and date of the file), holding the picture facts and the
//                         thumbnail as JPEG bytes;
//         "<table>_Dict"  one marker record: the kind "TLumigrid DB", the version 2.0 and a
//                         description of the main table's schema.
// The file's user version notes which revision of the decoders made its thumbnails; opening
// drops the records an earlier revision made otherwise (the rest stay). Each record also keeps
// the orientation the load from the file left pending as its turn mark (PendingOrientation), so
// that an item read from the cache gets the mark a load from its file would give it. Records of
// earlier releases have none (NULL); what the loader serves of them, and of records whose value
// no load leaves or whose file no longer carries the tag, is the grid's business
// (thumbs/core/lumigrid_cache.h).
//
// A sound cache file this process cannot write (read-only, owned by another user, or in a folder
// it cannot write) is opened as it stands and never changed, restructured or deleted, and nothing
// is made beside it (no log or log index): its thumbnails are served, writes do nothing, and what
// opening would have dropped or added is left out when reading instead. A damaged one, or one
// that is not ours, is deleted and made anew as any other, where its folder can be written.
//
// Threads: a ThumbCacheDb is the owning connection, used by one thread (the grid's, the main
// thread): it checks, creates, restructures, opens and closes the cache, deletes records and
// cleans. Every other thread gets its own connection through NewSession(); a session opens
// lazily in the thread that first uses it, notices when the owner closed, rebuilt or
// restructured the cache and reopens then. Both kinds of connection may run at the same time:
// WAL lets readers and one writer proceed together, and short write collisions wait on the
// busy timeout. Every write is one autocommit statement or one short transaction, so nothing
// holds the write lock while its thread waits for another.
//
// Damage: a file that is not a database, fails the integrity check, has another kind, or
// reports SQLITE_CORRUPT/NOTADB at any later call is deleted (with its -wal and -shm) and built
// anew. Nothing here throws into the program except the building blocks CheckCache ...
// OpenCache, which Activate() composes safely. A cache is only a copy of what the picture files
// hold, so losing one costs time, never data.
#include "platform/datetime.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace tw {

// A key of this many characters or more is never cached (it is looked up as status 4).
inline constexpr int kCacheKeyLimit = 255;
// Longest accepted table name; names are [A-Za-z0-9_] only.
inline constexpr int kCacheTableNameLimit = 64;

// What a record's PendingOrientation reads as when the field holds no integer of int's range.
inline constexpr int kUnreadablePendingOrientation = std::numeric_limits<int>::min();

inline const QString kCacheKind = QStringLiteral("TLumigrid DB");
inline constexpr double kCacheVersion = 2.0;

// What a lookup found, and so what the loader does with the item.
enum ThumbCacheStatus : quint8 {
  kCacheNoRecord = 0,       // no record, cache closed or empty key: decode, then insert
  kCacheThumbTooSmall = 1,  // stored thumbnail smaller than needed: decode, then rewrite all
  kCacheFactsMissing = 2,   // thumbnail usable, facts missing: read, then rewrite the facts
  kCacheComplete = 3,       // everything there: read only
  kCacheKeyTooLong = 4,     // key of kCacheKeyLimit characters or more: decode, never store
};

struct CacheLookup {
  qint64 Rec = -1;  // the record found, -1 when none
  quint8 Status = kCacheNoRecord;
};

// One record of the main table, field for field.
struct ThumbCacheRecord {
  qint64 Rec = -1;
  QString DBKind;
  double DBVersion = 0.0;
  QString IDString;
  QString Path;           // folder with its trailing "/"
  QString FileName_Full;
  TDateTime FileDate = 0.0;
  TDateTime ExifFileDate = 0.0;  // 0 when the picture has no EXIF date
  QString ExifXPTitle;
  QString ExifXPAuthor;
  QString ExifXPComments;
  qint64 FileSize = 0;
  int Picture_Res = 0;
  int Picture_Width = 0;
  int Picture_Height = 0;
  int ThumbSize = 0;  // the buffer size the thumbnail was made for
  QByteArray Thumb;   // JPEG bytes; empty when none is stored
  // The EXIF orientation the load that made the thumbnail left pending as a turn mark (0 when
  // none); absent in a record of an earlier release, which kept no mark (NULL). A stored value
  // that is no integer of int's range (a text, a blob, a real, 2^40) reads as
  // kUnreadablePendingOrientation, which no load leaves.
  std::optional<int> PendingOrientation;
};

struct CacheMarker {
  QString DBKind;
  double DBVersion = 0.0;
  QString Dictionary;
};

// [A-Za-z0-9_]{1,64}, not starting with "sqlite_" (SQLite reserves those names).
bool IsValidCacheTableName(const QString& name);

// The per-user cache folder of a table, $XDG_CACHE_HOME/tarnwick/<table> (~/.cache when the
// variable is unset), created with mode 0700. Empty for an invalid name or when it cannot be
// created.
QString DefaultCacheFolder(const QString& tableName);

// <folder>/<table>.sqlite
QString CacheFilePath(const QString& folder, const QString& tableName);

class ThumbCacheSession;
struct ThumbCacheShared;
class CacheConnection;

class ThumbCacheDb {
 public:
  enum CheckResult : int {
    kCheckNoCache = 0,       // missing, damaged, unreadable or of another kind: create anew
    kCheckOtherVersion = 1,  // our kind, other version or schema: restructure
    kCheckCurrent = 2,       // open as it is
  };

  ThumbCacheDb(const QString& folder, const QString& tableName);
  ~ThumbCacheDb();
  ThumbCacheDb(const ThumbCacheDb&) = delete;
  ThumbCacheDb& operator=(const ThumbCacheDb&) = delete;

  QString Folder() const { return folder_; }
  QString TableName() const { return table_; }
  QString FilePath() const;
  bool IsOpen() const;
  // Open on a file this process cannot write (see the header comment).
  bool IsReadOnly() const;
  QString LastError() const { return lastError_; }

  // Check, then create, restructure or open. Any damage is repaired by building the cache
  // anew; false (cache closed, LastError() set) only when that is impossible: an invalid table
  // name, a missing folder, a cache that cannot be made in its folder (one that cannot be
  // written, where the file is missing or unusable), or another process holding it; the last two
  // are logged as such. A sound cache this process cannot write is opened read-only instead
  // (IsReadOnly()).
  bool Activate() noexcept;
  // Rebuilds the cache when a session reported damage since the last call. Every operation
  // below calls it first; the grid may also call it before a load.
  void RepairIfDamaged() noexcept;

  // The building blocks of Activate(). CheckCache never throws (any error means "no usable
  // cache"); Create, Restructure and Open throw SqliteError or std::runtime_error.
  int CheckCache() noexcept;
  void CreateCache();       // a new empty cache file (an existing file is removed first)
  void RestructureCache();  // keeps the data of same-named fields, rewrites the marker
  void OpenCache();
  void CloseCache() noexcept;

  // The schema description stored in the marker: one line per field and index.
  static QString BuildCacheDictionary();

  // Record operations, also offered by sessions. None of them throws.
  CacheLookup Lookup(const QString& idString, int bufferThumbSize) noexcept;
  std::optional<ThumbCacheRecord> ReadRecord(qint64 rec) noexcept;
  // Inserts (rec < 0) or updates record rec. The thumbnail is written only when keepThumb is
  // false and record.Thumb is not empty. False when nothing was written.
  bool WriteRecord(const ThumbCacheRecord& record, qint64 rec, bool keepThumb) noexcept;
  // Deletes the record a lookup of idString finds. True when one was deleted.
  bool DeleteById(const QString& idString) noexcept;
  // The same for many keys (changed and vanished files), in one transaction. Returns how many
  // records were deleted.
  int DeleteByIds(const QStringList& idStrings) noexcept;
  // Deletes the records whose file is missing (missingOnly) and/or whose folder is one of
  // browsedFolders (browsedOnly); both false empties the table. Returns the number deleted.
  int Clean(bool missingOnly, bool browsedOnly, const QStringList& browsedFolders) noexcept;

  qint64 RecordCount() noexcept;  // -1 when closed
  std::optional<CacheMarker> ReadMarker() noexcept;

  // A connection for another thread; see the header comment.
  std::unique_ptr<ThumbCacheSession> NewSession() const;

 private:
  void OpenConnection(bool create);
  bool OpenReadOnly();
  void WriteCacheMarker();
  void RemoveFiles();
  void MarkOpen(bool open);
  void HandleError(const std::exception& e) noexcept;
  bool Rebuild() noexcept;

  QString folder_;
  QString table_;
  QString lastError_;
  bool busy_ = false;  // the last check met a file locked by another process
  std::unique_ptr<CacheConnection> conn_;
  std::shared_ptr<ThumbCacheShared> shared_;
};

// A cache connection of one worker thread (the loader's). Create it with
// ThumbCacheDb::NewSession() in the owner's thread and hand it to the worker, which then uses it
// alone; it opens on first use. While the owner's cache is closed every lookup answers
// kCacheNoRecord and writes do nothing.
class ThumbCacheSession {
 public:
  explicit ThumbCacheSession(std::shared_ptr<ThumbCacheShared> shared);
  ~ThumbCacheSession();
  ThumbCacheSession(const ThumbCacheSession&) = delete;
  ThumbCacheSession& operator=(const ThumbCacheSession&) = delete;

  bool IsOpen() noexcept;  // opens when needed
  CacheLookup Lookup(const QString& idString, int bufferThumbSize) noexcept;
  std::optional<ThumbCacheRecord> ReadRecord(qint64 rec) noexcept;
  bool WriteRecord(const ThumbCacheRecord& record, qint64 rec, bool keepThumb) noexcept;
  // Many writes in one short transaction (one commit instead of one per record). A write that
  // fails is skipped, the others stay. Returns how many records were written.
  struct PendingWrite {
    ThumbCacheRecord record;
    qint64 rec = -1;  // -1: insert
    bool keepThumb = false;
  };
  int WriteRecords(const std::vector<PendingWrite>& writes) noexcept;
  bool DeleteById(const QString& idString) noexcept;

 private:
  bool Ready() noexcept;
  void Fail(const std::exception& e) noexcept;

  std::shared_ptr<ThumbCacheShared> shared_;
  std::unique_ptr<CacheConnection> conn_;
  quint64 generation_ = 0;
};

}  // namespace tw
