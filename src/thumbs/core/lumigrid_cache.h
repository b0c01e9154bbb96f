#pragma once
// The thumbnail grid's cache: what the grid and its loader do with the store of
// platform/thumb_cache_db.h.
//
// - LumigridCache is the grid's part (main thread): the DBLocation, DBTableName and DBActive
//   properties, opening and closing (ApplyDBActive), the deletions of list building and
//   cleaning.
// - LumigridCacheSession is the loader's part (one per loader run, used only in the loader
//   thread): the lookup, the reading and the writing of one item's record. The grid makes it
//   with NewLoaderSession() when it creates a loader and hands it over; the session opens its own
//   connection on first use in the loader thread, so the two threads never share one.
// - LoadThroughCache is the loader's step for one work item while DBActive is set.
//
// The record <-> item mapping works on any item class with the grid item's field names
// (TThumbEx, the loader's work item), so the loader maps its work item directly.
#include "platform/datetime.h"
#include "platform/thumb_cache_db.h"
#include "thumbs/core/thumb_picture.h"

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>


// Item -> record: the thumbnail only when KeepThumb is false and the bitmap is not empty;
// ExifFileDate at least 0 (a picture without an EXIF date is stored as 0, which later reads as
// complete); ThumbSize := Buffer_ThumbSize; PendingOrientation := the item's (the orientation
// its load left pending as its turn mark; 0 for an item that never has one).
template <class Item>
tw::ThumbCacheRecord MakeCacheRecord(const Item& item, bool KeepThumb) {
  tw::ThumbCacheRecord r;
  if (!KeepThumb && item.Bitmap.width() > 0 && item.Bitmap.height() > 0) {
    // The compressed form the item keeps is this very encoding; made here when it has none.
    if constexpr (requires { item.Bitmap.Compressed(); }) {
      r.Thumb = item.Bitmap.Compressed();
      if (r.Thumb.isEmpty()) r.Thumb = EncodeCacheThumb(item.Bitmap);
    } else {
      r.Thumb = EncodeCacheThumb(item.Bitmap);
    }
  }
  r.DBKind = tw::kCacheKind;
  r.DBVersion = tw::kCacheVersion;
  r.IDString = item.IDString;
  r.Path = item.Path;
  r.FileName_Full = item.FileName_Full;
  r.FileDate = item.FileDate;
  r.ExifFileDate = std::max(item.ExifFileDate, 0.0);
  r.ExifXPTitle = item.ExifXPTitle;
  r.ExifXPAuthor = item.ExifXPAuthor;
  r.ExifXPComments = item.ExifXPComments;
  r.FileSize = item.FileSize;
  r.Picture_Width = item.Picture_Width;
  r.Picture_Height = item.Picture_Height;
  r.Picture_Res = item.Picture_Res;
  r.ThumbSize = item.Buffer_ThumbSize;
  if constexpr (requires { item.PendingOrientation; })
    r.PendingOrientation = item.PendingOrientation;
  else
    r.PendingOrientation = 0;
  return r;
}

// Record -> item. Only when the stored thumbnail decodes to a picture with a width and a
// height: Bitmap, Picture_Width, Picture_Height, ExifFileDate, the three XP texts and
// Picture_Res are taken, and the result is true. FileDate, FileSize, the names and IDString are
// never taken (the item has them from the scan). An item that keeps its buffer size and layout
// (BufferWidth, BufferHeight, CalcSize) gets them updated too. The record's PendingOrientation
// is not taken here: whether it stands for the file is judged first
// (JudgeCachedPendingOrientation).
template <class Item>
bool ApplyCacheRecord(const tw::ThumbCacheRecord& record, Item& item) {
  QImage bitmap = DecodeCacheThumbForItem(record.Thumb);
  if (bitmap.isNull()) return false;
  // The item keeps the stored bytes as its compressed form.
  if constexpr (requires { item.Bitmap.Set(bitmap, record.Thumb); })
    item.Bitmap.Set(std::move(bitmap), record.Thumb);
  else
    item.Bitmap = std::move(bitmap);
  item.Picture_Width = record.Picture_Width;
  item.Picture_Height = record.Picture_Height;
  item.ExifFileDate = record.ExifFileDate;
  item.ExifXPTitle = record.ExifXPTitle;
  item.ExifXPAuthor = record.ExifXPAuthor;
  item.ExifXPComments = record.ExifXPComments;
  item.Picture_Res = record.Picture_Res;
  if constexpr (requires { item.BufferWidth = 0; item.BufferHeight = 0; }) {
    item.BufferWidth = item.Bitmap.width();
    item.BufferHeight = item.Bitmap.height();
  }
  if constexpr (requires { item.CalcSize(); }) item.CalcSize();
  return true;
}

// What a record's PendingOrientation is worth to the item read from it, that is, whether the
// cached thumbnail, with its turn mark, stands for a load of the item's file now.
enum class CachedPendingOrientation {
  Stands,   // what a load of the file would leave pending: taken with the thumbnail
  Missing,  // the record kept none (NULL: an earlier release's) and the file cannot be marked:
            // the thumbnail is taken with 0, and the record rewritten with 0
  Stale,    // a value no load leaves (9, -1, a text), none kept where the file could be marked,
            // or an orientation the file's own tag no longer is (re-tagged in place with its
            // name, size and date kept): the file is loaded again and the record rewritten
};

