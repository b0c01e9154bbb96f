#include "thumbs/core/load_ahead.h"

#include <QFileInfo>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <unordered_map>

#include "thumbs/core/load_ahead_pool.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/thumb.h"

namespace {

// Items held ahead per worker: one in flight and one finished, waiting for its turn.
constexpr int kAheadPerWorker = 2;

struct Entry {
  enum class Phase { Queued, Running, Done, Dropped };
  Phase phase = Phase::Queued;
  std::unique_ptr<TThumbEx> copy;  // the job's input until a worker starts it
  bool useCache = false;
  std::unique_ptr<TAheadResult> result;
};

}  // namespace

struct TLoadAhead::State {
  std::mutex mutex;
  std::condition_variable finished;
  bool cancelled = false;
  std::unordered_map<const void*, std::shared_ptr<Entry>> entries;
  DecodeFunc decode;
  std::vector<std::unique_ptr<LumigridCacheSession>> idleSessions;

  // Under mutex.
  void Drop(std::unordered_map<const void*, std::shared_ptr<Entry>>::iterator it) {
    it->second->phase = Entry::Phase::Dropped;
    it->second->copy.reset();
    it->second->result.reset();
    entries.erase(it);
  }
};

namespace {

// The worker's half of a load through the cache: the lookup, and the read of a usable record;
// the decode when the record gives no thumbnail. The writes stay with the loader's turn.
void LoadThroughCacheAhead(LumigridCacheSession& cache, TThumbEx& item, TAheadResult& r,
                           const std::function<void()>& decode) {
  r.ThroughCache = true;
  const CacheLookupResult found = cache.LookupCache(item);
  r.Status = found.Status;
  r.Rec = found.Rec;
  if (found.Status == tw::kCacheComplete || found.Status == tw::kCacheFactsMissing) {
    // The record's pending orientation is judged here, in the worker, as the loader's own
    // read judges it: the file's tag read for a marked record included.
    const CacheRead read = cache.ReadFromCacheRecord(item);
    if (read.Serves()) {
      if (found.Status == tw::kCacheFactsMissing)
        r.From = TAheadResult::Kind::FromCacheNoFacts;  // its rewrite keeps 0 as well
      else if (read.Pending == CachedPendingOrientation::Missing)
        r.From = TAheadResult::Kind::FromCacheNoPendingOrientation;
      else
        r.From = TAheadResult::Kind::FromCache;
      return;
    }
    // No thumbnail read, or a pending orientation that does not stand for the file: decode and
    // rewrite the record.
    r.Status = tw::kCacheThumbTooSmall;
  }
  decode();
}

void RunJob(const std::shared_ptr<TLoadAhead::State>& st, const std::shared_ptr<Entry>& e);

}  // namespace

TLoadAhead::TLoadAhead(DecodeFunc Decode, std::vector<std::unique_ptr<LumigridCacheSession>> Sessions,
                       TLoadAheadPool* Pool)
    : state_(std::make_shared<State>()), pool_(Pool ? *Pool : TLoadAheadPool::Instance()) {
  state_->decode = std::move(Decode);
  state_->idleSessions = std::move(Sessions);
  capacity_ = kAheadPerWorker * pool_.Workers();
}

TLoadAhead::~TLoadAhead() { Cancel(); }

bool TLoadAhead::Has(const void* Key) const {
  std::lock_guard lock(state_->mutex);
  return state_->entries.count(Key) != 0;
}

int TLoadAhead::Count() const {
  std::lock_guard lock(state_->mutex);
  return int(state_->entries.size());
}

void TLoadAhead::Submit(const void* Key, std::unique_ptr<TThumbEx> Copy, bool UseCache) {
  auto entry = std::make_shared<Entry>();
  entry->copy = std::move(Copy);
  entry->useCache = UseCache;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->cancelled || state_->entries.count(Key) ||
        int(state_->entries.size()) >= capacity_)
      return;
    state_->entries.emplace(Key, entry);
  }
  pool_.Post([st = state_, entry] { RunJob(st, entry); });
}

