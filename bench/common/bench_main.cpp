// The one main of every benchmark program: a headless QApplication (widgets and image code
// need one), the imaging libraries and the main-thread invoker set up before any thread starts.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  tw::InitImagingLibraries();
  QApplication app(argc, argv);
  tw::MainThreadInvoker::Instance();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
