#pragma once
// Everything the windows ask of the desktop: message boxes and questions (TW_UserPrompter),
// folder and file choosers, opening files, folders and addresses, and the clipboard. The
// program uses DesktopUiServices; tests use FakeUiServices (tests/common/), so no test opens a
// real dialog, file manager or browser.
#include <QString>

#include "app/helpers/user_prompter.h"

// How the folder chooser is set up for one use.
struct TW_FolderChoice {
  QString Title;
  QString StartFolder;  // where it opens (TW_ChooserStartFolder: never empty or relative)
  bool ReadOnly = true;     // no "New Folder" (choosing a source)
  bool ShowHidden = false;  // hidden folders listed
};

class TW_UiServices : public TW_UserPrompter {
 public:
  // The chosen folder, or an empty string when the user cancelled.
  virtual QString ChooseFolder(const TW_FolderChoice& Choice) = 0;
  // The chosen file to read or to write, or an empty string when the user cancelled. Filter is
  // in Qt's form ("Preset files (*.twi)"). The open chooser starts in Folder, the save chooser
  // with FileName proposed, an absolute path whose folder it starts in (callers pass
  // TW_ChooserStartFolder / TW_ChooserStartFile; the desktop's choosers apply them again, so a
  // chooser never opens in the program's working folder).
  virtual QString ChooseOpenFile(const QString& Title, const QString& Folder,
                                 const QString& Filter) = 0;
  virtual QString ChooseSaveFile(const QString& Title, const QString& FileName,
                                 const QString& Filter) = 0;
  // The file manager on Folder; File in its associated program; an address or file with the
  // desktop's default handler. Failures are not reported.
  virtual void Explore(const QString& Folder) = 0;
  virtual void OpenFile(const QString& File) = 0;
  virtual void Open(const QString& Target) = 0;
  virtual void SetClipboardText(const QString& Text) = 0;
};
