#pragma once
// Loads one picture file on a worker thread, for windows that show a large picture (the
// preview and the information window), so that they stay responsive: at full size, or at the
// cheapest reduction that still covers a box the owner names (a window's view).
//
// The thread frees itself when it is done (deleteLater on the main thread): a holder keeps a
// QPointer to it, never a plain pointer. Progress and the result reach the main thread through
// the main-thread invoker, and the callbacks are read there at the moment of delivery: an owner
// that clears them (or calls Cancel) on the main thread receives nothing more from the thread.
#include <QImage>
#include <QString>
#include <QThread>

#include <atomic>
#include <functional>

#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"

class TLumigrid_LoadPicThread : public QThread {
 public:
  // Created idle (LoadFile starts it) and freeing itself when it ends. Create it on the main
  // thread. Invoker: the main-thread invoker to deliver through (the program's by default).
  explicit TLumigrid_LoadPicThread(tw::MainThreadInvoker* Invoker = nullptr);
  ~TLumigrid_LoadPicThread() override;

  // Receives the picture; the image is the owner's to keep (it shares no state with the
  // thread). A video that cannot be read still delivers, possibly an empty image.
  std::function<void(const QImage& Bitmap, const QString& FileName)> OnLoaded;
  // Progress of the decode in percent; Sender is always null.
  std::function<void(QObject* Sender, int Percent)> OnProgress;
  // The end of the thread: Ok false when the picture could not be loaded (no OnLoaded came).
  std::function<void(bool Ok)> OnFinished;

  // Stores FileName and starts the thread. Main thread, once per thread, after the callbacks
  // and the fields below were assigned.
  void LoadFile(const QString& FileName_);

  // The box the picture must cover; 0 x 0 (the default) loads it at full size. A JPEG (or a
  // camera RAW file's JPEG preview) is then decoded at the largest DCT reduction that still
  // covers the box, other formats with their own reductions (see tw::LoadOptions).
  int TargetWidth = 0;
  int TargetHeight = 0;
  // The decoder, called on the worker thread; null: tw::LoadImage. Tests put a decoder here
  // that blocks or fails on demand.
  std::function<QImage(const QString& FileName, const tw::LoadOptions& Options)> DecodeFile;
  // The picture's own size, as stored: set before OnLoaded is called, so that an owner shown a
  // reduced picture knows how large the picture really is. Equal to the delivered picture's
  // size when it was loaded whole.
  QSize PictureSize;

  // Main thread: clears the callbacks, asks the decode to stop and drops deliveries still
  // queued. The thread then ends (and frees itself) on its own.
  void Cancel();

  // Main thread, at exit: cancels every loading thread and waits for them, serving their
  // queued calls meanwhile. Returns false when one did not end within TimeoutMs.
  static bool CancelAndWaitAll(int TimeoutMs = 5000);

  // The load settings: full size, by extension, no colour management, no embedded preview, the
  // camera's own white balance for camera RAW files.
  static tw::LoadOptions FullSizeOptions();

  QString FileName;
  int Percent = 0;

 protected:
  void run() override;

 private:
  // Runs Fn on the main thread and waits; false when it was dropped (cancelled).
  bool Deliver(const std::function<void()>& Fn);
  bool ReportProgress(int per);

  tw::MainThreadInvoker& invoker_;
  tw::CallChannelPtr channel_ = tw::MakeCallChannel();
  std::atomic<bool> cancelled_{false};
  QImage Bitmap;
};
