// The grid's events and the thumbnail popup commands.
//
// The popup menu is built in code from the command table (app/helpers/thumb_menu_rules.h),
// whose rules also decide, each time the menu opens, which items are enabled. The commands
// that change files run under the file-job guard and restart the loading afterwards; those
// that arrive while a job runs wait for its end.
#include <QAction>
#include <QDrag>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

#include "app/helpers/chooser_start_folder.h"
#include "app/helpers/thumb_menu_rules.h"
#include "app/helpers/thumb_selection_actions.h"
#include "app/import/thumb_file_commands.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/settings/observer.h"
#include "app/startup/global_objects.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

using C = TW_ThumbCommand;

// Settings changed by a grid command: announce it, unless an announcement is running.
void Notify(TTW_Observer& Observer) {
  if (Observer.NotifyEnabled) Observer.NotifyChange();
}

// The popup's shortcuts act while the grid has the focus, before the window's own: Ctrl+I
// inverts the checks there and imports elsewhere. Taking the keys as the grid's own (rather
// than registering a second window shortcut) keeps the two from cancelling each other out as
// an ambiguous shortcut.
class GridShortcutKeys : public QObject {
 public:
  GridShortcutKeys(QObject* Parent, std::function<bool(const QKeySequence&)> Run)
      : QObject(Parent), Run_(std::move(Run)) {}

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Event->type() != QEvent::ShortcutOverride && Event->type() != QEvent::KeyPress)
      return QObject::eventFilter(Watched, Event);
    auto* key = static_cast<QKeyEvent*>(Event);
    const QKeySequence pressed(key->keyCombination());
    if (!IsOurs(pressed)) return QObject::eventFilter(Watched, Event);
    if (Event->type() == QEvent::ShortcutOverride) {
      Event->accept();  // delivered to the grid as a key press
      return true;
    }
    return Run_(pressed);
  }

 private:
  static bool IsOurs(const QKeySequence& Pressed) {
    for (const TW_ThumbMenuEntry& entry : TW_ThumbMenuEntries())
      if (*entry.Shortcut && QKeySequence(QString::fromLatin1(entry.Shortcut)) == Pressed)
        return true;
    return false;
  }
  std::function<bool(const QKeySequence&)> Run_;
};

}  // namespace

