#pragma once
// A test driver for the background loader with a fake host: one TThumbsLoader per run,
// replaced for every new run, as the grid does it (the grid drives its loaders itself).
// Main thread only.
//
// A new run may be started from inside the current loader's LoaderFinished (the re-sort
// restart): the old loader is then disposed of once its thread has ended.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "platform/main_thread_invoker.h"
#include "thumbs/core/thumbs_loader.h"

class TThumbsLoaderHost;

class TThumbsLoaderControl {
 public:
  explicit TThumbsLoaderControl(TThumbsLoaderHost& Host, tw::MainThreadInvoker* Invoker = nullptr);
  // Ends a running loader without calling the host again (it may be going away).
  ~TThumbsLoaderControl();

  // Installed in every new loader (the grid's handlers: repaint the loaded item, relayout at
  // the end of the loop, nothing before an item, relayout and OnInitialized after listing).
  std::function<void(TThumbsLoader* Sender)> OnItemLoaded;
  std::function<void(TThumbsLoader* Sender)> OnLoadingDone;
  std::function<void(TThumbsLoader* Sender)> OnBeforeItem;
  std::function<void(TThumbsLoader* Sender)> OnListBuilt;
  // Called with every new loader before it starts (the place for test seams).
  std::function<void(TThumbsLoader& Loader)> OnNewLoader;

  bool IsRunning() const { return loader_ && loader_->IsRunning(); }
  // A new run over every browsed folder (the host's ReloadAllFolders says so).
  void Start() { StartRun(QString(), QStringList()); }
  // Ends the current run and waits for it; returns with nothing loading (except when called
  // from inside the loader's own call, which can only ask).
  void Stop();
  void ForgetItem(TThumbEx* Item);

  // A new run over Folder (when not empty) and then the paths of FileList, for a host whose
  // ReloadAllFolders is false. The current run is stopped first.
  void StartRun(const QString& Folder, const QStringList& FileList);
  // A sort asked for while a run loads: the run ends after the item in hand and its
  // LoaderFinished sees ResortRequested. False (nothing set) when no run is loading.
  bool RequestResort();
  // The loader of the current (or last) run; null before the first.
  TThumbsLoader* Current() const { return loader_.get(); }

 private:
  TThumbsLoaderHost& host_;
  tw::MainThreadInvoker* invoker_;
  std::unique_ptr<TThumbsLoader> loader_;
};
