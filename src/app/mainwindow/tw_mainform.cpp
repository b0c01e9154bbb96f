// The main window's life cycle: creation, the first show with the settings load and the window
// restore, the start-up timer, closing, resizing, and the progress callbacks.
#include "app/mainwindow/tw_mainform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QWindow>

#include <utility>

#include "app/helpers/tw_ui_services.h"
#include "app/helpers/tw_utils.h"
#include "app/import/import_items.h"
#include "app/mainwindow/main_form_rules.h"
#include "app/settings/registry.h"
#include "app/startup/global_objects.h"
#include "app/widgets/window_bounds.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

// Restores a flag when the scope ends, also on an exception.
class FlagScope {
 public:
  FlagScope(bool& Flag, bool During) : Flag_(Flag), Old_(Flag) { Flag_ = During; }
  ~FlagScope() { Flag_ = Old_; }

 private:
  bool& Flag_;
  bool Old_;
};

}  // namespace

TTW_MainForm::TTW_MainForm(TTW_GlobalObjects& GlobalObjects, TW_UiServices& Ui,
                           const QStringList& CommandLine, QWidget* Parent)
    : QMainWindow(Parent),
      Globals(GlobalObjects),
      UiServices(Ui),
      ui(std::make_unique<Ui::TTW_MainForm>()),
      Arguments(CommandLine),
      JobGuard(Ui, this) {
  ui->setupUi(this);
  FormCreate();
}

TTW_MainForm::~TTW_MainForm() {
  // The settings must not point at a grid that is going away.
  if (Globals.Observer.Browser == Grid()) Globals.Observer.Browser = nullptr;
  Globals.FoldersManager.Browser = nullptr;
  Globals.Scheduler.OnFire = nullptr;
  Globals.Observer.OnChange = nullptr;
  Globals.Observer.OnEnvironmentChange = nullptr;
}

TLumigrid* TTW_MainForm::Grid() const { return ui->Lumigrid1; }
TTW_Observer& TTW_MainForm::Observer() const { return Globals.Observer; }

QScreen* TTW_MainForm::WindowScreen() const {
  if (QScreen* s = screen()) return s;
  return QGuiApplication::primaryScreen();
}

