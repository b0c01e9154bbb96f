// The import run: the confirmation, the run itself with its progress window, and its undo.
//
// The run and the undo are widget-free (import/import_run.h, import/undo_run.h); this file
// shows what is about to be imported, confirms it, holds the file-job guard while files move,
// and afterwards shows the destination and reloads the source.
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include "app/dialogs/confirm_dialog.h"
#include "app/dialogs/undo_dialog.h"
#include "app/helpers/tw_ui_services.h"
#include "app/import/folders_manager.h"
#include "app/import/import_dates.h"
#include "app/import/import_items.h"
#include "app/import/import_plan.h"
#include "app/import/import_run.h"
#include "app/import/import_texts.h"
#include "app/import/undo_run.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/file_job_progress.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_print_processor.h"
#include "ui_tw_mainform.h"

namespace {

// The messages of a file job wait for its end: while the guard holds the window's input, a
// message box over it could not be clicked away.
class TAfterJobPrompter final : public TW_UserPrompter {
 public:
  TAfterJobPrompter(TW_FileJobGuard& Guard, TW_UserPrompter& Target)
      : guard_(Guard), target_(Target) {}
  void Message(Kind kind, const QString& Text) override {
    TW_UserPrompter& target = target_;
    guard_.Defer([&target, kind, Text] { target.Message(kind, Text); });
  }
  Answer Question(const QString& Text, bool WithCancel) override {
    return target_.Question(Text, WithCancel);
  }
  Answer OkCancelQuestion(const QString& Text) override { return target_.OkCancelQuestion(Text); }

 private:
  TW_FileJobGuard& guard_;
  TW_UserPrompter& target_;
};

}  // namespace

void TTW_MainForm::SetUpImport() {
  // One persistent progress window: a report of 100 hides it, the next report shows it again.
  ProgressForm = new TFileJobProgress(this);
  ProgressForm->setParent(this, ProgressForm->windowFlags());
  // While it shows, the progress window takes every key itself and Esc comes here: it goes on
  // to the window's own Esc handling (whose "aborted" waits for the job's end: a box shown now
  // could not be clicked), and the import stops in any case.
  ProgressForm->OnAbort = [this] {
    FormKeyDown(Qt::Key_Escape);
    AbortFileJob();
  };
  // A close of this window during the job is put off until the job has ended (and aborts it).
  ProgressForm->OnCloseRefused = [this](QWidget* Window) {
    if (Window == this && JobGuard.Running() && JobGuard.OnCloseRequested)
      JobGuard.OnCloseRequested();
  };

  PopupMenu_ImportMode = new QMenu(this);
  PopupMenu_ImportMode->setObjectName(QStringLiteral("PopupMenu_ImportMode"));
  PopupMenu_ImportMode->addAction(ui->MenuItem_ImportMode_Move);
  PopupMenu_ImportMode->addAction(ui->MenuItem_ImportMode_Copy);

  QObject::connect(ui->Button_ok, &QPushButton::clicked, this, [this] { Button_okClick(); });
  QObject::connect(ui->Act_DoImport, &QAction::triggered, this, [this] { Act_DoImportExecute(); });
  QObject::connect(ui->Act_DoMove, &QAction::triggered, this, [this] { Act_DoMoveExecute(); });
  QObject::connect(ui->Act_DoCopy, &QAction::triggered, this, [this] { Act_DoCopyExecute(); });
  QObject::connect(ui->button_ImportMode, &QToolButton::clicked, this,
                   [this] { button_ImportModeClick(); });
  QObject::connect(ui->MenuItem_ImportMode_Move, &QAction::triggered, this,
                   [this] { Import1Click(0); });
  QObject::connect(ui->MenuItem_ImportMode_Copy, &QAction::triggered, this,
                   [this] { Import1Click(1); });
  QObject::connect(ui->Button_Undo, &QPushButton::clicked, this, [this] { Button_UndoClick(); });
  QObject::connect(ui->MenuItem_UndoImport, &QAction::triggered, this,
                   [this] { MenuItem_UndoImportClick(); });
  UpdateUndoControls();
}

void TTW_MainForm::ShowProgress(int Percent) {
  if (ProgressForm) ProgressForm->Report(Grid()->ShellProcessor()->JobCaption, Percent);
}

bool TTW_MainForm::IsProgressVisible() const { return ProgressForm && ProgressForm->isVisible(); }

void TTW_MainForm::AbortFileJob() {
  Aborted = true;
  Grid()->ShellProcessor()->Abort();
  if (TLumigridPrintProcessor* print = Grid()->PrintProcessor()) print->Abort();
}

void TTW_MainForm::RecordMovedFile(const QString& Source, const QString& Target) {
  UndoRecord.RecordMovedFile(Source, Target);
}

void TTW_MainForm::ClearUndoLists() { UndoRecord.Clear(); }

QStringList TTW_MainForm::UndoSources() const {
  QStringList sources;
  for (const TTW_UndoRecord::Entry& e : UndoRecord.Entries()) sources << e.Source;
  return sources;
}

QStringList TTW_MainForm::UndoTargets() const { return UndoRecord.Targets(); }

void TTW_MainForm::UpdateUndoControls() {
  const bool armed = !UndoRecord.IsEmpty();
  ui->Button_Undo->setEnabled(armed);
  ui->MenuItem_UndoImport->setEnabled(armed);
}

