// Every test program starts as the program does: the imaging libraries are set up before the
// application object and before any thread exists, then a QApplication on the offscreen platform
// (so widget tests and image code that needs a GUI application run headless), then the
// main-thread invoker that workers use to reach the main thread.
#include <gtest/gtest.h>
#include <QApplication>

#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"

int main(int argc, char** argv) {
  if (qgetenv("QT_QPA_PLATFORM").isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
  ::testing::InitGoogleTest(&argc, argv);
  tw::InitImagingLibraries();
  QApplication app(argc, argv);
  tw::MainThreadInvoker::Instance();
  return RUN_ALL_TESTS();
}
