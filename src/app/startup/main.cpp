// Tarnwick's start-up: the imaging libraries, the application object, the single-instance
// check (a second start hands its arguments over and ends), the objects that live for the
// whole run, the settings upgrade, then the main window until it closes.
#include <QDir>
#include <QStandardPaths>
#include <exception>

#include "app/mainwindow/tw_mainform.h"
#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "app/startup/instance_hand_over.h"
#include "app/startup/tw_application.h"
#include "app/widgets/desktop_ui_services.h"
#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "platform/single_instance.h"
#include "thumbs/core/load_ahead_pool.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/ui/lumigrid.h"

namespace {

// Everything between the application object and the end of the run. The window is created
// after the objects it uses and gone before them; the settings are saved when it closes.
int RunProgram(TW_Application& App) {
  TW_Application::setApplicationName(QStringLiteral("Tarnwick"));
  const QStringList args = TW_Application::arguments();

  // One set of desktop services for the whole run: the boxes of the start-up have no parent yet,
  // those after it are centred on the main window.
  DesktopUiServices ui;

  // One instance per user: a second one hands its arguments to the first and ends, or says
  // why it could not; it runs itself only when the first has ended meanwhile.
  tw::SingleInstance instance(
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tarnwick"));
  if (instance.IsAnotherInstanceRunning()) {
    const std::optional<int> exitCode = TW_HandOverToRunningInstance(
        instance, TW_HandOverArguments(args.mid(1), QDir::currentPath()), ui);
    if (exitCode) return *exitCode;
  }
  tw::MainThreadInvoker::Instance();
  TTW_GlobalObjects globals(TW_Application::applicationFilePath(),
                            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                            tw::RegistryStore::DefaultFilePath(), ui);
  // Settings of earlier versions are brought up to date before anything reads them; a revision
  // the store refuses is reported once and tried again at the next start.
  if (const tw::Status upgraded = UpgradeRegistry(globals.Registry); !upgraded)
    ui.Message(TW_UserPrompter::Kind::Warning, upgraded.message());

  TTW_MainForm window(globals, ui, args.mid(1));
  ui.SetParent(&window);
  instance.OnHandOver = [&window](const QStringList& Arguments) { window.OpenHandedOverSource(Arguments); };
  if (QString error; !instance.Listen(&error))
    qWarning("Tarnwick cannot receive folders from later starts: %s", qPrintable(error));
  window.show();

  App.exec();
  // From here on a new start finds nobody listening and runs itself once our lock is free.
  instance.StopListening();
  window.Grid()->StopLoading();
  TLumigrid_LoadPicThread::CancelAndWaitAll();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The imaging libraries are set up before anything can start a thread.
  tw::InitImagingLibraries();
  TW_Application app(argc, argv);
  int exitCode = 0;
  try {
    exitCode = RunProgram(app);
  } catch (const std::exception& error) {
    TW_Application::ShowEscapedError(QString::fromUtf8(error.what()));
  }
  TLumigrid_LoadPicThread::CancelAndWaitAll();
  // Loads made ahead that are still in flight use Qt's image plugins: they end while the
  // application object, which holds those, still exists.
  TLoadAheadPool::Instance().Shutdown();
  return exitCode;
}
