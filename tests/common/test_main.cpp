// Every test program starts as the program does: the imaging libraries are set up before the
// application object and before any thread exists, then a QApplication on the offscreen platform
// (so widget tests and image code that needs a GUI application run headless), then the
// main-thread invoker that workers use to reach the main thread.
#include <gtest/gtest.h>
#include <QApplication>

#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "thumbs/core/load_ahead_pool.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  tw::InitImagingLibraries();
  QApplication app(argc, argv);
  tw::MainThreadInvoker::Instance();
  const int failed = RUN_ALL_TESTS();
  // As the program does: loads still made ahead end while the application object exists.
  TLoadAheadPool::Instance().Shutdown();
  return failed;
}
