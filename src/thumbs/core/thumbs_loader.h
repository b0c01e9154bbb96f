#pragma once
// The background loader of the thumbnail grid: one run lists the grid's source (one folder, a
// list of files, or every browsed folder) into the grid's items, then fills in every item's
// thumbnail and facts, the items on screen first, from the thumbnail cache when the grid's
// cache is active and from the picture file otherwise.
//
// Threads. Everything that touches the grid, its lists or one of its items runs on the main
// thread through the main-thread invoker (the host is called only there). The loader thread
// decodes and reads and writes the cache on a private work item, a fresh item without owner for
// every load, which is copied in from the grid's item before and copied back after. Each
// loading step holds a process-wide step lock (shared by all loaders, never taken by the main
// thread), so a loader that is ending cannot interleave its steps with its successor's.
//
// Identity. The loader keeps the grid's items only by pointer and never dereferences one that
// the host does not list at that moment; the grid calls ForgetItem before it frees an item.
//
// Life cycle (main thread): create, set Browser, Folder, FileList and the events, Resume();
// Stop() ends a run and returns with the thread finished; delete (or DisposeLoader) at the end.
// The thread is a std::thread, joined when it ends, so that every end of a run is a plain
// join that thread checkers understand.
//
// How a grid drives it:
//   StopLoading   loader->Stop()  (whatever Running says: a loader still building its list
//                 is waited for too). LoaderFinished runs during that wait with
//                 StopRequested() set; it must not start a new load then.
//   NewLoader     TThumbsLoader::DisposeLoader(std::move(old)) (safe from inside the old
//                 loader's LoaderFinished), then a new loader, configured, not started.
//   freeing items loader->ForgetItem(item) before each item is freed.
//   SortBy        while loader->Running: loader->ResortRequested = true, nothing else.
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/main_thread_invoker.h"
#include "thumbs/core/load_ahead.h"
#include "thumbs/core/loader_queue.h"
#include "thumbs/core/lumigrid_types.h"

class LumigridCacheSession;
class TThumbEx;
class TThumbsLoaderHost;

class TThumbsLoader : public QObject {
 public:
  // Invoker: the main-thread invoker to synchronise through (the program's by default).
  explicit TThumbsLoader(tw::MainThreadInvoker* Invoker = nullptr);
  // Ends a running thread and waits for it without calling the host again: pending and later
  // synchronised calls are cancelled, so the host may already be half torn down. Must not run
  // inside one of this loader's own calls (use DisposeLoader there).
  ~TThumbsLoader() override;

  // ---- Configuration, before Resume()
  void SetBrowser(TThumbsLoaderHost* Host) { Browser = Host; }
  // A copy of *List; null empties FileList.
  void SetFileList(const QStringList* List) { FileList = List ? *List : QStringList(); }
  TThumbsLoaderHost* Browser = nullptr;
  QString Folder;        // one folder to scan, or empty (emptied after a reload of all folders)
  QStringList FileList;  // explicit paths to add
  // Fired on the main thread with this loader: an item was copied back (its index is
  // LoadedIndex), the run's loop ended, an item is about to load, the list was built.
  std::function<void(TThumbsLoader* Sender)> OnItemLoaded;
  std::function<void(TThumbsLoader* Sender)> OnLoadingDone;
  std::function<void(TThumbsLoader* Sender)> OnBeforeItem;
  std::function<void(TThumbsLoader* Sender)> OnListBuilt;

  // Seams for the loads, called in the loader thread on the work item. By default a full load
  // (TThumb::LoadFromFileWithDrawer) and a read of the facts (TThumb::ReadInfoFromFile).
  std::function<void(TThumbEx& Item, TLG_Browser_DrawThumbnailFunc Drawer)> DecodeFile;
  std::function<void(TThumbEx& Item)> ReadInfoFromFile;
  // The load made ahead of an item's turn (load_ahead.h), called in the worker pool on a
  // private copy; by default TThumb::LoadFromFileWithDrawer. Set before Resume().
  std::function<void(TThumbEx& Item, TLG_Browser_DrawThumbnailFunc Drawer)> DecodeAhead;
  // Whether loads are made ahead at all (before Resume()).
  bool LoadAheadEnabled = true;

  // ---- State the grid reads (main thread)
  // True from the end of list building until the loading loop has ended; cleared before the
  // host's LoaderFinished.
  std::atomic<bool> Running{false};
  // Set by the grid when a sort is asked for during a run: the loop ends after the current
  // step, and LoaderFinished sorts and starts a new load.
  std::atomic<bool> ResortRequested{false};
  // Index in AllItems of the item copied back last.
  int LoadedIndex = -1;
  // The last copy back reached the grid's item.
  bool ItemCopied = false;

