// The import options frame: made once for the window's life, shown and hidden by the side
// panels, and "Options..".
#include <QAction>
#include <QLabel>

#include "app/frames/import_options_frame.h"
#include "app/frames/side_panels.h"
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
  // The frame's own window is brought up when it is open; otherwise the import preview and the
  // options frame are shown where their settings put them.
  if (TW_SidePanels* panels = SidePanels()) panels->OpenOptions();
}