// Judges Stored (the record's PendingOrientation, nullopt for NULL) for item. Only a record
// holding an orientation above 0 reads the file's orientation tag (a cheap header read), and
// only a NULL one the rest of its header: every other record is judged without the file, so the
// cache stays as fast as it is. An item class without a turn mark takes every record as it is.
template <class Item>
CachedPendingOrientation JudgeCachedPendingOrientation(const std::optional<int>& Stored,
                                                       const Item& item) {
  if constexpr (requires {
                  item.LoadMayLeavePendingOrientation();
                  item.FileOrientationTagIs(0);
                  Item::LoadCanLeavePendingOrientation(0);
                }) {
    if (!Stored) {
      return item.LoadMayLeavePendingOrientation() ? CachedPendingOrientation::Stale
                                                   : CachedPendingOrientation::Missing;
    }
    if (!Item::LoadCanLeavePendingOrientation(*Stored)) return CachedPendingOrientation::Stale;
    if (*Stored == 0 || item.FileOrientationTagIs(*Stored)) return CachedPendingOrientation::Stands;
    return CachedPendingOrientation::Stale;
  } else {
    return CachedPendingOrientation::Stands;
  }
}

// What a read of a cache record gave.
struct CacheRead {
  bool Thumb = false;  // a thumbnail was read into the item
  // Judged only when a thumbnail was read; the item took the record's value only when it Stands.
  CachedPendingOrientation Pending = CachedPendingOrientation::Stands;
  // The item may be served from the record: a thumbnail read, with a pending orientation that
  // stands for the file or was missing where the file cannot be marked.
  bool Serves() const { return Thumb && Pending != CachedPendingOrientation::Stale; }
  explicit operator bool() const { return Thumb; }
};

// The lookup result: the record found (-1 when none) and its status (tw::ThumbCacheStatus).
struct CacheLookupResult {
  qint64 Rec = -1;
  quint8 Status = tw::kCacheNoRecord;
};

class LumigridCacheSession {
 public:
  // A session of no cache: every lookup finds nothing, every write does nothing.
  LumigridCacheSession() = default;
  explicit LumigridCacheSession(std::unique_ptr<tw::ThumbCacheSession> session);

  // Looks the key up and keeps the record found as the current one for the read and the write
  // that follow.
  CacheLookupResult LookupCache(const QString& IDString, int Buffer_ThumbSize);
  template <class Item>
  CacheLookupResult LookupCache(const Item& item) {
    return LookupCache(item.IDString, item.Buffer_ThumbSize);
  }
  // Reads the current record into the item; Thumb when a thumbnail was read. The record's
  // PendingOrientation is judged (JudgeCachedPendingOrientation), and the item takes it, with
  // the turn mark it gives, when it stands (0 when it was missing; nothing when it is stale,
  // since the file is loaded again).
  template <class Item>
  CacheRead ReadFromCacheRecord(Item& item) {
    const std::optional<tw::ThumbCacheRecord> record = ReadCurrentRecord();
    // A thumbnail that does not decode counts as none read: the file is decoded and the
    // record rewritten, instead of the item staying without a picture.
    if (!record || !ApplyCacheRecord(*record, item)) return {};
    const CacheRead read{true, JudgeCachedPendingOrientation(record->PendingOrientation, item)};
    if constexpr (requires { item.TakePendingOrientation(0); }) {
      if (read.Pending == CachedPendingOrientation::Stands)
        item.TakePendingOrientation(record->PendingOrientation.value_or(0));
      else if (read.Pending == CachedPendingOrientation::Missing)
        item.TakePendingOrientation(0);
    }
    return read;
  }
  // Inserts a record (Insert) or rewrites the current one. Never throws; false when nothing was
  // written.
  template <class Item>
  bool WriteToCacheRecord(const Item& item, bool Insert, bool KeepThumb) {
    return WriteRecord(MakeCacheRecord(item, KeepThumb), Insert, KeepThumb);
  }
  // The same for the record Rec that a lookup made elsewhere (by a worker of the loader) found,
  // kept with others and written in one transaction by FlushWrites (called by the loader
  // between its steps, never inside a synchronised call, and at the end of its run). The
  // pending writes are flushed on their own once kWriteBatch of them wait or the oldest has
  // waited kWriteBatchMs.
  template <class Item>
  void QueueWriteAt(const Item& item, qint64 Rec, bool Insert, bool KeepThumb) {
    QueueWrite(MakeCacheRecord(item, KeepThumb), Insert ? -1 : Rec, KeepThumb);
  }
  void FlushWrites();
  // Flushes when the batch is full or old enough.
  void FlushWritesWhenDue();
  static constexpr int kWriteBatch = 64;
  static constexpr int kWriteBatchMs = 250;
  ~LumigridCacheSession();

