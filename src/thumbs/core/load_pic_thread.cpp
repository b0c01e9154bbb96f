#include "thumbs/core/load_pic_thread.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <vector>

#include "platform/path_parts.h"
#include "platform/thread_priority.h"
#include "thumbs/core/extension_tables.h"
#include "thumbs/core/picture_io.h"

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

// The size of the picture a reduced decode came from. The file's header says it; a header
// that cannot be read, or one whose shape does not match the decoded picture (a format whose
// decoder turns the picture), leaves the decoded size.
QSize OwnSize(const QString& FileName, QSize Decoded) {
  const tw::ImageInfo info = tw::ReadImageInfo(FileName);
  const QSize stored(info.width, info.height);
  if (stored.width() < Decoded.width() || stored.height() < Decoded.height()) return Decoded;
  // A reduction divides both sides by the same factor (rounded up), so the shapes agree to
  // within the rounding of the smaller side.
  const double across = double(stored.width()) / Decoded.width();
  const double down = double(stored.height()) / Decoded.height();
  const double tolerance = std::max(across, down) / std::min(Decoded.width(), Decoded.height());
  return std::abs(across - down) <= tolerance + 1e-9 ? stored : Decoded;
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
  o.byContent = false;
  o.colorManage = false;
  SetRawLoad(o, RawLoad::Viewer);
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
      const bool reduced = TargetWidth > 0 && TargetHeight > 0;
      if (reduced) {
        options.targetWidth = TargetWidth;
        options.targetHeight = TargetHeight;
        options.jpegScale = 0;  // the largest reduction that still covers the box
      }
      options.progress = [this](int per) { return ReportProgress(per); };
      Bitmap = DecodeFile ? DecodeFile(FileName, options) : tw::LoadImage(FileName, options);
      PictureSize = Bitmap.size();
      if (reduced && !Bitmap.isNull()) PictureSize = OwnSize(FileName, Bitmap.size());
    } catch (...) {
      ok = false;
    }
  }
  if (ok && PictureSize.isEmpty()) PictureSize = Bitmap.size();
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
