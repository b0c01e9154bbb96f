// About, help, exit, Esc, drive sensing, skins and printing.
#include <QAction>
#include <QLabel>

#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

void TTW_MainForm::SetUpMenuCommands() {
  QObject::connect(ui->MenuITem_Exit, &QAction::triggered, this, [this] { close(); });
}

bool TTW_MainForm::FormKeyDown(int) { return false; }

void TTW_MainForm::ApplySkin() {}

void TTW_MainForm::PrintThumbnails() {}
