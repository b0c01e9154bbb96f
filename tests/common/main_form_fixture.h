#pragma once
// The main window over a settings store of its own (":memory:" unless a file is given), with
// the UI services faked, for offscreen tests of the window and its concerns.
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "common/fake_ui_services.h"

class MainFormFixture {
 public:
  explicit MainFormFixture(const QStringList& Arguments = {},
                           const QString& RegistryFile = QStringLiteral(":memory:"));
  ~MainFormFixture();

  // Shows the window (settings loaded, bounds restored) and runs the start-up timer's work
  // at once, as 350 ms later it would.
  void ShowAndStart();
  // Waits until the grid has finished loading (false on time-out).
  bool WaitUntilLoaded(int Milliseconds = 20000);
  // Closes and destroys the window, as the end of the run does.
  void CloseWindow();

  QTemporaryDir Dir;
  FakeUiServices Ui;
  std::unique_ptr<TTW_GlobalObjects> Globals;
  std::unique_ptr<TTW_MainForm> Window;
};
