// The one main of every benchmark program: a headless QApplication (widgets and image code
// need one), the imaging libraries and the main-thread invoker set up before any thread starts.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "thumbs/core/load_ahead_pool.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  tw::InitImagingLibraries();
  QApplication app(argc, argv);
  tw::MainThreadInvoker::Instance();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Loads still made ahead end while the application object (and its image plugins) exists.
  TLoadAheadPool::Instance().Shutdown();
  return 0;
}
