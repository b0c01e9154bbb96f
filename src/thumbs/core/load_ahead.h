#pragma once
// Loads made ahead of the background loader's turn.
//
// The loader thread stays the one that sequences the work: it picks each item in its order,
// copies it in, loads it, writes its cache record and copies it back, all as before. What
// this adds is that the expensive part of the next items' loads (the file decode, or the cache
// lookup and read) is made ahead, in that same order, by the shared worker pool, on private
// copies of the items taken on the main thread. At an item's turn the loader takes the finished
// copy (waiting for it when a worker is still on it) and hands it to the work item, which then
// ends exactly as if it had loaded itself (TThumb::OfferPreparedLoad).
//
// Bounds and cancellation: at most Capacity() items are held ahead (queued, in flight or
// finished). The main thread names the items it expects next at every step (Retain); every
// other entry is dropped at once (a re-sort, a scroll, a deferral, a removed item). Cancel()
// (a stop, a new browse, the end of the run) drops everything and wakes a loader waiting in
// Take. Workers never touch the grid, the loader or its items: a job owns its copy and its
// result lives in state shared with the workers, so a job still in flight when the loader is
// gone just ends and its result is dropped.
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "thumbs/core/lumigrid_types.h"

class LumigridCacheSession;
class TLoadAheadPool;
class TThumbEx;

// What a load made ahead gave.
struct TAheadResult {
  enum class Kind {
    Decoded,           // the file was loaded (Item is the loaded copy, Error what it threw)
    FromCache,         // a complete record was read (status 3)
    FromCacheNoFacts,  // a record with a thumbnail but missing facts (status 2) was read: the
                       // facts are read from the file and the record rewritten at the turn
    FromCacheNoPendingOrientation,  // a complete record that kept no pending orientation, of
                                    // a file that cannot be marked, was read (with 0): the
                                    // record is rewritten at the item's turn
  };
  Kind From = Kind::Decoded;
  std::unique_ptr<TThumbEx> Item;
  std::exception_ptr Error;
  bool FileExisted = true;  // Decoded: the file was there (a load of a missing file does nothing)
  // Through the cache: what the lookup said (status 2 or 3 whose record gave no thumbnail count
  // as 1, which the turn rewrites) and the record found.
  bool ThroughCache = false;
  quint8 Status = 0;
  qint64 Rec = -1;
};

class TLoadAhead {
 public:
  using DecodeFunc = std::function<void(TThumbEx& Item, TLG_Browser_DrawThumbnailFunc Drawer)>;

  // Decode: the load of a file (run in the workers). Sessions: cache connections for the
  // workers' lookups and reads (none when the cache is off). Pool: the program's by default.
  TLoadAhead(DecodeFunc Decode, std::vector<std::unique_ptr<LumigridCacheSession>> Sessions,
             TLoadAheadPool* Pool = nullptr);
  // Cancels; workers still on a job finish it on their own.
  ~TLoadAhead();
  TLoadAhead(const TLoadAhead&) = delete;
  TLoadAhead& operator=(const TLoadAhead&) = delete;

  // How many items may be held ahead at once.
  int Capacity() const { return capacity_; }

  // ---- Main thread (inside the loader's synchronised calls). Key is the grid's item, used
  // as an identity only (never dereferenced here).
  bool Has(const void* Key) const;
  int Count() const;
  // Starts a load ahead of Copy (a private copy of the grid's item, no owner). UseCache: look
  // it up in the cache first (needs sessions).
  void Submit(const void* Key, std::unique_ptr<TThumbEx> Copy, bool UseCache);
  // Drops every entry whose key is not in Keys.
  void Retain(const std::vector<const void*>& Keys);
  // Drops the entry of Key (the item is about to be freed).
  void Forget(const void* Key);

  // ---- Loader thread
  enum class TakeStatus { Ready, None, Cancelled };
  // The finished load of Key, waiting while a worker is on it. None when there is no entry
  // or its job had not started yet (the loader then loads the item itself; the job is
  // dropped); Cancelled when Cancel() came first.
  TakeStatus Take(const void* Key, std::unique_ptr<TAheadResult>& Result);

  // ---- Any thread: drops everything and wakes a waiting Take.
  void Cancel();

  struct State;  // shared with the workers' jobs (load_ahead.cpp)

 private:
  std::shared_ptr<State> state_;
  TLoadAheadPool& pool_;
  int capacity_ = 1;
};
