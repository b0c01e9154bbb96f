// About, help, exit, Esc, drive sensing, skins and printing.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QStandardPaths>
#include <QTreeView>

#include "app/dialogs/about_box.h"
#include "app/dialogs/print_options_dialog.h"
#include "app/dialogs/print_thumbnails.h"
#include "app/helpers/drive_sense.h"
#include "app/helpers/help_commands.h"
#include "app/helpers/chooser_start_folder.h"
#include "app/helpers/tw_ui_services.h"
#include "app/frames/frame_hosting.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/settings/observer.h"
#include "app/skins/skins.h"
#include "app/startup/global_objects.h"
#include "app/widgets/escape_job_abort.h"
#include "app/widgets/lslider.h"
#include "platform/autostart.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_print_processor.h"
#include "ui_tw_mainform.h"

namespace {

// Shown by MenuItem_Skin_EnableClick only on the click that turns skinning off, just before
// ApplySkin runs with HasSkin now false.
const QString kSkinOffMessage = QStringLiteral("Skin Changes will take place at next restart");

}  // namespace

// DriveSense must exist before the MenuItem_ToolsClick call below, which does nothing while it is
// null. SkinEngine must exist before any ApplySkin or ApplySkinColours call, since both return
// early without it.
void TTW_MainForm::SetUpMenuCommands() {
  QObject::connect(ui->MenuITem_Exit, &QAction::triggered, this, [this] { close(); });
  QObject::connect(ui->MenuItem_About, &QAction::triggered, this, [this] { MenuItem_AboutClick(); });
  QObject::connect(ui->MenuItem_Help_Contents, &QAction::triggered, this,
                   [this] { MenuItem_Help_ContentsClick(); });
  QObject::connect(ui->MenuItem_GoToWeb, &QAction::triggered, this,
                   [this] { MenuItem_GoToWebClick(); });

  // The drive sense object is given the autostart entry path under the user's generic config
  // folder, the program's own name, and a helper expected in the program's folder.
  DriveSense = std::make_shared<TW_DriveSense>(
      tw::AutostartEntryPath(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)),
      Globals.Paths.ExeName, Globals.Paths.ExeFolder + QStringLiteral("tarnwick-drivesense"));
  // The Tools menu reads the entry again each time it opens, so its check mark follows changes
  // made outside the program.
  QObject::connect(ui->MenuItem_Tools, &QMenu::aboutToShow, this, [this] { MenuItem_ToolsClick(); });
  QObject::connect(ui->MenuItem_DriveSense, &QAction::triggered, this,
                   [this](bool Checked) { MenuItem_DriveSenseClick(Checked); });
  MenuItem_ToolsClick();  // the form's own check mark means nothing until the entry is read

  SkinEngine = std::make_shared<TW_SkinEngine>();
  QAction* skins[] = {ui->MenuItem_Skin_Skin1, ui->MenuItem_Skin_Skin2, ui->MenuItem_Skin_Skin3};
  // Each lambda captures its own i by value, so the three actions report the indexes 0, 1 and 2.
  // The count 3 has to match the skins array.
  for (int i = 0; i < 3; ++i)
    QObject::connect(skins[i], &QAction::triggered, this, [this, i] { MenuItem_Skin_SkinClick(i); });
  QObject::connect(ui->MenuItem_Skin_Enable, &QAction::triggered, this,
                   [this] { MenuItem_Skin_EnableClick(); });

  TLumigrid* grid = Grid();
  // The abort handler gets the grid's print and shell processors and the Aborted flag. It also
  // gets a way to ask whether a file job runs and a way to defer calls until the job ends. It is a
  // child of this window, so it is deleted with it.
  EscapeAbort = new TW_EscapeJobAbort(
      {grid->PrintProcessor(), grid->ShellProcessor(), &Aborted},
      [this] { return JobGuard.Running(); },
      [this](std::function<void()> Call) { JobGuard.Defer(std::move(Call)); }, UiServices, this);
}

// EscapeAbort is null until SetUpMenuCommands has run; keys arriving before then are simply passed
// on.
bool TTW_MainForm::FormKeyDown(int Key) {
  // The key goes on to the control that has the focus, job or not.
  if (EscapeAbort) EscapeAbort->FormKeyDown(Key);
  return false;
}

// ---- Help menu

void TTW_MainForm::MenuItem_AboutClick() { TW_ShowAboutBox(AboutBox, this); }

void TTW_MainForm::MenuItem_Help_ContentsClick() {
  // Opens the help file whose path was set up in the global paths.
  TW_ShowHelpContents(UiServices, Globals.Paths.HelpFile);
}

void TTW_MainForm::MenuItem_GoToWebClick() { TW_GoToWebSite(UiServices); }

// ---- Drive sense

