#include "thumbs/core/thumbs_loader.h"

#include <QTimer>
#include <QtGlobal>

#include <algorithm>
#include <vector>

#include "platform/thread_priority.h"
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

void TThumbsLoader::Terminate() { stopRequested_ = true; }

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
    loader->stopRequested_ = true;
    Retired().push_back(loader);
    if (Retired().size() == 1) QTimer::singleShot(0, &ReapRetired);
    return;
  }
  loader->Stop();
  delete loader;
}

void TThumbsLoader::ForgetItem(const TThumbEx* Item) {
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
    // End steps, each on its own so that a throwing handler does not skip the next.
    Sync([this] {
      ReleaseQueue();
      Running = false;
    });
    try {
      Sync([this] {
        if (OnLoadingDone) OnLoadingDone(this);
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
  Running = false;
  work_.reset();
  cacheSession_.reset();  // its connection was opened in this thread
  ended_.store(true, std::memory_order_release);
}

void TThumbsLoader::RunLoop() {
  currentIndex_ = 0;
  allProcessed_ = false;
  queueMode_ = false;
  switchTimer_.start();
  while (!Terminated() && !ResortRequested && (!allProcessed_ || queueCount_ > 0)) {
    std::unique_lock step(StepLock());
    LoadStep();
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
}

void TThumbsLoader::LoadStep() {
  const bool queueStep = queueMode_;
  StepPlan plan;
  Sync([&] { plan = PickAndCopyIn(queueStep); });
  if (!plan.Load) return;
  try {
    LoadWorkItem(plan);
    work_->BuildCaptions();
  } catch (...) {
    // A picture that cannot be loaded is not tried again; it keeps what its copy holds.
    work_->LoadDone = true;
  }
  Sync([&] {
    CopyBack();
    if (!queueStep) Advance();
  });
}

void TThumbsLoader::LoadWorkItem(const StepPlan& Plan) {
  TThumbEx& item = *work_;
  const auto decode = [&] {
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
    LoadThroughCache(*cacheSession_, item, decode, readInfo);
  } else {
    decode();
  }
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
  if (Browser->DBActive()) cacheSession_ = Browser->NewLoaderCacheSession();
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
  if (!Browser) return plan;
  if (QueueMode) {
    TThumbEx* item = queue_.TakeNext(*Browser);
    queueCount_ = queue_.Count();
    if (item) {
      item->Queued = false;
      CopyIn(item, /*AskDeferral=*/false, plan);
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
  if (OnBeforeItem) OnBeforeItem(this);
  Plan.Drawer = Browser->CustomDrawerFor(work_->Extension);
  Plan.UseCache = Browser->DBActive();
  if (Plan.UseCache && !cacheSession_) cacheSession_ = Browser->NewLoaderCacheSession();
  return true;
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