void TLoadAhead::Retain(const std::vector<const void*>& Keys) {
  std::lock_guard lock(state_->mutex);
  for (auto it = state_->entries.begin(); it != state_->entries.end();) {
    if (std::find(Keys.begin(), Keys.end(), it->first) != Keys.end()) {
      ++it;
    } else {
      auto drop = it++;
      state_->Drop(drop);
    }
  }
}

void TLoadAhead::Forget(const void* Key) {
  std::lock_guard lock(state_->mutex);
  const auto it = state_->entries.find(Key);
  if (it != state_->entries.end()) state_->Drop(it);
}

TLoadAhead::TakeStatus TLoadAhead::Take(const void* Key, std::unique_ptr<TAheadResult>& Result) {
  Result.reset();
  std::unique_lock lock(state_->mutex);
  for (;;) {
    if (state_->cancelled) return TakeStatus::Cancelled;
    const auto it = state_->entries.find(Key);
    if (it == state_->entries.end()) return TakeStatus::None;
    Entry& e = *it->second;
    switch (e.phase) {
      case Entry::Phase::Queued:
        // Not started yet: the loader is as quick loading it itself.
        state_->Drop(it);
        return TakeStatus::None;
      case Entry::Phase::Done:
        Result = std::move(e.result);
        state_->Drop(it);
        return Result ? TakeStatus::Ready : TakeStatus::None;
      case Entry::Phase::Running:
        state_->finished.wait(lock);
        break;
      case Entry::Phase::Dropped:
        return TakeStatus::None;
    }
  }
}

void TLoadAhead::Cancel() {
  {
    std::lock_guard lock(state_->mutex);
    state_->cancelled = true;
    while (!state_->entries.empty()) state_->Drop(state_->entries.begin());
  }
  state_->finished.notify_all();
}

namespace {

void RunJob(const std::shared_ptr<TLoadAhead::State>& st, const std::shared_ptr<Entry>& e) {
  std::unique_ptr<TThumbEx> item;
  std::unique_ptr<LumigridCacheSession> session;
  {
    std::lock_guard lock(st->mutex);
    if (st->cancelled || e->phase != Entry::Phase::Queued) return;
    if (e->useCache) {
      if (st->idleSessions.empty()) {
        e->phase = Entry::Phase::Done;  // no connection free: the loader loads it itself
        st->finished.notify_all();
        return;
      }
      session = std::move(st->idleSessions.back());
      st->idleSessions.pop_back();
    }
    e->phase = Entry::Phase::Running;
    item = std::move(e->copy);
  }
  auto r = std::make_unique<TAheadResult>();
  const auto decode = [&] {
    r->From = TAheadResult::Kind::Decoded;
    r->FileExisted = !item->FileName_Full.isEmpty() && QFileInfo(item->FileName_Full).isFile();
    try {
      if (st->decode) {
        st->decode(*item, nullptr);
      } else {
        item->LoadFromFileWithDrawer(item->FileName_Full, nullptr);
      }
    } catch (...) {
      r->Error = std::current_exception();
    }
  };
  try {
    if (session) {
      LoadThroughCacheAhead(*session, *item, *r, decode);
    } else {
      decode();
    }
    // The compressed form for the cache and for the item's compact storage, encoded here
    // rather than in the loader thread.
    item->Bitmap.EnsureCompressed();
    r->Item = std::move(item);
  } catch (...) {
    r.reset();  // the loader loads the item itself
  }
  std::lock_guard lock(st->mutex);
  if (session) st->idleSessions.push_back(std::move(session));
  if (e->phase == Entry::Phase::Running) {
    e->result = std::move(r);
    e->phase = Entry::Phase::Done;
  }
  st->finished.notify_all();
}

}  // namespace