void TTW_MainForm::MenuItem_ToolsClick() {
  // Called from the Tools menu's aboutToShow and after each toggle, so it is a no-op only before
  // setup.
  if (!DriveSense) return;
  ui->MenuItem_DriveSense->setChecked(DriveSense->Checked());
  const QString tip = DriveSense->Tip();
  // The same tip goes to the tooltip and to the status bar.
  ui->MenuItem_DriveSense->setToolTip(tip);
  ui->MenuItem_DriveSense->setStatusTip(tip);
}

void TTW_MainForm::MenuItem_DriveSenseClick(bool Checked) {
  if (!DriveSense) return;
  // A failed change is reported as an error; either way the mark is re-read below.
  const tw::Status done = DriveSense->SetEnabled(Checked);
  if (!done.ok()) UiServices.Message(TW_UserPrompter::Kind::Error, done.message());
  MenuItem_ToolsClick();  // the mark shows what the entry now says, whatever happened
}

// ---- Skins

void TTW_MainForm::ApplySkin() {
  // Before SetUpMenuCommands there is no engine, and nothing is applied.
  if (!SkinEngine) return;
  TTW_Observer& o = Observer();
  // The engine applies the skin from the settings; the role colours are then painted over it, so
  // they follow the skin or its absence.
  SkinEngine->Apply(this, o.HasSkin, o.SkinCurrent);
  ApplySkinColours();
}

TW_SkinColourRoles TTW_MainForm::SkinColourRoles() const {
  const TTW_Observer& o = Observer();
  // Unskinned, the docks take the colour of the panel beside the size slider.
  const QWidget* sizePanel = ui->TrackBar_ThumbSize->parentWidget();
  // The application palette serves as the fallback when the slider has no parent panel, and as the
  // source of the system colours.
  const QPalette plain = QApplication::palette();
  return ChooseSkinColourRoles(o.HasSkin, o.SkinCurrent, SkinEngine->LoadedColours(),
                               (sizePanel ? sizePanel->palette() : plain).color(QPalette::Window),
                               TW_SystemColours::FromPalette(plain));
}

void TTW_MainForm::ApplySkinColours() {
  if (!SkinEngine) return;
  // Computed once and used for the frames, the file-side edits, the window and the grid alike.
  const TW_SkinColourRoles roles = SkinColourRoles();

  // The side frames' caption strips keep the colours painted here, and their file-side edits
  // (and the description edit) show which half of the naming they belong to.
  const QPointer<QWidget> frames[] = {ImportOptionsFrame, ImportPreviewFrame};
  for (QWidget* frame : frames) {
    // The QPointer reads null once a frame has been deleted.
    if (!frame) continue;
    // While a frame is docked its caption strip is the panel's title bar, no child of it.
    QWidget* caption = nullptr;
    // A hosted frame reports its caption strip, which may be a panel title bar outside the frame.
    // Otherwise the strip is looked up as a child named Panel_Caption. A frame with neither is
    // skipped.
    if (auto* hosted = dynamic_cast<TW_HostedFrame*>(frame)) caption = hosted->CaptionStrip();
    if (!caption) caption = frame->findChild<QWidget*>(QStringLiteral("Panel_Caption"));
    if (caption) PaintOwnColours(caption, roles.Caption, roles.CaptionFont);
  }
  // The description edit always gets the edit colour. The named options-frame widgets get it only
  // when they exist, since a missing name is skipped.
  QList<QWidget*> fileSide{ui->Edit_Description};
  if (ImportOptionsFrame) {
    for (const char* name : {"ComboBox_Files_DateTime_Style", "ComboBox_Files_Renaming",
                             "Edit_minorSubject", "Edit_SepAuthor", "Edit_Author",
                             "Edit_SepMain_Files"})
      if (auto* w = ImportOptionsFrame->findChild<QWidget*>(QLatin1String(name))) fileSide << w;
  }
  // The style sheet replaces whatever sheet these widgets had before.
  for (QWidget* w : fileSide)
    w->setStyleSheet(QStringLiteral("background-color: %1;").arg(roles.Edit.name()));

  // The window's own sliders and trees come next, then the grid, each from the same roles.
  ApplySkinColoursTo(*this, roles);
  ApplySkinColoursToGrid(*Grid(), roles);
}

