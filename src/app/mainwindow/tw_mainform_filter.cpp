// The filter, sort, caption and size controls, and the custom formats.
#include <QAction>
#include <QLabel>

#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

void TTW_MainForm::SetUpViewControls() {}

void TTW_MainForm::GiveCustomFormatsToGrid() {}
