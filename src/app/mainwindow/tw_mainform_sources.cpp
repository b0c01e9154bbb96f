// Where the pictures come from: the source and destination folders, the camera tab, files
// dropped on the grid, the browse commands, the two path edits and their popup, the hidden
// folder options, a second instance's hand-over, and the word on pictures a browse left out.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>

#include "app/helpers/chooser_start_folder.h"
#include "app/helpers/tw_ui_services.h"
#include "app/helpers/tw_utils.h"
#include "app/mainwindow/main_form_rules.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/settings/observer.h"
#include "app/startup/global_objects.h"
#include "platform/camera/camera_device.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// Takes the files dropped on the grid: a copy action only, so the program they were dragged
// from never deletes them, and the drop ends here instead of in the grid's own handling.
class TW_GridDropTarget : public QObject {
 public:
  TW_GridDropTarget(QWidget* Target, std::function<void(const QStringList&)> OnDrop)
      : QObject(Target), OnDrop_(std::move(OnDrop)) {
    Target->setAcceptDrops(true);
    Target->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::DragEnter:
      case QEvent::DragMove: {
        auto* drag = static_cast<QDropEvent*>(Event);
        if (!drag->mimeData()->hasUrls()) return false;
        drag->setDropAction(Qt::CopyAction);
        drag->accept();
        return true;
      }
      case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        if (!drop->mimeData()->hasUrls()) return false;
        QStringList files;
        for (const QUrl& url : drop->mimeData()->urls())
          if (url.isLocalFile()) files << url.toLocalFile();
        drop->setDropAction(Qt::CopyAction);
        drop->accept();
        if (OnDrop_) OnDrop_(files);
        return true;
      }
      default:
        return false;
    }
  }

 private:
  std::function<void(const QStringList&)> OnDrop_;
};

// A left click in a read-only path edit opens its folder chooser, as its ".." button does.
class TW_ClickOpens : public QObject {
 public:
  TW_ClickOpens(QLineEdit* Edit, QAction* Action) : QObject(Edit), Action_(Action) {
    Edit->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
      QMetaObject::invokeMethod(Action_, &QAction::trigger, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  QPointer<QAction> Action_;
};

// Says that a browse left out pictures whose names are not valid text (so that nobody formats
// a card believing everything on it was listed). During a file job it waits for the job's end,
// when its box can be answered.
void ShowSkippedNames(TTW_MainForm& Form, const QString& Message) {
  Form.JobGuard.Defer(
      [&Form, Message] { Form.UiServices.Message(TW_UserPrompter::Kind::Warning, Message); });
}

}  // namespace

void TTW_MainForm::SetUpSources() {
  auto connectAction = [this](QAction* Action, std::function<void()> Handler) {
    QObject::connect(Action, &QAction::triggered, this, [Handler] { Handler(); });
  };
  connectAction(ui->Act_ChooseSourcePath, [this] { ChooseSourcePath(); });
  connectAction(ui->Act_ChooseDestPath, [this] { ChooseDestPath(); });
  connectAction(ui->MenuITem_SelectWIAsource, [this] { SelectWiaSource(); });
  connectAction(ui->BrowseFiles1, [this] { StartBrowse(false, 1); });
  connectAction(ui->Act_RetrieveThumbs, [this] {
    if (Observer().BrowseMode == 1)
      RetrieveWiaThumbs();
    else
      RetrieveThumbs(false);
  });
  connectAction(ui->Action_RetrieveThumbs_Recursively, [this] { RetrieveThumbs(true); });
  connectAction(ui->MenuItem_ViewHiddenFoldersInSource, [this] {
    Observer().SetShowHiddenFoldersInSource(!Observer().ShowHiddenFoldersInSource);
  });
  connectAction(ui->MenuItem_ViewHiddenFoldersInDest, [this] {
    Observer().SetShowHiddenFoldersInDest(!Observer().ShowHiddenFoldersInDest);
  });

  QObject::connect(ui->btn_srcpath, &QPushButton::clicked, ui->Act_ChooseSourcePath, &QAction::trigger);
  QObject::connect(ui->btn_destfolder, &QPushButton::clicked, ui->Act_ChooseDestPath, &QAction::trigger);
  QObject::connect(ui->Button_Show, &QPushButton::clicked, ui->Act_RetrieveThumbs, &QAction::trigger);
  QObject::connect(ui->Button_Retrieve, &QPushButton::clicked, ui->Act_RetrieveThumbs, &QAction::trigger);
  QObject::connect(ui->Button_SubFolders, &QPushButton::clicked,
                   ui->Action_RetrieveThumbs_Recursively, &QAction::trigger);
  QObject::connect(ui->BitBtn1, &QPushButton::clicked, this, [this] { RefreshWiaDevices(); });
  QObject::connect(ui->ComboBox_WIADevices, &QComboBox::activated, this,
                   [this] { ShowWiaDeviceInfo(); });

  // Any page change: a click on a tab, Ctrl+Tab, Ctrl+PgDown, a mnemonic. The mirroring's own
  // switch (notifications off) is told apart in the handler.
  QObject::connect(ui->PageControl_BrowseMode, &QTabWidget::currentChanged, this,
                   [this](int Page) { PageControl_BrowseModeChange(Page); });

  // The grid counts, once per browse, the picture files it left out because their names are
  // not valid text. It reports from inside the loader's synchronised call, where a message
  // box's event loop must not run (a stop from inside it would wait for that very call): the
  // message is shown once that call has returned.
  Grid()->OnNamesSkipped = [this](TLumigrid*, int, const QString& Message) {
    QTimer::singleShot(0, this, [this, Message] { ShowSkippedNames(*this, Message); });
  };

  // The two read-only path edits: a click opens the chooser, the popup explores or copies.
  auto* paths = new QMenu(this);
  paths->setObjectName(QStringLiteral("PopupMenu_Paths"));
  QAction* explore = paths->addAction(QStringLiteral("Open Folder in Explorer"));
  QAction* copy = paths->addAction(QStringLiteral("Copy"));
  // Kept but hidden: it would copy the shortened text the edit shows, not the stored path.
  copy->setVisible(false);
  QObject::connect(explore, &QAction::triggered, this, [this] {
    if (PathsPopupTag == 1) UiServices.Explore(Observer().SrcPath);
    if (PathsPopupTag == 2) UiServices.Explore(Observer().DestPath);
  });
  QObject::connect(copy, &QAction::triggered, this, [this] {
    if (PathsPopupTag == 1) UiServices.SetClipboardText(ui->Edit_SrcPath->text());
    if (PathsPopupTag == 2) UiServices.SetClipboardText(ui->Edit_DestPath->text());
  });
  for (auto [edit, tag] : {std::pair{ui->Edit_SrcPath, 1}, std::pair{ui->Edit_DestPath, 2}}) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(edit, &QLineEdit::customContextMenuRequested, this,
                     [this, paths, edit, tag](const QPoint& At) {
                       PathsPopupTag = tag;
                       paths->popup(edit->mapToGlobal(At));
                     });
  }

