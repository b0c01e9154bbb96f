#pragma once
// Set-up shared by the tests that import through the main window: the import settings, and
// the answer to the confirmation the import asks before it touches a file.
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QTest>

#include <cstdint>
#include <optional>

#include "app/dialogs/confirm_dialog.h"
#include "app/mainwindow/tw_mainform.h"
#include "app/settings/observer.h"

// Destination folders named by the subject alone.
inline void FoldersBySubject(TLG_Shell_FolderRenameFormat& Folder) { Folder.RenameOptions = 2; }

// Destination folders named by the subject, then the month of the EXIF date with "?" as the
// separator ("Trip/2008/05" when the tree is divided).
inline void FoldersBySubjectAndExifMonth(TLG_Shell_FolderRenameFormat& Folder) {
  Folder.RenameOptions = 0;
  Folder.DateFormat = QStringLiteral("YYYY?MM");
  Folder.UseExif = true;
}

// What an import test chooses; every other setting stays as the store has it.
struct ImportSettings {
  QString dest;
  std::uint8_t pickMode = 0;
  void (*folders)(TLG_Shell_FolderRenameFormat&) = FoldersBySubject;
  std::optional<bool> divideTree;  // left as stored unless given
};

// Sets the import settings the way the options window does: every value with the observer
// quiet, then one announcement, so the window reacts once to the whole set-up and never to a
// half-made one. Every shown picture is imported (no check boxes), into folders with the
// subject "Trip" and no file-type sub-folder, under the names the files have on the card.
inline void SetImportSettings(TTW_Observer& Observer, const ImportSettings& Settings) {
  Observer.NotifyEnabled = false;
  Observer.ShowCheckBoxes = false;
  Observer.SetDestPath(Settings.dest);
  if (Settings.divideTree) Observer.SetDivideTree(*Settings.divideTree);
  TLG_Shell_FolderRenameFormat folder = Observer.GetFolderFormat();
  Settings.folders(folder);
  folder.AddFileTypeFolder = false;
  Observer.SetFolderFormat(folder);
  Observer.SetFolderSubject(QStringLiteral("Trip"));
  Observer.SetPickMode(Settings.pickMode);
  TLG_Shell_FileRenameFormat file = Observer.GetFileFormat();
  file.RenameOptions = 2;      // the source name stays
  file.CapitalizeOptions = 0;  // letter for letter
  Observer.SetFileFormat(file);
  Observer.NotifyEnabled = true;
  Observer.NotifyChange();
}

// Every confirmation the window asks from now on is answered by clicking CONFIRM (or Cancel),
// as the user would; the text each one showed is added to Shown when given.
inline void AnswerConfirmations(TTW_MainForm& Window, bool Confirm = true,
                                QStringList* Shown = nullptr) {
  Window.ConfirmRunner = [Confirm, Shown](QDialog& d) {
    auto& dialog = static_cast<TTW_ConfirmDLG_form&>(d);
    if (Shown) *Shown << dialog.Memo1->toPlainText();
    QTest::mouseClick(Confirm ? dialog.Button_Undo : dialog.btn_Close, Qt::LeftButton);
    return dialog.result();
  };
}
