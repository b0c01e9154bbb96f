/*
 * Builds the global objects over the fixture's temporary cache folder and fake UI services, then
 * the window over them; teardown stops the grid's loader before the window goes.
 */
#include "common/main_form_fixture.h"

#include <QTest>

#include "thumbs/ui/lumigrid.h"

MainFormFixture::MainFormFixture(const QStringList& Arguments, const QString& RegistryFile) {
  Globals = std::make_unique<TTW_GlobalObjects>(QStringLiteral("/usr/bin/tarnwick"),
                                                Dir.path() + QStringLiteral("/cache"),
                                                RegistryFile, Ui);
  Window = std::make_unique<TTW_MainForm>(*Globals, Ui, Arguments);
}

MainFormFixture::~MainFormFixture() {
  if (Window) Window->Grid()->StopLoading();
  Window.reset();
}

void MainFormFixture::ShowAndStart() {
  Window->show();
  Window->Timer_RestoreTimer();
}

bool MainFormFixture::WaitUntilLoaded(int Milliseconds) {
  // Loaded means both: the window's flag cleared and the grid's loader no longer running.
  return QTest::qWaitFor([this] { return !Window->ThumbsLoading && !Window->Grid()->LoaderRunning(); },
                         Milliseconds);
}

void MainFormFixture::CloseWindow() {
  if (!Window) return;
  Window->close();
  // Resetting here leaves the destructor nothing to stop.
  Window.reset();
}
