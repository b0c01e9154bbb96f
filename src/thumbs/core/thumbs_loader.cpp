#include "thumbs/core/thumbs_loader.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <optional>
#include <vector>

#include "platform/thread_priority.h"
#include "thumbs/core/load_ahead_pool.h"
#include "thumbs/core/loader_list_builder.h"
#include "thumbs/core/lumigrid_cache.h"
#include "thumbs/core/thumb.h"
#include "thumbs/core/thumbs_loader_host.h"

namespace {

// How often disposed loaders whose threads are still ending are looked at (ms).
constexpr int kReapInterval = 5;

// The grid's item may have been restyled while its picture loaded (the grid's setters restyle
// every item at once): the loaded copy takes the item's current display settings, so that the
// copy back does not bring the old ones back. The thumbnail's own buffer size stays.
void TakeDisplaySettings(TThumbEx& Work, const TThumbEx& Item) {
  Work.ResampleMethod = Item.ResampleMethod;
  Work.DisplayMethod = Item.DisplayMethod;
  Work.ThumbSize = Item.ThumbSize;
  Work.BackColor = Item.BackColor;
  Work.BackSelectedColor = Item.BackSelectedColor;
  Work.CaptionFontColor = Item.CaptionFontColor;
  Work.CaptionFontSelectedColor = Item.CaptionFontSelectedColor;
  Work.FrameColor = Item.FrameColor;
  Work.FrameSelectedColor = Item.FrameSelectedColor;
  Work.FrameSize = Item.FrameSize;
  Work.ShowFlags = Item.ShowFlags;
  Work.CaptionFont = Item.CaptionFont;
  Work.ButtonBitmaps = Item.ButtonBitmaps;
  if (!(Work.CaptionSettings == Item.CaptionSettings)) {
    Work.CaptionSettings = Item.CaptionSettings;
    Work.BuildCaptions();
  }
}

// What a cache read gave a copy of the item, taken by the work item (as the read itself
// would have set it).
void TakeCachedPicture(TThumbEx& Work, TThumbEx& Read) {
  Work.Bitmap = std::move(Read.Bitmap);
  Work.Picture_Width = Read.Picture_Width;
  Work.Picture_Height = Read.Picture_Height;
  Work.ExifFileDate = Read.ExifFileDate;
  Work.ExifXPTitle = Read.ExifXPTitle;
  Work.ExifXPAuthor = Read.ExifXPAuthor;
  Work.ExifXPComments = Read.ExifXPComments;
  Work.Picture_Res = Read.Picture_Res;
  Work.BufferWidth = Read.BufferWidth;
  Work.BufferHeight = Read.BufferHeight;
  Work.CalcSize();
  Work.TakePendingOrientation(Read.PendingOrientation);
}

// A load made ahead stands for the work item's own load only when it started from the same
// file version and load settings.
bool SameLoadInputs(const TThumbEx& Ahead, const TThumbEx& Work) {
  return Ahead.FileName_Full == Work.FileName_Full && Ahead.IDString == Work.IDString &&
         Ahead.Buffer_ThumbSize == Work.Buffer_ThumbSize && Ahead.ThumbSize == Work.ThumbSize &&
         Ahead.ResampleMethod == Work.ResampleMethod && Ahead.BackColor == Work.BackColor;
}

// How far the walk is searched for the items that come next (keeps each step's planning short
// in a long list of loaded items).
constexpr int kAheadScanLimit = 512;

// Loaders disposed of from inside their own calls, waiting for their threads to end. Main
// thread only.
std::vector<TThumbsLoader*>& Retired() {
  static std::vector<TThumbsLoader*> retired;
  return retired;
}

void ReapRetired() {
  auto& retired = Retired();
  for (auto it = retired.begin(); it != retired.end();) {
    if ((*it)->Finished()) {
      delete *it;  // joins the ended thread
      it = retired.erase(it);
    } else {
      ++it;
    }
  }
  if (!retired.empty()) QTimer::singleShot(kReapInterval, &ReapRetired);
}

}  // namespace

TThumbsLoader::TThumbsLoader(tw::MainThreadInvoker* Invoker)
    : invoker_(Invoker ? *Invoker : tw::MainThreadInvoker::Instance()) {}

TThumbsLoader::~TThumbsLoader() {
  stopRequested_ = true;
  if (ahead_) ahead_->Cancel();
  invoker_.Cancel(channel_);
  if (!thread_.joinable()) return;
  // The thread may be blocked in the very call that is destroying it: waiting would never
  // end. The grid must hand such a loader to DisposeLoader instead.
  if (insideOwnCall_ > 0) qFatal("TThumbsLoader destroyed from inside its own call");
  WaitFor();
}

