/*
 * Implements the services by passing message boxes to the MessageBoxPrompter and building Qt file
 * dialogs on the stored parent, with start folders taken from TW_ChooserStartFolder or
 * TW_ChooserStartFile. Explore, OpenFile and Open go straight to the shell helpers, and the
 * clipboard text goes to the application's clipboard. SetParent updates both the dialogs' parent
 * and the prompter's parent, so boxes and dialogs opened after it sit on the new window.
 */
#include "app/widgets/desktop_ui_services.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>

#include "app/helpers/chooser_start_folder.h"
#include "app/helpers/tw_utils.h"

void DesktopUiServices::SetParent(QWidget* Parent) {
  parent_ = Parent;
  boxes_.SetParent(Parent);
}

QString DesktopUiServices::ChooseFolder(const TW_FolderChoice& Choice) {
  // The folder chooser is built as an object rather than through a static call so that the QDir
  // filters below can be set; the static calls take no filter of that kind.
  QFileDialog dialog(parent_, Choice.Title, TW_ChooserStartFolder({Choice.StartFolder}));
  dialog.setFileMode(QFileDialog::Directory);
  QFileDialog::Options options = QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog;
  if (Choice.ReadOnly) options |= QFileDialog::ReadOnly;  // also hides "New Folder"
  dialog.setOptions(options);
  QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives;
  if (Choice.ShowHidden) filters |= QDir::Hidden;
  dialog.setFilter(filters);
  // Cancel, or acceptance with nothing selected, returns an empty string.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
  return dialog.selectedFiles().first();
}

QString DesktopUiServices::ChooseOpenFile(const QString& Title, const QString& Folder,
                                          const QString& Filter) {
  return QFileDialog::getOpenFileName(parent_, Title, TW_ChooserStartFolder({Folder}), Filter, nullptr,
                                      QFileDialog::DontUseNativeDialog);
}

QString DesktopUiServices::ChooseSaveFile(const QString& Title, const QString& FileName,
                                          const QString& Filter) {
  return QFileDialog::getSaveFileName(parent_, Title, TW_ChooserStartFile(FileName), Filter, nullptr,
                                      QFileDialog::DontUseNativeDialog);
}

void DesktopUiServices::Explore(const QString& Folder) { ShellExplore(Folder); }
void DesktopUiServices::OpenFile(const QString& File) { ShellOpenFile(File); }
void DesktopUiServices::Open(const QString& Target) { ShellOpen(Target); }

void DesktopUiServices::SetClipboardText(const QString& Text) {
  QApplication::clipboard()->setText(Text);
}