// ---- Starting an import

void TTW_MainForm::Button_okClick() { Act_DoImportExecute(); }

void TTW_MainForm::Act_DoMoveExecute() {
  if (!Observer().NotifyEnabled) return;
  Observer().SetImportMode(0);
  Act_DoImportExecute();
}

void TTW_MainForm::Act_DoCopyExecute() {
  if (!Observer().NotifyEnabled) return;
  Observer().SetImportMode(1);
  Act_DoImportExecute();
}

void TTW_MainForm::button_ImportModeClick() {
  PopupMenu_ImportMode->popup(ui->button_ImportMode->mapToGlobal(QPoint(0, 0)));
}

void TTW_MainForm::Import1Click(int Item) {
  if (!Observer().NotifyEnabled) return;
  const QAction* clicked = Item == 0 ? ui->MenuItem_ImportMode_Move : ui->MenuItem_ImportMode_Copy;
  ui->Button_ok->setText(clicked->text());
  Observer().SetImportMode(Item == 0 ? 0 : 1);
}

bool TTW_MainForm::ConfirmImport() {
  return ::ConfirmImport(Observer(), BuildConfirmText(Observer(), Globals.FoldersManager), this,
                         ConfirmRunner);
}

void TTW_MainForm::Act_DoImportExecute() {
  // Input is held during a file job; a command that still gets here waits for none.
  if (JobGuard.Running()) return;
  TTW_Observer& o = Observer();
  TLumigrid& grid = *Grid();
  const TTW_ItemListsImportItems items(grid.Lists());
  if (!HasFilesToImport(o, items)) {
    UiServices.Message(TW_UserPrompter::Kind::Information,
                       QStringLiteral("You did not choose any file to import"));
    return;
  }

  TTW_ImportRunResult result;
  {
    // What runs is what was confirmed: from the question to the end of the run, hand-overs,
    // drops, browses and scheduler ticks wait (a second card inserted under the open dialog
    // would otherwise replace the grid being confirmed), and run when the job lets go.
    TW_FileJobGuard::Scope job(JobGuard);
    Aborted = false;

    // The selection shows the pictures about to be imported.
    grid.ClearSelection();
    if (o.ShowCheckBoxes) {
      grid.BeginUpdate();
      const QList<TThumbEx*> checked = grid.Lists().CheckedItems();
      for (TThumbEx* item : checked) item->SetSelected(true);
      grid.EndUpdate();
      grid.UpdateDisplay();
      const int nearest = grid.Lists().FindNearestMarked(grid.FirstShownIndex(), 0);
      if (nearest >= 0) grid.GoToIndex(nearest, false);
    } else {
      grid.SelectAll();
    }

    // The loader stops before the confirmation (it would change dates and visibility under
    // the open dialog), and the chosen pictures it has not reached get their EXIF dates now,
    // so they are grouped and named by them.
    grid.StopLoading();
    ReadMissingDates(ChosenItemsWithoutDates(items, ImportPickMode(o)));
    // A close asked for while the question was open (it aborts the job) cancels it too.
    if (!ConfirmImport() || Aborted) {
      grid.SelectNone();
      if (o.BrowseMode == 0) grid.StartLoading();
      return;
    }

    Globals.FoldersManager.BuildDestinationTree();
    const TTW_ImportPlan plan = BuildImportPlan(o, Globals.FoldersManager.Folders);
    TAfterJobPrompter prompter(JobGuard, UiServices);
    TTW_ImportRun run(o, *grid.ShellProcessor(), UndoRecord, prompter);
    run.ReportProgress = [this](int Percent) { ReportProgress(nullptr, Percent); };
    run.Aborted = [this] { return Aborted; };
    try {
      result = run.Execute(plan);
    } catch (...) {
      // The record, the controls and the grid still follow what really happened to the files.
      UpdateUndoControls();
      grid.RemoveItemsOutsideBrowsedFolders();
      StartBrowse(false, 0);
      throw;
    }
    if (IsProgressVisible()) ShowProgress(100);
  }
  UpdateUndoControls();
  if (!result.Refused) UiServices.Explore(o.DestPath);
  grid.RemoveItemsOutsideBrowsedFolders();
  StartBrowse(false, 0);
}

// ---- Undo

void TTW_MainForm::Button_UndoClick() { UndoImport(); }
void TTW_MainForm::MenuItem_UndoImportClick() { UndoImport(); }

void TTW_MainForm::UndoImport() {
  if (JobGuard.Running() || UndoRecord.IsEmpty()) return;
  {
    // As for the import: nothing that changes the grid runs between the question and the end
    // of the undo.
    TW_FileJobGuard::Scope job(JobGuard);
    Aborted = false;
    if (!AskUndoImport(UndoRecord.Targets(), this, UndoRunner) || Aborted) return;
    TAfterJobPrompter prompter(JobGuard, UiServices);
    RunUndoImport(
        UndoRecord, prompter, [this](int Percent) { ReportProgress(nullptr, Percent); },
        [this] { return Aborted; });
    if (IsProgressVisible()) ShowProgress(100);
  }
  UpdateUndoControls();
  if (Observer().BrowseMode == 0) Grid()->StartLoading();
}