void TThumbsLoader::Resume() {
  if (thread_.joinable() || ended_) return;
  thread_ = std::thread([this] { Execute(); });
}

void TThumbsLoader::Terminate() {
  stopRequested_ = true;
  // Work made ahead is dropped at once, and a loader waiting for a worker stops waiting.
  if (ahead_) ahead_->Cancel();
}

bool TThumbsLoader::WaitFor(int TimeoutMs) {
  if (!thread_.joinable()) return true;
  if (insideOwnCall_ > 0) return false;
  if (!invoker_.WaitServingUntil([this] { return Finished(); }, TimeoutMs)) return false;
  thread_.join();
  return true;
}

std::mutex& TThumbsLoader::StepLock() {
  static std::mutex lock;
  return lock;
}

void TThumbsLoader::Stop() {
  Terminate();
  WaitFor();
}

void TThumbsLoader::DisposeLoader(std::unique_ptr<TThumbsLoader> Loader) {
  if (!Loader) return;
  TThumbsLoader* loader = Loader.release();
  if (loader->insideOwnCall_ > 0) {
    // Its thread waits for the call we are in: it is freed once it has ended, by the main
    // thread's event loop (nothing of it is posted from the loader thread).
    loader->Terminate();
    Retired().push_back(loader);
    if (Retired().size() == 1) QTimer::singleShot(0, &ReapRetired);
    return;
  }
  loader->Stop();
  delete loader;
}

void TThumbsLoader::ForgetItem(const TThumbEx* Item) {
  if (ahead_) ahead_->Forget(Item);
  queue_.Forget(Item);
  queueCount_ = queue_.Count();
  if (current_ == Item) current_ = nullptr;
}

void TThumbsLoader::Sync(const std::function<void()>& Fn) {
  const bool ran = invoker_.Synchronize(
      [this, &Fn] {
        ++insideOwnCall_;
        struct Leave {
          int& depth;
          ~Leave() { --depth; }
        } leave{insideOwnCall_};
        Fn();
      },
      channel_);
  if (!ran) throw Cancelled{};
}

// ---- The run (loader thread)

void TThumbsLoader::Execute() {
  tw::LowerCurrentThreadPriority();
  try {
    try {
      Sync([this] { BuildList(); });
      if (Browser && !Terminated() && count_ > 0) RunLoop();
    } catch (const Cancelled&) {
      throw;
    } catch (...) {
      // An event handler or the host threw: the run ends, and its end steps still follow.
    }
    if (ahead_) ahead_->Cancel();  // nothing more is loaded in this run
    // The run's last records are in the cache before the grid hears of the end.
    if (cacheSession_) cacheSession_->FlushWrites();
    // End steps, each on its own so that a throwing handler does not skip the next.
    Sync([this] {
      ReleaseQueue();
      Running = false;
    });
    try {
      // A grid freed during the run (it cleared Browser from inside one of our calls) is never
      // reached again, through its handlers neither.
      Sync([this] {
        if (Browser && OnLoadingDone) OnLoadingDone(this);
      });
    } catch (const Cancelled&) {
      throw;
    } catch (...) {
    }
    try {
      // Running is already false: LoaderFinished may stop or restart loading.
      Sync([this] {
        if (Browser) Browser->LoaderFinished(*this);
      });
    } catch (const Cancelled&) {
      throw;
    } catch (...) {
    }
  } catch (const Cancelled&) {
    // Destroyed: the host is not called again.
  }
  if (ahead_) ahead_->Cancel();
  Running = false;
  work_.reset();
  if (cacheSession_) cacheSession_->FlushWrites();
  cacheSession_.reset();  // its connection was opened in this thread
  ended_.store(true, std::memory_order_release);
}