void TTW_MainForm::SetUpThumbCommands() {
  TLumigrid& grid = *Grid();
  grid.OnStartedLoading = [this](TLumigrid*) { Lumigrid1StartedLoading(); };
  grid.OnfinishedLoading = [this](TLumigrid*) { Lumigrid1finishedLoading(); };
  grid.OnInitialized = [this](QObject*, TLG_Browser_CurrentBrowsingMode) {
    Lumigrid1Initialized();
  };
  grid.OnThumbClicked = [this](TThumbEx* T, int I) { Lumigrid1ThumbClicked(T, I); };
  grid.OnThumbCheckClicked = [this](TThumbEx* T, int I) { Lumigrid1ThumbCheckClicked(T, I); };
  grid.OnThumbRotateClicked = [this](TThumbEx* T, int I) { Lumigrid1ThumbRotateClicked(T, I); };
  grid.OnThumbInfoClicked = [this](TThumbEx* T, int I) { Lumigrid1ThumbInfoClicked(T, I); };
  grid.OnDblClick = [this](TLumigrid*) { Lumigrid1DblClick(); };
  grid.OnDragRequest = [this](TLumigrid*) { Lumigrid1DragRequest(); };
  if (!grid.DragExecutor) {
    grid.DragExecutor = [](QDrag& Drag, Qt::DropActions Supported, Qt::DropAction Default) {
      return Drag.exec(Supported, Default);
    };
  }

  // The file commands: under the file-job guard, the loading restarted, pauses on a timer.
  ThumbFiles = std::make_shared<TW_ThumbFileCommands>(*grid.ShellProcessor(), UiServices);
  ThumbFiles->RunFileJob = [this](const std::function<void()>& Job) {
    TW_FileJobGuard::Scope scope(JobGuard);
    Job();
  };
  ThumbFiles->StartLoading = [this] { Grid()->StartLoading(); };
  ThumbFiles->After = [this](int Milliseconds, std::function<void()> Then) {
    QTimer::singleShot(Milliseconds, this, std::move(Then));
  };
  CopyFolderChoice.ReadOnly = false;  // a copy may go into a new folder

  // The popup menu, in the order of the command table.
  PopupMenu_Thumbs = new QMenu(this);
  PopupMenu_Thumbs->setObjectName(QStringLiteral("PopupMenu_Thumbs"));
  std::map<C, QMenu*> submenus;
  for (const TW_ThumbMenuEntry& entry : TW_ThumbMenuEntries()) {
    QMenu* parent = entry.Parent ? submenus.at(*entry.Parent) : PopupMenu_Thumbs;
    const QString caption = QString::fromLatin1(entry.Caption);
    const bool isSubmenu =
        std::any_of(TW_ThumbMenuEntries().begin(), TW_ThumbMenuEntries().end(),
                    [&](const TW_ThumbMenuEntry& e) { return e.Parent == entry.Command; });
    QAction* action = nullptr;
    if (isSubmenu) {
      QMenu* menu = parent->addMenu(caption);
      submenus[entry.Command] = menu;
      action = menu->menuAction();
    } else if (entry.Command == C::EnableCheckBoxes || entry.Command == C::EnableManualRotation) {
      // The form's checkable actions, whose check marks the settings mirroring keeps.
      action = entry.Command == C::EnableCheckBoxes ? ui->ShowCheckboxes1 : ui->ShowRotatebuttons1;
      action->setText(caption);
      parent->addAction(action);
    } else {
      action = parent->addAction(caption);
    }
    // Shown in the menu; the keys themselves reach the command through GridShortcutKeys.
    if (*entry.Shortcut) action->setShortcut(QKeySequence(QString::fromLatin1(entry.Shortcut)));
    if (!isSubmenu) {
      const C command = entry.Command;
      QObject::connect(action, &QAction::triggered, this, [this, command] {
        RunThumbCommand(command);
      });
    }
    ThumbCommandActions[entry.Command] = action;
    // The caption controls' submenu sits after "Set Rotation".
    if (entry.Command == C::EnableManualRotation) {
      PopupMenu_Thumbs_Captions = PopupMenu_Thumbs->addMenu(QStringLiteral("Captions"));
      PopupMenu_Thumbs_Captions->setObjectName(QStringLiteral("PopupMenu_Thumbs_Captions"));
      PopupMenu_Thumbs_Captions->addActions(CaptionMenuItems());
    }
  }
  QObject::connect(PopupMenu_Thumbs, &QMenu::aboutToShow, this, [this] { PopupMenu_ThumbsPopup(); });
  grid.installEventFilter(new GridShortcutKeys(&grid, [this](const QKeySequence& Pressed) {
    for (const TW_ThumbMenuEntry& entry : TW_ThumbMenuEntries()) {
      if (*entry.Shortcut && QKeySequence(QString::fromLatin1(entry.Shortcut)) == Pressed) {
        RunThumbCommand(entry.Command);
        return true;
      }
    }
    return false;
  }));
  grid.OnContextPopup = [this](TLumigrid*, QPoint GlobalPos) { PopupMenu_Thumbs->popup(GlobalPos); };
  QObject::connect(ui->button_ThumbsMenu, &QToolButton::clicked, this,
                   [this] { button_ThumbsMenuClick(); });

  // The View menu's "Thumbnails" items and the Tools menu's cache cleaning.
  QObject::connect(ui->MenuItem_View_Thumbnails_CheckBoxes, &QAction::triggered, this, [this] {
    if (Observer().NotifyEnabled) Observer().SetShowCheckBoxes(!Observer().ShowCheckBoxes);
  });
  QObject::connect(ui->MenuItem_View_Thumbnails_RotateButtons, &QAction::triggered, this, [this] {
    if (Observer().NotifyEnabled) Observer().SetShowRotateButtons(!Observer().ShowRotateButtons);
  });
  QObject::connect(ui->MenuItem_CleanDatabase, &QAction::triggered, this,
                   [this] { MenuItem_CleanDatabaseClick(); });
}

// ---- Grid events ------------------------------------------------------------------------------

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

void TTW_MainForm::Lumigrid1Initialized() {
  Notify(Observer());
  ui->Panel_ThumbsReady->setText(QStringLiteral("Ready"));
}