  new TW_GridDropTarget(Grid(), [this](const QStringList& Files) { FilesDropped(Files); });
  new TW_ClickOpens(ui->Edit_SrcPath, ui->Act_ChooseSourcePath);
  new TW_ClickOpens(ui->Edit_DestPath, ui->Act_ChooseDestPath);
}

void TTW_MainForm::StartBrowse(bool Recursive, int Mode) {
  if (JobGuard.Running()) {
    JobGuard.Defer([this, Recursive, Mode] { StartBrowse(Recursive, Mode); });
    return;
  }
  TLumigrid& grid = *Grid();
  TTW_Observer& o = Observer();
  if (o.BrowseMode == 0) {
    grid.StopLoading();
    grid.ApplyItemFilter();
    switch (Mode) {
      case 0:
        grid.StartLoading();
        break;
      case 1:
        Recursive ? grid.BrowseFolderTree(QString()) : grid.BrowseFolder(QString());
        break;
      default:
        RetrieveThumbs(Recursive);
        break;
    }
  } else if (o.BrowseMode == 1) {
    RefreshWiaDevices();
    grid.StopLoading();
    grid.ApplyItemFilter();
    o.NotifyChange();
  }
}

void TTW_MainForm::RetrieveThumbs(bool Recursive) {
  if (JobGuard.Running()) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  struct RestoreCursor {
    ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
  } restore;
  const QString source = Observer().SrcPath;
  // The dropped-files text names no folder: the grid is handed nothing to walk.
  if (source == kTW_DroppedSourceText) return;
  Recursive ? Grid()->BrowseFolderTree(source) : Grid()->BrowseFolder(source);
}

void TTW_MainForm::RefreshWiaDevices() {
  QComboBox* combo = ui->ComboBox_WIADevices;
  combo->clear();
  ListedCameras = tw::ListCameras();
  for (const tw::CameraInfo& camera : ListedCameras) combo->addItem(camera.name);
  if (combo->count() > 0) combo->setCurrentIndex(0);
  ShowWiaDeviceInfo();
}

void TTW_MainForm::ShowWiaDeviceInfo() {
  const int index = ui->ComboBox_WIADevices->currentIndex();
  if (index < 0 || index >= int(ListedCameras.size())) return;
  const tw::CameraInfo& camera = ListedCameras[index];
  ui->Label_WIA_Device->setText(u' ' + camera.name + u' ' + camera.model + QStringLiteral(" (") + camera.port +
                                u')');
}

