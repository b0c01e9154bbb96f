// The import preview frame.
#include <QAction>
#include <QLabel>

#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

void TTW_MainForm::SetUpImportPreview() {}

void TTW_MainForm::RefreshImportPreview() {}

void TTW_MainForm::SyncPreviewSelection(int) {}