void TTW_MainForm::ApplySkinColoursTo(QWidget& Form, const TW_SkinColourRoles& Roles) const {
  // What Form itself holds; the frames are not the window's, even while docked in it.
  const QPointer<QWidget> frames[] = {ImportOptionsFrame, ImportPreviewFrame};
  // This returns false for either frame itself or anything inside it, so their sliders and trees
  // keep the colours the frames were given.
  const auto ownedHere = [&frames](const QWidget* w) {
    for (QWidget* frame : frames)
      if (frame && (frame == w || frame->isAncestorOf(w))) return false;
    return true;
  };
  // Our own widgets carry no meta-object of their own, so findChildren cannot tell them apart.
  for (QWidget* child : Form.findChildren<QWidget*>()) {
    auto* slider = dynamic_cast<TLSlider*>(child);
    if (!slider || !ownedHere(slider)) continue;
    // Each slider gets all four slider colour roles.
    slider->SetBackColor(Roles.Dock);
    slider->SetSliderColor(Roles.Slider);
    slider->SetSliderBorderColor(Roles.SliderBorder);
    slider->SetSliderLongLineColor(Roles.SliderLongLine);
  }
  for (QTreeView* tree : Form.findChildren<QTreeView*>()) {
    // Only the background of the tree view is set. The sheet replaces any earlier one on that
    // tree.
    if (ownedHere(tree))
      tree->setStyleSheet(QStringLiteral("QTreeView { background-color: %1; }").arg(Roles.Dock.name()));
  }
}

void TTW_MainForm::MenuItem_Skin_SkinClick(int Index) {
  TTW_Observer& o = Observer();
  // With notifications off, the setting is left as it is. The marks below then show the skin still
  // in force, not the clicked index.
  if (o.NotifyEnabled) {
    o.SetSkinCurrent(Index);
    ApplySkin();
  }
  // A radio group: the clicked item stays checked even when it already was.
  QAction* skins[] = {ui->MenuItem_Skin_Skin1, ui->MenuItem_Skin_Skin2, ui->MenuItem_Skin_Skin3};
  // For example, clicking Skin3 with SkinCurrent 0 and notifications off leaves Skin1 checked and
  // unchecks Skin3.
  for (int i = 0; i < 3; ++i) skins[i]->setChecked(o.SkinCurrent == i);
}

void TTW_MainForm::MenuItem_Skin_EnableClick() {
  TTW_Observer& o = Observer();
  if (o.NotifyEnabled) {
    // This toggles the setting. ApplySkin then runs with the new value, after the message when
    // skinning went off.
    o.SetHasSkin(!o.HasSkin);
    if (!o.HasSkin) UiServices.Message(TW_UserPrompter::Kind::Information, kSkinOffMessage);
    ApplySkin();
  }
  // The mark is taken from the setting, so a click ignored above does not flip it.
  ui->MenuItem_Skin_Enable->setChecked(o.HasSkin);
}

// ---- Printing

void TTW_MainForm::PrintThumbnails() {
  TLumigridPrintProcessor* processor = Grid()->PrintProcessor();
  // With no print processor, or while a file job runs, no dialog opens.
  if (!processor || JobGuard.Running()) return;
  // A fresh dialog for every use; destroying it stores its options, after "Cancel" too.
  std::unique_ptr<TTW_PrintPrev_DLG_form> dialog(PrintDialog = new TTW_PrintPrev_DLG_form(
                                                     Globals.Registry, this));
  dialog->SetBrowser(Grid());
  dialog->HideDpiPanel();
  if (!dialog->LoadProblem.isEmpty())
    UiServices.Message(TW_UserPrompter::Kind::Warning, dialog->LoadProblem);
  // Any result other than 1 (accepted) ends here, and the dialog is destroyed.
  if (dialog->exec() != 1) return;

  TW_PrintOutput output;
  const TW_PrintDestination destination = dialog->Destination();
  // For a PDF the user picks a file, starting at thumbnails.pdf in the chooser's start folder. An
  // empty answer means cancelled, and nothing prints.
  if (destination.ToPdfFile) {
    output.PdfFile = UiServices.ChooseSaveFile(QStringLiteral("Print to PDF File"),
                                               TW_ChooserStartFolder() + QStringLiteral("/thumbnails.pdf"),
                                               QStringLiteral("PDF files (*.pdf)"));
    if (output.PdfFile.isEmpty()) return;
  } else {
    output.PrinterName = destination.PrinterName;
  }
  // The job is read from the dialog while it still exists.
  const TW_PrintJob job = TW_PrintJobOf(*dialog);
  TW_PrintOutcome outcome;
  {
    // The job counts as running only inside this block. It has ended before the final progress
    // report and any message box.
    TW_FileJobGuard::Scope running(JobGuard);
    outcome = TW_PrintThumbnails(*processor, job, output,
                                 [this](int Percent) { ReportProgress(nullptr, Percent); });
  }
  // Progress is reported as finished whatever the outcome.
  ReportProgress(nullptr, 100);
  if (!outcome.Message.isEmpty()) {
    // Only a Failed result is shown as an error; any other result with a message is shown as
    // information.
    UiServices.Message(outcome.Result == TW_PrintOutcome::Failed ? TW_UserPrompter::Kind::Error
                                                                 : TW_UserPrompter::Kind::Information,
                       outcome.Message);
  }
}