void TThumbsLoader::RunLoop() {
  currentIndex_ = 0;
  allProcessed_ = false;
  queueMode_ = false;
  switchTimer_.start();
  // The pick of the next step is made in the same synchronised call as the copy back of the
  // step before (one round trip to the main thread per item instead of two); the main thread
  // then also switches the mode and checks whether the loop goes on, exactly as the loader
  // thread would have between the two calls.
  std::optional<StepPlan> picked;
  while (picked || KeepLoading()) {
    std::unique_lock step(StepLock());
    StepPlan plan;
    if (picked) {
      plan = *picked;
      picked.reset();
    } else {
      const bool queueStep = queueMode_;
      Sync([&] { plan = PickAndCopyIn(queueStep); });
    }
    if (plan.Load && LoadStep(plan)) {
      Sync([&] {
        if (!Browser) return;  // the grid was freed from inside one of our calls
        CopyBack();
        if (!plan.QueueStep) Advance();
        SwitchMode();
        if (KeepLoading()) picked = PickAndCopyIn(queueMode_);
      });
    } else {
      SwitchMode();
    }
    step.unlock();
    if (cacheSession_) cacheSession_->FlushWritesWhenDue();  // outside every synchronised call
  }
}

bool TThumbsLoader::KeepLoading() const {
  return !Terminated() && !ResortRequested && (!allProcessed_ || queueCount_ > 0);
}

void TThumbsLoader::SwitchMode() {
  // Switch between the visible order and the queue: once every item had its turn, serve the
  // queue until it is empty; before that, alternate every switchInterval_.
  if (allProcessed_) {
    queueMode_ = queueCount_ > 0;
  } else if (switchTimer_.elapsed() > switchInterval_) {
    switchTimer_.restart();
    queueMode_ = !queueMode_ && queueCount_ > 0;
  }
  if (queueMode_ && queueCount_ == 0) queueMode_ = false;
}

bool TThumbsLoader::LoadStep(const StepPlan& plan) {
  try {
    // A stop that cancelled the load made ahead while the loader waited for it leaves the item
    // as it was (as if the stop had come before its turn): nothing is copied back.
    if (!LoadWorkItem(plan)) return false;
    work_->BuildCaptions();
    // The compact form the grid item keeps off screen (and the cache stores), unless the
    // worker made it already.
    work_->Bitmap.EnsureCompressed();
  } catch (...) {
    // A picture that cannot be loaded is not tried again; it keeps what its copy holds.
    work_->LoadDone = true;
  }
  return true;
}

bool TThumbsLoader::LoadWorkItem(const StepPlan& Plan) {
  TThumbEx& item = *work_;
  std::unique_ptr<TAheadResult> ahead;
  if (ahead_ && Plan.Key &&
      ahead_->Take(Plan.Key, ahead) == TLoadAhead::TakeStatus::Cancelled && Terminated())
    return false;
  if (ahead && (!ahead->Item || !SameLoadInputs(*ahead->Item, item) ||
                ahead->ThroughCache != (Plan.UseCache && cacheSession_ != nullptr)))
    ahead.reset();
  const auto decode = [&] {
    if (ahead && ahead->From == TAheadResult::Kind::Decoded && ahead->FileExisted && !Plan.Drawer)
      item.OfferPreparedLoad(std::move(ahead->Item), nullptr, ahead->Error);
    if (DecodeFile) {
      DecodeFile(item, Plan.Drawer);
    } else {
      item.LoadFromFileWithDrawer(item.FileName_Full, Plan.Drawer);
    }
    std::this_thread::yield();  // let the user interface have the processor
  };
  const auto readInfo = [&] {
    if (ReadInfoFromFile) {
      ReadInfoFromFile(item);
    } else {
      item.ReadInfoFromFile(item.FileName_Full);
    }
  };
  if (Plan.UseCache && cacheSession_) {
    if (!ahead) {
      LoadThroughCache(*cacheSession_, item, decode, readInfo);
      return true;
    }
    // The worker looked the item up and read its record or decoded the file; the writes the
    // lookup's status asks for are made here, at the item's turn, as LoadThroughCache does.
    switch (ahead->From) {
      case TAheadResult::Kind::FromCache:
        TakeCachedPicture(item, *ahead->Item);
        break;
      case TAheadResult::Kind::FromCacheNoFacts:
      case TAheadResult::Kind::FromCacheNoPendingOrientation:
        TakeCachedPicture(item, *ahead->Item);
        if (ahead->From == TAheadResult::Kind::FromCacheNoFacts) readInfo();
        if (item.ThumbOk)
          cacheSession_->QueueWriteAt(item, ahead->Rec, /*Insert=*/false, /*KeepThumb=*/true);
        break;
      case TAheadResult::Kind::Decoded: {
        const quint8 status = ahead->Status;
        const qint64 rec = ahead->Rec;
        decode();
        if (status != tw::kCacheKeyTooLong && item.ThumbOk)
          cacheSession_->QueueWriteAt(item, rec, /*Insert=*/status == tw::kCacheNoRecord,
                                      /*KeepThumb=*/false);
        break;
      }
    }
  } else {
    decode();
  }
  return true;
}