void TTW_MainForm::Lumigrid1ThumbClicked(TThumbEx*, int VisibleIdx) {
  // The grid clears its clicked item when that item goes away; nothing is shown then.
  if (TThumbEx* clicked = Grid()->ClickedItem()) {
    if (ShowClickedInPreview) ShowClickedInPreview(clicked);
    if (Grid()->InfoShowing()) Grid()->ShowItemInfo(clicked);
  }
  SyncPreviewSelection(VisibleIdx);
  Grid()->setFocus();
}

void TTW_MainForm::Lumigrid1ThumbCheckClicked(TThumbEx* ClickedThumb, int) {
  if (TW_SpreadCheckClick(Grid()->Lists(), ClickedThumb)) Grid()->UpdateDisplay();
  Notify(Observer());
}

void TTW_MainForm::Lumigrid1ThumbRotateClicked(TThumbEx* ClickedThumb, int) {
  if (TW_SpreadRotateClick(Grid()->Lists(), ClickedThumb)) Grid()->UpdateDisplay();
}

void TTW_MainForm::Lumigrid1ThumbInfoClicked(TThumbEx* ClickedThumb, int) {
  Grid()->ShowItemInfo(ClickedThumb);
}

void TTW_MainForm::Lumigrid1DblClick() { ui->Act_OpenPicPreview->trigger(); }

void TTW_MainForm::Lumigrid1DragRequest() {
  DragStartedHere = true;
  Grid()->ExecFileDrag();  // returns when the drag has ended
  // A drop on the grid itself has cleared the mark already; a drag that ended anywhere else
  // must not leave it set, or the next drop from another program would be ignored.
  DragStartedHere = false;
}

// ---- Operations -------------------------------------------------------------------------------

void TTW_MainForm::ApplyToSelected(std::uint8_t Action) {
  TW_ApplyToSelected(Grid()->Lists(), Action);
  Grid()->UpdateDisplay();
}

void TTW_MainForm::MarkAllLeft() { Grid()->SetAllRotations(rotCounterClockwise); }
void TTW_MainForm::MarkAllRight() { Grid()->SetAllRotations(rotClockwise); }
void TTW_MainForm::MarkAllNoRotation() { Grid()->SetAllRotations(rotNone); }

void TTW_MainForm::DuplicateAndConvert(const QString& Ext) { ThumbFiles->DuplicateAndConvert(Ext); }

// ---- The popup menu ---------------------------------------------------------------------------

QAction* TTW_MainForm::ThumbCommandAction(TW_ThumbCommand Command) const {
  const auto it = ThumbCommandActions.find(Command);
  return it == ThumbCommandActions.end() ? nullptr : it->second;
}

void TTW_MainForm::PopupMenu_ThumbsPopup() {
  const TW_ThumbMenuState state =
      TW_ThumbMenuStateOf(Grid()->Lists(), Observer().BrowseMode, Observer().ShowCheckBoxes,
                          Observer().ShowRotateButtons, ThumbsLoading);
  for (const auto& [command, action] : ThumbCommandActions) {
    if (const std::optional<bool> enabled = TW_ThumbCommandEnabled(command, state))
      action->setEnabled(*enabled);
  }
}

void TTW_MainForm::button_ThumbsMenuClick() {
  PopupMenu_Thumbs->popup(ui->button_ThumbsMenu->mapToGlobal(QPoint(0, 0)));
}

void TTW_MainForm::MenuItem_CleanDatabaseClick() {
  if (JobGuard.Running()) {
    JobGuard.Defer([this] { MenuItem_CleanDatabaseClick(); });
    return;
  }
  ThumbFiles->CleanDatabase([this] {
    Grid()->StopLoading();  // the loader's cache connection is idle while records go
    Grid()->CleanCache(true, false);
  });
}