 private:
  std::optional<tw::ThumbCacheRecord> ReadCurrentRecord();
  bool WriteRecord(const tw::ThumbCacheRecord& record, bool Insert, bool KeepThumb);

  void QueueWrite(tw::ThumbCacheRecord record, qint64 Rec, bool KeepThumb);

  std::unique_ptr<tw::ThumbCacheSession> session_;
  qint64 current_ = -1;
  std::vector<tw::ThumbCacheSession::PendingWrite> pending_;
  QElapsedTimer pendingSince_;
};

// One loader step through the cache: looks the item up, then, by status,
//   0 no record:              decodeFile, insert a record with the thumbnail;
//   1 thumbnail too small:    decodeFile, rewrite the record with the thumbnail;
//   2 facts missing:          read the record; when it gave a thumbnail, readInfoFromFile and
//                             rewrite the record without touching the thumbnail; otherwise as 1;
//   3 complete:               read the record; when it gave no thumbnail, as 1;
//   4 key too long:           decodeFile, store nothing.
// A record (2 or 3) whose PendingOrientation is stale for the file is taken as 1; one that kept
// none where the file cannot be marked has its thumbnail taken with 0, and the record rewritten
// with that, without touching the thumbnail (JudgeCachedPendingOrientation).
// A record is written only when the item's ThumbOk is set after its load. Exceptions of
// decodeFile and readInfoFromFile reach the caller (the loader marks such an item loaded).
template <class Item, class DecodeFile, class ReadInfo>
void LoadThroughCache(LumigridCacheSession& cache, Item& item, DecodeFile decodeFile,
                      ReadInfo readInfoFromFile) {
  const CacheLookupResult found = cache.LookupCache(item);
  bool insert = false;
  switch (found.Status) {
    case tw::kCacheComplete:
    case tw::kCacheFactsMissing: {
      const CacheRead read = cache.ReadFromCacheRecord(item);
      if (!read.Serves()) break;
      const bool factsMissing = found.Status == tw::kCacheFactsMissing;
      if (factsMissing) readInfoFromFile();
      if ((factsMissing || read.Pending == CachedPendingOrientation::Missing) && item.ThumbOk)
        cache.WriteToCacheRecord(item, /*Insert=*/false, /*KeepThumb=*/true);
      return;
    }
    case tw::kCacheThumbTooSmall:
      break;
    case tw::kCacheKeyTooLong:
      decodeFile();
      return;
    default:
      insert = true;
      break;
  }
  decodeFile();
  if (item.ThumbOk) cache.WriteToCacheRecord(item, insert, /*KeepThumb=*/false);
}

// The grid's cache objects and properties.
class LumigridCache {
 public:
  LumigridCache();
  ~LumigridCache();
  LumigridCache(const LumigridCache&) = delete;
  LumigridCache& operator=(const LumigridCache&) = delete;

  QString DBLocation() const { return dbLocation_; }
  QString DBTableName() const { return dbTableName_; }
  bool DBActive() const { return dbActive_; }

  // The setters store the value and, unless Loading() is set, apply it. A location that is not
  // an existing folder is ignored (the old one stays); a new one re-creates the objects.
  void SetDBLocation(const QString& folder);
  void SetDBTableName(const QString& name);
  void SetDBActive(bool active);
  // While a grid is being set up, the setters only store; it calls Loaded() at the end.
  void SetLoading(bool loading) { loading_ = loading; }
  bool Loading() const { return loading_; }
  void Loaded();

  void CreateCacheObjects();
  void FreeCacheObjects();
  // Opens (creating or restructuring first when needed) or closes the cache. Never throws: a
  // cache that cannot be opened leaves the grid running without one (LastError says why).
  void ApplyDBActive();
  bool IsOpen() const;
  QString LastError() const;

  // The steps of ApplyDBActive; they act only when the objects exist.
  int CheckCache();
  void CreateCache();  // throws on failure
  void RestructureCache();  // throws on failure
  void OpenCache();  // throws on failure
  void CloseCache();

  // List building: deletes the record of a changed or vanished file (nothing when DBActive is
  // false or the key is empty).
  void DeleteCacheRecord(const QString& IDString);
  void DeleteCacheRecords(const QStringList& IDStrings);

  // Deletes the records whose file no longer exists (MissingOnly) and/or whose folder is one of
  // BrowsedFolders (BrowsedOnly); both false empties the cache. The main window asks first and
  // restarts loading afterwards.
  void CleanCache(bool MissingOnly, bool BrowsedOnly, const QStringList& BrowsedFolders);

  // Rebuilds the cache when a loader session met a damaged file; the grid calls it before it
  // starts a load.
  void RepairIfDamaged();

  // The loader's own connection for one run; see the header comment.
  std::unique_ptr<LumigridCacheSession> NewLoaderSession() const;

  tw::ThumbCacheDb* Database() const { return db_.get(); }

 private:
  QString dbLocation_;
  QString dbTableName_ = QStringLiteral("LGthumbs");
  bool dbActive_ = false;
  bool loading_ = false;
  std::unique_ptr<tw::ThumbCacheDb> db_;
};