void TTW_MainForm::SetUpGrid() {
  TLumigrid& grid = *Grid();
  grid.BeginInit();
  grid.Enable_MoveThumbs = true;
  grid.SetBrowsingOrientation(lgo_vert);
  grid.SetBackgroundColor(QColor(242, 242, 242));
  grid.SetMultiSelect(true);
  grid.SetThumbSize(110);
  grid.SetBuffer_ThumbSize(160);
  grid.SetThumbColors(Qt::white, Qt::white, grid.palette().color(QPalette::WindowText),
                      grid.palette().color(QPalette::WindowText), QColor(196, 200, 204),
                      QColor(88, 181, 201));
  grid.SetThumbsFrameSize(2);
  grid.SetThumbsSpacing(4);
  grid.SetResampleMethod(tw::ResampleFilter::Bilinear);
  grid.SetDisplayMethod(tw::ResampleFilter::Nearest);
  grid.SetShowCaptions(true);
  grid.SetShowCheckBoxes(true);
  grid.SetShowRotateButtons(true);
  grid.SetShowInfoButton(true);
  grid.SetSortType(stDateA);
  // The thumbnail cache lives in the per-user work folder, private to the user.
  const QString table = QStringLiteral("LGthumbs2");
  const QString cacheFolder = Globals.Paths.WorkFolder + table;
  if (QDir().mkpath(cacheFolder))
    QFile::setPermissions(cacheFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  grid.SetDBLocation(cacheFolder);
  grid.SetDBTableName(table);
  grid.SetDBActive(true);
  grid.EndInit();  // opens the cache
}

void TTW_MainForm::FormCreate() {
  setObjectName(kTW_MainFormName);
  // Height from the screen; the form's width stays.
  if (QScreen* s = WindowScreen()) resize(width(), TW_MainFormStartHeight(s->geometry().height()));
  if (QScreen* s = WindowScreen()) move(s->availableGeometry().center() - rect().center());

  FormLoaded = Restoring = ThumbsLoading = false;
  Aborted = false;
  Timer_Restore.setSingleShot(true);
  QObject::connect(&Timer_Restore, &QTimer::timeout, this, [this] { Timer_RestoreTimer(); });
  Timer_DropFiles.setSingleShot(true);
  Timer_DropFiles.setInterval(200);
  QObject::connect(&Timer_DropFiles, &QTimer::timeout, this, [this] { Timer_DropFilesTimer(); });

  SetUpGrid();
  Grid()->OnLoadProgress = [this](QObject* Sender, int Position, int Min, int Max) {
    ReportLoadProgress(Sender, Position, Min, Max);
  };
  TLumigridShellProcessor& shell = *Grid()->ShellProcessor();
  shell.OnProgress = [this](TLumigridShellProcessor*, int Percent) {
    ReportProgress(nullptr, Percent);
  };
  shell.OnFileMoved = [this](const QString& Source, const QString& Target) {
    RecordMovedFile(Source, Target);
  };
  // A picture turned or annotated after an import is still the one the undo moves back.
  shell.OnFileRewritten = [this](const QString& File) { UndoRecord.RecordRewrittenFile(File); };
  Globals.FoldersManager.Browser = nullptr;
  ImportItems_ = std::make_unique<TTW_ItemListsImportItems>(Grid()->Lists());
  Globals.FoldersManager.Browser = ImportItems_.get();

  // A close asked for during a file job aborts the job; the window closes when it has ended.
  JobGuard.OnCloseRequested = [this] {
    Aborted = true;
    Grid()->ShellProcessor()->Aborted = true;
    if (!CloseAfterJob_) {
      CloseAfterJob_ = true;
      JobGuard.Defer([this] { close(); });
    }
  };

  auto* panel = new QLabel(this);
  panel->setObjectName(QStringLiteral("StatusPanel0"));
  ui->StatusBar1->addWidget(panel, 1);
  StatusPanel_ = panel;

  // The window sees every key before its controls (Esc during a job, the menu keys).
  qApp->installEventFilter(this);

  SetUpSources();
  SetUpImport();
  SetUpThumbCommands();
  SetUpViewControls();
  SetUpPicPreview();
  SetUpOptionsFrame();
  SetUpImportPreview();
  SetUpDocks();
  SetUpMenuCommands();
  ConnectCommonControls();
}

void TTW_MainForm::showEvent(QShowEvent* Event) {
  QMainWindow::showEvent(Event);
  setWindowTitle(QApplication::applicationName().isEmpty() ? QStringLiteral("Tarnwick")
                                                           : QApplication::applicationName());
  if (!FormLoaded && !Timer_Restore.isActive() && !RestoreDone_) {
    RestoreDone_ = true;
    // Armed first: the timer fires from the event loop only, after the restore, and start-up
    // then finishes whatever the restore met.
    Timer_Restore.setInterval(350);
    Timer_Restore.start();
    RestoreWindow();
  }
}

void TTW_MainForm::RestoreWindow() {
  FlagScope restoring(Restoring, true);
  LoadSettingsAndDefaults();
  if (QScreen* s = WindowScreen()) {
    const auto bounds = TW_RestoredMainFormBounds(Observer().MainFormLayout, s->geometry().size(),
                                                  s->availableGeometry());
    // The bounds are the client area's, as SaveWindowBounds records them. A position given
    // with move() would be the frame's, which a window manager adds only once the window is
    // mapped: the window would come back lower by its title bar and be saved higher by it.
    if (bounds) setGeometry(*bounds);
  }
  ApplySkin();
}

void TTW_MainForm::LoadSettingsAndDefaults() {
  TTW_Observer& o = Observer();
  FlagScope quiet(o.NotifyEnabled, false);
  o.SetBrowser(Grid(), *Grid()->ShellProcessor());
  o.AddOpenForm(kTW_MainFormName);
  // Defaults, replaced by whatever the store holds.
  o.SetDestPath(
      EnsureTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)) +
      QStringLiteral("MyPhotos/"));
  o.SetFolderSubject(QStringLiteral("A Subject"));
  o.SetAuthor(QString());
  o.SetSrcPath(
      EnsureTrailingBackslash(QStandardPaths::writableLocation(QStandardPaths::PicturesLocation)));
  o.SetCaptions(TLG_Thumb_CaptionsSettings{cap_ShowFileName});
  o.SetThumbSize(130);
  // A value stored with another type stops nothing: the load has applied every value it could
  // read, and start-up goes on with them; the error is told once the window has started.
  try {
    o.LoadFromRegistry();
  } catch (const TW_RegistryError& Error) {
    LoadError_ = Error.message();
  }

  const TW_StartSource start =
      TW_ResolveStartSource(o.SrcPath, Arguments, [](const QString& Path) {
        return IsRemovableDrive(Path);
      });
  AutoBrowse = start.AutoBrowse;
  if (start.SrcPath != o.SrcPath) o.SetSrcPath(start.SrcPath);
  if (AutoBrowse) o.SetBrowseMode(0);
}