// ---- The synchronised halves (main thread)

void TThumbsLoader::BuildList() {
  Running = false;
  ResortRequested = false;
  if (!Browser) return;
  switchInterval_ = Browser->LoaderSwitchInterval();
  queueEnabled_ = Browser->LoaderQueueEnabled();
  TLoaderSource source;
  source.ReloadAllFolders = Browser->ReloadAllFolders();
  source.Folder = Folder;
  source.FileList = FileList;
  BuildLoaderItemList(*Browser, source);
  if (source.ReloadAllFolders) Folder.clear();
  if (OnListBuilt) OnListBuilt(this);
  if (!Browser) return;  // the grid was freed by a handler of the list's end
  if (Browser->DBActive()) cacheSession_ = Browser->NewLoaderCacheSession();
  if (LoadAheadEnabled) {
    // The workers' own cache connections, one per worker (a connection serves one thread at a
    // time).
    std::vector<std::unique_ptr<LumigridCacheSession>> sessions;
    if (cacheSession_) {
      for (int i = 0; i < TLoadAheadPool::Instance().Workers(); ++i) {
        if (auto session = Browser->NewLoaderCacheSession()) sessions.push_back(std::move(session));
      }
    }
    aheadThroughCache_ = !sessions.empty();
    ahead_ = std::make_unique<TLoadAhead>(DecodeAhead, std::move(sessions));
    if (Terminated()) ahead_->Cancel();
  }
  count_ = int(Browser->AllItems().size());
  Running = true;
}

int TThumbsLoader::PickIndex() const {
  const auto& all = Browser->AllItems();
  if (currentIndex_ < 0 || currentIndex_ >= all.size() || !all.at(currentIndex_)->Visible) {
    return currentIndex_;  // hidden items load in list order
  }
  // The items on screen first: the first of them still to load, wherever the walk is.
  const auto& visible = Browser->VisibleItems();
  const int first = std::max(0, Browser->FirstShownIndex());
  const int last = int(std::min<qsizetype>(
      visible.size(), qsizetype(first) + std::max(1, Browser->ShownItemCount())));
  for (int i = first; i < last; ++i) {
    const TThumbEx* item = visible.at(i);
    if (item->LoadDone || item->Processed || item->Queued) continue;
    const int index = Browser->IndexOfItem(item);
    if (index >= 0) return index;
  }
  return currentIndex_;
}

TThumbsLoader::StepPlan TThumbsLoader::PickAndCopyIn(bool QueueMode) {
  StepPlan plan;
  plan.QueueStep = QueueMode;
  if (!Browser) return plan;
  if (QueueMode) {
    TThumbEx* item = queue_.TakeNext(*Browser);
    queueCount_ = queue_.Count();
    if (item) {
      item->Queued = false;
      if (CopyIn(item, /*AskDeferral=*/false, plan) && plan.Load) PlanAhead(QueueMode);
    }
    return plan;
  }
  // Steps that load nothing (items done, deferred or already processed) are taken here in one
  // go, up to the end of the walk, where the thread checks its stop conditions again.
  for (;;) {
    currentIndex_ = PickIndex();
    const auto& all = Browser->AllItems();
    if (currentIndex_ >= 0 && currentIndex_ < all.size()) {
      TThumbEx* item = all.at(currentIndex_);
      if (item->LoadDone) {
        item->Processed = true;
      } else if (!item->Processed && CopyIn(item, queueEnabled_ && !item->Queued, plan)) {
        if (plan.Load) PlanAhead(QueueMode);
        return plan;
      }
    }
    if (Advance()) return plan;
  }
}

bool TThumbsLoader::CopyIn(TThumbEx* Item, bool AskDeferral, StepPlan& Plan) {
  if (AskDeferral) {
    bool defer = false;
    Browser->OnAddToQue_SetConditions(Item, defer);
    if (!Browser) return true;  // the handler freed the grid: nothing more (Plan.Load unset)
    if (Browser->IndexOfItem(Item) < 0) return false;  // the handler removed it
    if (defer) {
      // Its turn in the visible order is this deferral; the queue loads it later.
      Item->Queued = true;
      Item->Processed = true;
      queue_.Append(Item);
      queueCount_ = queue_.Count();
      return false;
    }
  }
  // A fresh work item for every load: no owner (it never reaches the grid) and nothing left
  // over from the previous picture.
  work_ = std::make_unique<TThumbEx>();
  work_->AssignKeepingOwner(*Item);
  current_ = Item;
  Plan.Load = true;
  Plan.Key = Item;
  if (OnBeforeItem) OnBeforeItem(this);
  if (!Browser) {
    // The handler freed the grid: the item is not loaded, and the grid never reached again.
    Plan.Load = false;
    current_ = nullptr;
    return true;
  }
  Plan.Drawer = Browser->CustomDrawerFor(work_->Extension);
  Plan.UseCache = Browser->DBActive();
  if (Plan.UseCache && !cacheSession_) cacheSession_ = Browser->NewLoaderCacheSession();
  return true;
}