void TTW_MainForm::RunThumbCommand(TW_ThumbCommand Command) {
  if (JobGuard.Running()) {
    JobGuard.Defer([this, Command] { RunThumbCommand(Command); });
    return;
  }
  TLumigrid& grid = *Grid();
  TTW_Observer& o = Observer();
  // A shortcut reaches here with the menu closed: the menu's rules hold for it too (no
  // "Check > All" with the check boxes hidden).
  const TW_ThumbMenuEntry& entry = TW_ThumbMenuEntryOf(Command);
  if (*entry.Shortcut) {
    const TW_ThumbMenuState state = TW_ThumbMenuStateOf(grid.Lists(), o.BrowseMode,
                                                        o.ShowCheckBoxes, o.ShowRotateButtons,
                                                        ThumbsLoading);
    if (TW_ThumbCommandEnabled(Command, state) == false) return;
    if (entry.Parent && TW_ThumbCommandEnabled(*entry.Parent, state) == false) return;
  }

  switch (Command) {
    case C::Refresh:
      if (grid.VisibleCount() > 0)
        grid.StartLoading();
      else
        grid.BrowseFolder(o.SrcPath);
      break;
    // Every folder the grid already browses, not the source path: after a drop that path
    // names no folder.
    case C::BrowseSource:
      StartBrowse(false, 1);
      break;
    case C::BrowseSourceRecursively:
      StartBrowse(true, 1);
      break;
    case C::ClearAll:
      grid.ClearItems(true);
      break;
    case C::ClearSelected:
      grid.RemoveSelectedItems();
      break;
    case C::ClearChecked:
      grid.RemoveCheckedItems();
      break;
    case C::ClearUnchecked:
      grid.RemoveUncheckedItems();
      break;
    case C::PrintThumbs:
      PrintThumbnails();
      break;
    case C::SelectAll:
      grid.SelectAll();
      break;
    case C::SelectNone:
      grid.SelectNone();
      break;
    case C::InvertSelection:
      grid.Lists().ToggleSelectRange(0, grid.VisibleCount() - 1);
      grid.Sort();
      break;
    case C::CheckAll:
    case C::CheckNone:
      grid.CheckAll(Command == C::CheckAll);
      Notify(o);
      break;
    case C::CheckSelected:
    case C::UncheckSelected:
      ApplyToSelected(Command == C::CheckSelected ? saCheck : saUncheck);
      Notify(o);
      break;
    case C::InvertChecking:
      grid.Lists().ToggleCheckRange(0, grid.VisibleCount() - 1);
      grid.Sort();
      Notify(o);
      break;
    case C::EnableCheckBoxes:
      if (o.NotifyEnabled) o.SetShowCheckBoxes(!o.ShowCheckBoxes);
      break;
    case C::EnableManualRotation:
      if (o.NotifyEnabled) o.SetShowRotateButtons(!o.ShowRotateButtons);
      break;
    case C::RotateAllLeft:
      MarkAllLeft();
      break;
    case C::RotateAllRight:
      MarkAllRight();
      break;
    case C::RotateAllNone:
      MarkAllNoRotation();
      break;
    case C::View:
      ui->Act_OpenPicPreview->trigger();
      break;
    case C::Edit:
      ThumbFiles->OpenSelected();
      break;
    case C::Explore: {
      // The thumbnail clicked last; when none has been since the thumbnails were rebuilt
      // (say, after "Select > All"), the first selected one.
      TThumbEx* item = grid.ClickedItem() ? grid.ClickedItem() : grid.GetSelectedItem(0);
      if (item && !item->IsDeviceItem && !item->Path.isEmpty()) UiServices.Explore(item->Path);
      break;
    }
    case C::RenameAnnotate:
      grid.ShowSelectionInfo();
      break;
    case C::CopyToFolder: {
      CopyFolderChoice.ShowHidden = o.ShowHiddenFoldersInDest;
      // The folder of the last copy, else the destination, else the user's pictures; only a
      // chosen folder is remembered.
      TW_FolderChoice choice = CopyFolderChoice;
      choice.StartFolder = TW_ChooserStartFolder({CopyFolderChoice.StartFolder, o.DestPath});
      const QString folder = ThumbFiles->CopySelectedToFolder(choice);
      if (!folder.isEmpty()) CopyFolderChoice.StartFolder = folder;
      break;
    }
    case C::ConvertToJpg:
    case C::ConvertToBmp:
    case C::ConvertToPng:
    case C::ConvertToTiff:
      DuplicateAndConvert(TW_ConvertExtensionOf(Command));
      break;
    case C::RotateNow:
      ThumbFiles->RotateMarkedNow();
      break;
    case C::Recycle:
      ThumbFiles->RecycleSelected();
      break;
    default:
      break;  // submenus
  }
}