  // ---- Control (main thread)
  // Starts the run (once).
  void Resume();
  // The thread was started and has not ended yet.
  bool IsRunning() const { return thread_.joinable() && !ended_.load(std::memory_order_acquire); }
  // The run has ended (its thread does no more of the loader's work).
  bool Finished() const { return ended_.load(std::memory_order_acquire); }
  // Asks the run to end after the current step; returns at once.
  void Terminate();
  // Waits until the run has ended, serving its synchronised calls meanwhile, then joins the
  // thread. A negative timeout waits for ever; false when the time ran out. Not from inside
  // one of this loader's own calls (that would wait for ever; false at once there).
  bool WaitFor(int TimeoutMs = -1);
  // Asks the run to end after the current step and waits for the thread to finish, serving its
  // synchronised calls meanwhile (its end notifications included). Returns with nothing of this
  // loader running, except when called from inside one of this loader's own calls (an event
  // handler): then it can only ask, because the thread is waiting for that very call.
  void Stop();
  // A stop was asked for (Stop or destruction). LoaderFinished reads it to tell a stop from the
  // natural end of a run.
  bool StopRequested() const { return stopRequested_.load(); }
  // Item is about to be freed by the grid: the loader drops every reference it keeps to it.
  void ForgetItem(const TThumbEx* Item);
  // True while the main thread runs one of this loader's synchronised calls.
  bool InsideOwnCall() const { return insideOwnCall_ > 0; }

  // Frees a loader the grid no longer needs: at once when its thread is not running; after
  // Stop() when it is; and, when called from inside one of its own calls (the grid replacing
  // the loader from its LoaderFinished), once its thread has finished, on the main thread's
  // event loop.
  static void DisposeLoader(std::unique_ptr<TThumbsLoader> Loader);

  // The step lock of all loaders (tests check that it is free after a run).
  static std::mutex& StepLock();

 private:
  struct Cancelled {};  // a synchronised call was cancelled: the loader is being destroyed

  // What the main-thread half of a step decided.
  struct StepPlan {
    bool Load = false;
    bool UseCache = false;
    TLG_Browser_DrawThumbnailFunc Drawer = nullptr;
    const void* Key = nullptr;  // the grid's item (an identity for the loads made ahead)
    bool QueueStep = false;     // picked in queue mode
  };

  void Sync(const std::function<void()>& Fn);
  bool Terminated() const { return stopRequested_.load(); }

  // Main thread.
  void BuildList();
  StepPlan PickAndCopyIn(bool QueueMode);
  int PickIndex() const;
  bool CopyIn(TThumbEx* Item, bool AskDeferral, StepPlan& Plan);
  void PlanAhead(bool QueueMode);
  void CopyBack();
  bool Advance();  // true when the walk wrapped
  void ReleaseQueue();

  // Loader thread.
  void Execute();
  void RunLoop();
  bool KeepLoading() const;
  void SwitchMode();
  bool LoadStep(const StepPlan& Plan);  // false: abandoned by a stop, nothing to copy back
  bool LoadWorkItem(const StepPlan& Plan);

  tw::MainThreadInvoker& invoker_;
  tw::CallChannelPtr channel_ = tw::MakeCallChannel();
  std::atomic<bool> stopRequested_{false};
  std::thread thread_;
  std::atomic<bool> ended_{false};
  int insideOwnCall_ = 0;  // main thread

  // Run settings and walk state. Written on the main thread inside synchronised calls and read
  // by the loader thread after them (the invoker orders the two).
  int switchInterval_ = 5000;
  bool queueEnabled_ = true;
  int count_ = 0;
  int currentIndex_ = 0;
  bool allProcessed_ = false;
  std::atomic<int> queueCount_{0};  // also changed by ForgetItem at any time

  // Main thread only.
  TLoaderQueue queue_;
  TThumbEx* current_ = nullptr;  // the grid's item being loaded (checked before every use)

  // The work item: created and copied on the main thread, loaded in the loader thread.
  std::unique_ptr<TThumbEx> work_;
  std::unique_ptr<LumigridCacheSession> cacheSession_;
  // The loads made ahead: created on the main thread when the list is built, cancelled by a
  // stop and at the end of the run, freed with the loader.
  std::unique_ptr<TLoadAhead> ahead_;
  bool aheadThroughCache_ = false;
  bool queueMode_ = false;
  QElapsedTimer switchTimer_;
};