void TThumbsLoader::PlanAhead(bool QueueMode) {
  if (!ahead_ || !Browser || Terminated() || ResortRequested) return;
  // The items that come next in the loader's order: in queue mode the queue; otherwise those on
  // screen that still wait, then the walk on from the current item (wrapping round), skipping
  // what is loaded, has had its turn, or waits in the queue.
  const int want = ahead_->Capacity();
  std::vector<TThumbEx*> next;
  const auto consider = [&](TThumbEx* item) {
    if (int(next.size()) >= want || item == current_ || item->LoadDone) return;
    if (QueueMode ? !item->Queued : (item->Processed || item->Queued)) return;
    if (std::find(next.begin(), next.end(), item) == next.end()) next.push_back(item);
  };
  if (QueueMode) {
    for (TThumbEx* item : queue_.Items()) {
      if (Browser->IndexOfItem(item) >= 0) consider(item);  // only listed items are looked at
    }
  } else {
    const auto& visible = Browser->VisibleItems();
    const int first = std::max(0, Browser->FirstShownIndex());
    const int last = int(std::min<qsizetype>(
        visible.size(), qsizetype(first) + std::max(1, Browser->ShownItemCount())));
    for (int i = first; i < last; ++i) consider(visible.at(i));
    const auto& all = Browser->AllItems();
    const int n = int(all.size());
    for (int k = 1; k < n && k <= kAheadScanLimit && int(next.size()) < want; ++k)
      consider(all.at((currentIndex_ + k) % n));
  }
  std::vector<const void*> keys(next.begin(), next.end());
  keys.push_back(current_);
  ahead_->Retain(keys);  // what is no longer expected next is dropped
  const bool useCache = Browser->DBActive() && cacheSession_;
  if (useCache && !aheadThroughCache_) return;  // the cache came on during the run
  for (TThumbEx* item : next) {
    if (ahead_->Has(item)) continue;
    // Custom drawers are the application's code and run in the loader thread only.
    if (Browser->CustomDrawerFor(item->Extension)) continue;
    auto copy = std::make_unique<TThumbEx>();
    copy->AssignKeepingOwner(*item);
    ahead_->Submit(item, std::move(copy), useCache);
  }
}

void TThumbsLoader::CopyBack() {
  ItemCopied = false;
  work_->Processed = true;
  TThumbEx* item = current_;
  current_ = nullptr;
  // The item is looked for by identity, wherever it is now; one the grid dropped (or refreshed
  // for another file) keeps its content.
  const int index = item ? Browser->IndexOfItem(item) : -1;
  if (index >= 0 && item->FileName_Full == work_->FileName_Full) {
    item->Processed = true;
    TakeDisplaySettings(*work_, *item);
    work_->Queued = false;
    work_->LoadDone = true;
    // The user's Selected, Checked and Visible (clicked while it loaded) stay.
    item->AssignLoadResult(*work_);
    item->SetRotation(item->Rotation);  // the grid's rotation-marked list follows the EXIF mark
    item->KeepDecoded();  // just loaded: kept decoded until it falls out of the recent ones
    LoadedIndex = index;
    ItemCopied = true;
  }
  work_.reset();
  if (ItemCopied && OnItemLoaded) OnItemLoaded(this);
}

bool TThumbsLoader::Advance() {
  if (currentIndex_ < count_ - 1) {
    ++currentIndex_;
    return false;
  }
  const auto& all = Browser->AllItems();
  count_ = int(all.size());
  allProcessed_ =
      std::all_of(all.begin(), all.end(), [](const TThumbEx* i) { return i->Processed; });
  currentIndex_ = 0;
  return true;
}

void TThumbsLoader::ReleaseQueue() {
  // Deferred items keep their Queued flag: the next run loads them in list order without
  // asking again.
  queue_.Clear();
  queueCount_ = 0;
  current_ = nullptr;
}
