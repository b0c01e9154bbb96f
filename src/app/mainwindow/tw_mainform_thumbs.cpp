// The grid's events and the thumbnail popup commands.
#include <QAction>
#include <QLabel>

#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

void TTW_MainForm::SetUpThumbCommands() {
  Grid()->OnStartedLoading = [this](TLumigrid*) { Lumigrid1StartedLoading(); };
  Grid()->OnfinishedLoading = [this](TLumigrid*) { Lumigrid1finishedLoading(); };
}

void TTW_MainForm::Lumigrid1StartedLoading() {
  ThumbsLoading = true;
  ui->Panel_ThumbsReady->setText(QStringLiteral("Loading.."));
}

void TTW_MainForm::Lumigrid1finishedLoading() {
  Grid()->StopLoading();
  ThumbsLoading = false;
  ui->Panel_ThumbsReady->setText(QStringLiteral("Ready"));
  if (Observer().NotifyEnabled) Observer().NotifyChange();
}

void TTW_MainForm::Lumigrid1Initialized() {}