void TTW_MainForm::RetrieveWiaThumbs() {
  if (JobGuard.Running()) return;
  const int index = ui->ComboBox_WIADevices->currentIndex();
  const std::vector<tw::CameraInfo> cameras = tw::ListCameras();
  // A device list that changed since it was shown (another camera, or the same name on another
  // port) is shown again instead of opening a camera that may not be the one the user sees.
  const bool stale = index < 0 || index >= int(cameras.size()) ||
                     index >= int(ListedCameras.size()) ||
                     ui->ComboBox_WIADevices->itemText(index) != cameras[index].name ||
                     ListedCameras[index].model != cameras[index].model ||
                     ListedCameras[index].port != cameras[index].port;
  if (stale) {
    RefreshWiaDevices();
    return;
  }
  Grid()->BrowseWiaDevice(index);
  if (!Grid()->WiaError.isEmpty())
    UiServices.Message(TW_UserPrompter::Kind::Warning, Grid()->WiaError);
}

void TTW_MainForm::ChooseSourcePath() {
  if (JobGuard.Running()) return;
  TTW_Observer& o = Observer();
  ui->Edit_SrcPath->selectAll();
  TW_FolderChoice choice;
  choice.Title = QStringLiteral("Choose Source Folder");
  choice.StartFolder =
      TW_ChooserStartFolder({o.SrcPath == kTW_DroppedSourceText ? QString() : o.SrcPath});
  choice.ReadOnly = true;
  choice.ShowHidden = o.ShowHiddenFoldersInSource;
  const QString chosen = UiServices.ChooseFolder(choice);
  if (chosen.isEmpty()) return;
  if (o.BrowseMode != 0) o.SetBrowseMode(0);
  o.SetSrcPath(chosen);
  Grid()->StopLoading();
  Grid()->ClearItems(true);
  Grid()->BrowseFolder(o.SrcPath);
}

void TTW_MainForm::ChooseDestPath() {
  if (JobGuard.Running()) return;
  TTW_Observer& o = Observer();
  ui->Edit_DestPath->selectAll();
  TW_FolderChoice choice;
  choice.Title = QStringLiteral("Choose Destination Folder");
  choice.StartFolder = TW_ChooserStartFolder({o.DestPath});
  choice.ReadOnly = false;
  choice.ShowHidden = o.ShowHiddenFoldersInDest;
  const QString chosen = UiServices.ChooseFolder(choice);
  if (!chosen.isEmpty()) o.SetDestPath(chosen);
}

void TTW_MainForm::PageControl_BrowseModeChange(int Page) {
  TTW_Observer& o = Observer();
  // The mirroring shows the page of the mode with notifications off: no switch by the user.
  if (Page < 0 || !o.NotifyEnabled) return;
  const std::uint8_t mode = Page == 1 ? 1 : 0;
  if (mode == o.BrowseMode) return;
  if (IsProgressVisible() || JobGuard.Running()) {
    // Refused during a file job: the page of the mode in force is shown again (this handler
    // then finds nothing to do).
    ui->PageControl_BrowseMode->setCurrentIndex(o.BrowseMode == 1 ? 1 : 0);
    return;
  }
  o.SetBrowseMode(mode);
  StartBrowse(false, 0);
}

void TTW_MainForm::SelectWiaSource() {
  if (Observer().BrowseMode == 1) return;
  Observer().SetBrowseMode(1);
  StartBrowse(false, 2);
}

void TTW_MainForm::FilesDropped(const QStringList& Files) {
  // Thumbnails dragged out of the grid and dropped back on it load nothing.
  if (DragStartedHere) {
    DragStartedHere = false;
    return;
  }
  // During a file job (and while an import asks its question) the guard refuses drags on the
  // window, so no drop arrives then; one that still does is not applied.
  if (JobGuard.Running()) return;
  Observer().SetSrcPath(kTW_DroppedSourceText);
  DroppedFiles = Files;
  Timer_DropFiles.start();
}

void TTW_MainForm::Timer_DropFilesTimer() {
  Timer_DropFiles.stop();
  if (JobGuard.Running()) {
    JobGuard.Defer([this] { Timer_DropFilesTimer(); });
    return;
  }
  Grid()->BrowseFiles(DroppedFiles);
}

void TTW_MainForm::OpenHandedOverSource(const QStringList& Arguments) {
  // A hand-over during a file job waits for its end, then browses.
  if (JobGuard.Running()) {
    JobGuard.Defer([this, Arguments] { OpenHandedOverSource(Arguments); });
    return;
  }
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  if (Arguments.isEmpty() || Arguments.first().isEmpty()) return;
  // The later start made its arguments absolute; a relative one would be taken against this
  // process's working folder, which is not where the user typed it.
  if (QDir::isRelativePath(Arguments.first())) {
    UiServices.Message(TW_UserPrompter::Kind::Error,
                       QStringLiteral("Path %1 does not exist!").arg(Arguments.first()));
    return;
  }
  QString error;
  const QString source = TW_SourceFolderOfArgument(Arguments.first(), &error);
  if (source.isEmpty()) {
    UiServices.Message(TW_UserPrompter::Kind::Error, error);
    return;
  }
  TTW_Observer& o = Observer();
  if (o.BrowseMode != 0) o.SetBrowseMode(0);
  o.SetSrcPath(source);
  Grid()->StopLoading();
  Grid()->ClearItems(true);
  Grid()->BrowseFolderTree(o.SrcPath);
}