void TTW_MainForm::Timer_RestoreTimer() {
  Timer_Restore.stop();
  if (FormLoaded) return;
  FormLoaded = true;
  ShowSidePanels();
  SizeDocks(true, true);
  HookSettingsCallbacks();
  HookFrameCallbacks();
  GiveCustomFormatsToGrid();
  StartBrowse(AutoBrowse, 2);
  if (!ThumbsLoading) Observer().NotifyChange();
  Observer().NotifyEnvironmentChange();
  if (!LoadError_.isEmpty()) {
    const QString error = std::exchange(LoadError_, QString());
    UiServices.Message(TW_UserPrompter::Kind::Error, error);
  }
}

bool TTW_MainForm::CanTakeFocus() const {
  return isVisible() && isEnabled() && QApplication::activeModalWidget() == nullptr;
}

void TTW_MainForm::ReportProgress(QObject*, int Percent) {
  if (!CanTakeFocus()) return;
  // The event loop runs only inside a guarded job with notifications on: the progress window
  // shows, its gate drops all input but Esc, and the guard holds back what must wait. Anywhere
  // else (the import preview rebuilt inside a settings announcement, say) showing that window
  // would run the loop too: typing would be dropped by its gate and timers would land
  // half-way. There the window is only repainted.
  if (!JobGuard.Running() || !Observer().NotifyEnabled) {
    repaint();
    return;
  }
  ShowProgress(Percent);
  if (QApplication::activeWindow() != nullptr && QApplication::activeWindow() != this &&
      !IsProgressVisible())
    activateWindow();
  if (Restoring) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void TTW_MainForm::ReportLoadProgress(QObject*, int Position, int Min, int Max) {
  QProgressBar* bar = ui->ProgressBar_Loading;
  if (bar->minimum() != Min) bar->setMinimum(Min);
  if (bar->maximum() != Max) bar->setMaximum(Max);
  bar->setValue(Position == Max ? 0 : Position);
}

void TTW_MainForm::Step(const QString& Name) {
  if (OnCloseStep) OnCloseStep(Name);
}

void TTW_MainForm::closeEvent(QCloseEvent* Event) {
  if (JobGuard.Running()) {
    Event->ignore();
    if (JobGuard.OnCloseRequested) JobGuard.OnCloseRequested();
    return;
  }
  FormClose();
  SaveOnClose();
  QMainWindow::closeEvent(Event);
}

void TTW_MainForm::FormClose() {
  Grid()->StopLoading();
  Step(QStringLiteral("StopLoading"));
  DetachFrames();
  Step(QStringLiteral("DetachFrames"));
  MainClosing = true;
}

// Saved while the window and the application still exist, once.
void TTW_MainForm::SaveOnClose() {
  if (Saved_) return;
  Saved_ = true;
  SaveWindowBounds();
  Step(QStringLiteral("SaveWindowBounds"));
  Observer().SaveToRegistry();
  Step(QStringLiteral("SaveToRegistry"));
}

void TTW_MainForm::SaveWindowBounds() {
  // The client area, not the frame, as every window keeps it: RestoreWindow gives it back so.
  TW_SaveWindowBounds(*this, Observer().MainFormLayout, TW_WindowScreenSize(*this));
}

void TTW_MainForm::resizeEvent(QResizeEvent* Event) {
  QMainWindow::resizeEvent(Event);
  if (FormLoaded && isVisible() && !MainClosing) ShortenDestPath();
}

bool TTW_MainForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::KeyPress && !MainClosing) {
    auto* widget = qobject_cast<QWidget*>(Watched);
    if (widget && (widget == this || isAncestorOf(widget)) && widget->window() == this) {
      if (FormKeyDown(static_cast<QKeyEvent*>(Event)->key())) return true;
    }
  }
  return QMainWindow::eventFilter(Watched, Event);
}
