#include "thumbs/core/load_pic_thread.h"

#include <QFileInfo>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/path_parts.h"
#include "platform/thread_priority.h"
#include "thumbs/core/extension_tables.h"

namespace {

// Every loading thread alive, so that the program can stop them all before it exits.
std::mutex& RegistryMutex() {
  static std::mutex m;
  return m;
}
std::vector<TLumigrid_LoadPicThread*>& Registry() {
  static std::vector<TLumigrid_LoadPicThread*> r;
  return r;
}

}  // namespace

TLumigrid_LoadPicThread::TLumigrid_LoadPicThread(tw::MainThreadInvoker* Invoker)
    : invoker_(Invoker ? *Invoker : tw::MainThreadInvoker::Instance()) {
  // Frees itself on the main thread once run() has returned.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
  std::lock_guard lock(RegistryMutex());
  Registry().push_back(this);
}

TLumigrid_LoadPicThread::~TLumigrid_LoadPicThread() {
  {
    std::lock_guard lock(RegistryMutex());
    auto& r = Registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
  }
  cancelled_ = true;
  invoker_.Cancel(channel_);
  wait();  // only when deleted before it ended; normally it has finished already
}

tw::LoadOptions TLumigrid_LoadPicThread::FullSizeOptions() {
  tw::LoadOptions o;
  o.jpegScale = 1;
  o.rawHalfSize = false;
  o.getThumbnail = false;
  o.byContent = false;
  o.colorManage = false;
  o.raw.gamma = 0.6;
  o.raw.bright = 1.0;
  o.raw.redScale = 1.0;
  o.raw.blueScale = 1.0;
  o.raw.quickInterpolate = true;
  o.raw.useAutoWB = false;
  o.raw.useCameraWB = true;
  o.raw.fourColorRGB = false;
  o.raw.autoAdjustColors = false;
  return o;
}

void TLumigrid_LoadPicThread::LoadFile(const QString& FileName_) {
  FileName = FileName_;
  start();
}

void TLumigrid_LoadPicThread::Cancel() {
  OnLoaded = nullptr;
  OnProgress = nullptr;
  OnFinished = nullptr;
  cancelled_ = true;
  invoker_.Cancel(channel_);
}

bool TLumigrid_LoadPicThread::CancelAndWaitAll(int TimeoutMs) {
  std::vector<TLumigrid_LoadPicThread*> threads;
  {
    std::lock_guard lock(RegistryMutex());
    threads = Registry();
  }
  // The objects stay alive meanwhile: they are freed by deleteLater, which needs the event loop.
  for (auto* t : threads) t->Cancel();
  bool all = true;
  for (auto* t : threads) all = t->invoker_.WaitServing(t, TimeoutMs) && all;
  return all;
}

bool TLumigrid_LoadPicThread::Deliver(const std::function<void()>& Fn) {
  if (cancelled_) return false;
  return invoker_.Synchronize(Fn, channel_);
}

bool TLumigrid_LoadPicThread::ReportProgress(int per) {
  if (cancelled_) return false;  // stops the decode
  Percent = per;
  Deliver([this] {
    if (OnProgress) OnProgress(nullptr, Percent);
  });
  return !cancelled_;
}

void TLumigrid_LoadPicThread::run() {
  tw::LowerCurrentThreadPriority();
  bool ok = true;
  if (IsVideoExtension(tw::ExtensionPart(FileName))) {
    try {
      Bitmap = tw::LoadVideoFrame(FileName);
    } catch (...) {
      Bitmap = QImage();  // still delivered: the owner shows what there is
    }
  } else {
    try {
      tw::LoadOptions options = FullSizeOptions();
      options.progress = [this](int per) { return ReportProgress(per); };
      Bitmap = tw::LoadImage(FileName, options);
    } catch (...) {
      ok = false;
    }
  }
  if (ok) {
    Deliver([this] {
      if (OnLoaded) OnLoaded(Bitmap, FileName);
    });
  }
  Deliver([this, ok] {
    if (OnFinished) OnFinished(ok);
  });
  Bitmap = QImage();
}
