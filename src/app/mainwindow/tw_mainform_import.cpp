// The import run: the confirmation, the run itself with its progress window, and its undo.
#include <QAction>
#include <QLabel>

#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

void TTW_MainForm::SetUpImport() {}

void TTW_MainForm::ShowProgress(int) {}

bool TTW_MainForm::IsProgressVisible() const { return false; }

void TTW_MainForm::RecordMovedFile(const QString& Source, const QString& Target) {
  UndoSources << Source;
  UndoTargets << Target;
}

void TTW_MainForm::UpdateUndoControls() {}
