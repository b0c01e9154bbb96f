// The side panels: docking, own windows and layouts.
#include <QAction>
#include <QLabel>

#include "app/mainwindow/tw_mainform.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

void TTW_MainForm::SetUpDocks() {}

void TTW_MainForm::ShowSidePanels() {}

void TTW_MainForm::SizeDocks(bool, bool) {}

void TTW_MainForm::HookFrameCallbacks() {}

void TTW_MainForm::DetachFrames() {}

void TTW_MainForm::RefreshSidePanels() {}

void TTW_MainForm::ApplyDockLayoutToMenus() {}
