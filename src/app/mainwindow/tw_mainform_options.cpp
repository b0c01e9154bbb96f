// The import options frame: made once for the window's life, shown and hidden by the side
// panels, and "Options..".
#include <QAction>
#include <QLabel>

#include "app/frames/frame_hosting.h"
#include "app/frames/import_options_frame.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

void TTW_MainForm::SetUpOptionsFrame() {
  auto frame = std::make_unique<TTw_ImportOptionsFrame>(Globals.Observer, Globals.Scheduler, UiServices);
  ImportOptionsFrame = frame.get();
  OptionsFrameOwner_ = std::move(frame);
  connect(ui->Act_OpenOptions, &QAction::triggered, this, [this] { Act_OpenOptionsExecute(); });
}

TTw_ImportOptionsFrame* TTW_MainForm::OptionsFrame() const {
  return dynamic_cast<TTw_ImportOptionsFrame*>(ImportOptionsFrame.data());
}

void TTW_MainForm::Act_OpenOptionsExecute() {
  TTw_ImportOptionsFrame* frame = OptionsFrame();
  if (!frame) return;
  if (frame->Shown && TW_FrameHostKindOf(frame->Host()) == TW_FrameHostKind::Window) {
    QWidget* window = frame->Host();
    window->show();
    window->raise();
    window->activateWindow();
    return;
  }
  // The View menu's "Show" commands toggle: they are used only for a frame whose setting is
  // off (a frame whose setting is on is shown, or about to be, by the side panels).
  if (!Observer().ShowPreviewFrame) ui->MenuItem_ImportPreview_Show->trigger();
  if (!Observer().ShowImportOptionsFrame) ui->MenuItem_ImportOptions_Show->trigger();
}
