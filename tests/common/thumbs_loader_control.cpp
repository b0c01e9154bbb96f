#include "common/thumbs_loader_control.h"

TThumbsLoaderControl::TThumbsLoaderControl(TThumbsLoaderHost& Host,
                                           tw::MainThreadInvoker* Invoker)
    : host_(Host), invoker_(Invoker) {}

TThumbsLoaderControl::~TThumbsLoaderControl() {
  if (loader_ && loader_->InsideOwnCall()) {
    TThumbsLoader::DisposeLoader(std::move(loader_));
  } else {
    loader_.reset();  // cancels its calls, then waits for its thread
  }
}

void TThumbsLoaderControl::Stop() {
  if (loader_) loader_->Stop();
}

void TThumbsLoaderControl::ForgetItem(TThumbEx* Item) {
  if (loader_) loader_->ForgetItem(Item);
}

bool TThumbsLoaderControl::RequestResort() {
  if (!loader_ || !loader_->Running) return false;
  loader_->ResortRequested = true;
  return true;
}

void TThumbsLoaderControl::StartRun(const QString& Folder, const QStringList& FileList) {
  Stop();
  TThumbsLoader::DisposeLoader(std::move(loader_));
  loader_ = std::make_unique<TThumbsLoader>(invoker_);
  loader_->SetBrowser(&host_);
  loader_->Folder = Folder;
  loader_->SetFileList(&FileList);
  loader_->OnItemLoaded = OnItemLoaded;
  loader_->OnLoadingDone = OnLoadingDone;
  loader_->OnBeforeItem = OnBeforeItem;
  loader_->OnListBuilt = OnListBuilt;
  if (OnNewLoader) OnNewLoader(*loader_);
  loader_->Resume();
}
