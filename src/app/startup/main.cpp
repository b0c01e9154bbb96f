// Tarnwick's start-up: the imaging libraries, the application object, the single-instance
// check (a second start hands its command line over and ends), the objects that live for the
// whole run, the settings upgrade, then the main window until it closes.
#include <QStandardPaths>
#include <exception>

#include "app/mainwindow/tw_mainform.h"
#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "app/startup/tw_application.h"
#include "app/widgets/desktop_ui_services.h"
#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "platform/single_instance.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/ui/lumigrid.h"

namespace {

// Each command-line argument followed by ";", as a second instance hands them over.
QString JoinedArguments(const QStringList& Arguments) {
  QString text;
  for (qsizetype i = 1; i < Arguments.size(); ++i) text += Arguments.at(i) + u';';
  return text;
}

// Everything between the application object and the end of the run. The window is created
// after the objects it uses and gone before them; the settings are saved when it closes.
int RunProgram(TW_Application& App) {
  TW_Application::setApplicationName(QStringLiteral("Tarnwick"));
  const QStringList args = TW_Application::arguments();

  // One instance per user: a second one hands its command line to the first and ends.
  tw::SingleInstance instance(
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tarnwick"));
  if (instance.IsAnotherInstanceRunning()) {
    instance.HandOver(JoinedArguments(args));
    return 0;
  }
  tw::MainThreadInvoker::Instance();
  // One set of desktop services for the whole run: the boxes of the start-up have no parent yet,
  // those after it are centred on the main window.
  DesktopUiServices ui;
  TTW_GlobalObjects globals(TW_Application::applicationFilePath(),
                            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                            tw::RegistryStore::DefaultFilePath(), ui);
  // Settings of earlier versions are brought up to date before anything reads them; a revision
  // the store refuses is reported once and tried again at the next start.
  if (const tw::Status upgraded = UpgradeRegistry(globals.Registry); !upgraded)
    ui.Message(TW_UserPrompter::Kind::Warning, upgraded.message());

  TTW_MainForm window(globals, ui, args.mid(1));
  ui.SetParent(&window);
  instance.OnHandOver = [&window](const QString& Text) { window.OpenHandedOverSource(Text); };
  instance.Listen();
  window.show();

  App.exec();
  window.Grid()->StopLoading();
  TLumigrid_LoadPicThread::CancelAndWaitAll();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The imaging libraries are set up before anything can start a thread.
  tw::InitImagingLibraries();
  TW_Application app(argc, argv);
  try {
    return RunProgram(app);
  } catch (const std::exception& error) {
    TW_Application::ShowEscapedError(QString::fromUtf8(error.what()));
  }
  TLumigrid_LoadPicThread::CancelAndWaitAll();
  return 0;
}
