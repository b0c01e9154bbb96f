// Tarnwick: for now a window with the thumbnail grid, browsing the folder given on the command
// line (or the user's Pictures folder) with the background loader and the thumbnail cache.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QMainWindow>
#include <QMessageBox>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include "app/helpers/tw_utils.h"
#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "app/widgets/message_box_prompter.h"
#include "platform/imaging/imaging.h"
#include "platform/main_thread_invoker.h"
#include "platform/single_instance.h"
#include "thumbs/core/folder_walk.h"
#include "thumbs/core/load_pic_thread.h"
#include "thumbs/ui/lumigrid.h"

namespace {

// The grid as the main window's form sets it up; the cache in the per-user cache folder.
void SetUpGrid(TLumigrid& Grid, const TTW_ProgramPaths& Paths) {
  Grid.BeginInit();
  Grid.Enable_MoveThumbs = true;
  Grid.SetBrowsingOrientation(lgo_vert);
  Grid.SetBackgroundColor(QColor(242, 242, 242));
  Grid.SetMultiSelect(true);
  Grid.SetThumbSize(110);
  Grid.SetBuffer_ThumbSize(160);
  Grid.SetThumbColors(Qt::white, Qt::white, Grid.palette().color(QPalette::WindowText),
                      Grid.palette().color(QPalette::WindowText), QColor(196, 200, 204),
                      QColor(88, 181, 201));
  Grid.SetThumbsFrameSize(2);
  Grid.SetThumbsSpacing(4);
  Grid.SetResampleMethod(tw::ResampleFilter::Bilinear);
  Grid.SetDisplayMethod(tw::ResampleFilter::Nearest);
  Grid.SetShowCaptions(true);
  Grid.SetShowCheckBoxes(true);
  Grid.SetShowRotateButtons(true);
  Grid.SetShowInfoButton(true);
  Grid.SetSortType(stDateA);
  const QString table = QStringLiteral("LGthumbs2");
  const QString cacheFolder = Paths.WorkFolder + table;
  if (QDir().mkpath(cacheFolder))
    QFile::setPermissions(cacheFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  Grid.SetDBLocation(cacheFolder);
  Grid.SetDBTableName(table);
  Grid.SetDBActive(true);
  Grid.EndInit();  // opens the cache
}

// Each command-line argument followed by ";", as a second instance hands them over.
QString JoinedArguments(const QStringList& Arguments) {
  QString text;
  for (qsizetype i = 1; i < Arguments.size(); ++i) text += Arguments.at(i) + u';';
  return text;
}

// A second instance's command line: the first part, made a true path (its DCIM folder when it
// has one), replaces what the grid shows with that folder and its sub-folders.
void OpenHandedOverSource(QMainWindow& Window, TLumigrid& Grid, const QString& Text) {
  if (Window.isMinimized()) Window.showNormal();
  Window.raise();
  Window.activateWindow();
  QStringList parts;
  SplitText(Text, u';', parts);
  if (parts.isEmpty()) return;
  QString source;
  try {
    source = GetTruePath(parts.first());
  } catch (const tw::PathError& error) {
    QMessageBox::critical(&Window, QStringLiteral("Tarnwick"), error.message());
    return;
  }
  if (QFileInfo(DcimPath(source)).isDir()) source = EnsureTrailingBackslash(DcimPath(source));
  Window.setWindowTitle(QStringLiteral("Tarnwick - ") + source);
  Grid.ClearItems(true);
  Grid.BrowseFolderTree(source);
}

}  // namespace

int main(int argc, char** argv) {
  // The imaging libraries are set up before anything can start a thread.
  tw::InitImagingLibraries();
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Tarnwick"));
  const QStringList args = QApplication::arguments();

  // One instance per user: a second one hands its command line to the first and ends.
  tw::SingleInstance instance(
      QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + QStringLiteral("/tarnwick"));
  if (instance.IsAnotherInstanceRunning()) {
    instance.HandOver(JoinedArguments(args));
    return 0;
  }
  tw::MainThreadInvoker::Instance();
  MessageBoxPrompter prompter;
  TTW_GlobalObjects globals(QApplication::applicationFilePath(),
                            QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation),
                            tw::RegistryStore::DefaultFilePath(), prompter);
  // Settings of earlier versions are brought up to date before anything reads them; a revision
  // the store refuses is reported once and tried again at the next start.
  if (const tw::Status upgraded = UpgradeRegistry(globals.Registry); !upgraded)
    prompter.Message(TW_UserPrompter::Kind::Warning, upgraded.message());

  QMainWindow window;
  auto* grid = new TLumigrid(&window);
  SetUpGrid(*grid, globals.Paths);
  window.setCentralWidget(grid);
  auto* status = new QLabel(&window);
  window.statusBar()->addWidget(status);

  grid->OnThumbInfoClicked = [grid](TThumbEx* Thumb, int) { grid->ShowItemInfo(Thumb); };
  grid->OnThumbClicked = [grid](TThumbEx* Thumb, int) {
    if (grid->InfoShowing()) grid->ShowItemInfo(Thumb);  // the window follows the click
  };
  grid->OnStartedLoading = [status](TLumigrid*) { status->setText(QStringLiteral("Loading...")); };
  grid->OnNamesSkipped = [&window](TLumigrid*, int, const QString& Message) {
    // Shown after the loader's call has returned, so the load goes on behind the message.
    QTimer::singleShot(0, &window, [&window, Message] {
      QMessageBox::warning(&window, QStringLiteral("Tarnwick"), Message);
    });
  };
  grid->OnfinishedLoading = [status, grid](TLumigrid*) {
    status->setText(QStringLiteral("%1 pictures").arg(grid->VisibleCount()));
  };

  instance.OnHandOver = [&window, grid](const QString& text) {
    OpenHandedOverSource(window, *grid, text);
  };
  instance.Listen();

  QString folder = args.size() > 1
                       ? BrowseFolderOfArgument(args.at(1))
                       : QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  window.setWindowTitle(folder.isEmpty() ? QStringLiteral("Tarnwick")
                                         : QStringLiteral("Tarnwick - ") + folder);
  window.resize(1100, 720);
  window.show();
  if (!folder.isEmpty() && QFileInfo(folder).isDir()) grid->BrowseFolder(folder);

  const int result = app.exec();
  grid->StopLoading();
  TLumigrid_LoadPicThread::CancelAndWaitAll();
  return result;
}
