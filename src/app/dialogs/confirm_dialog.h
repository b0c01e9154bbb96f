#pragma once
// The confirmation before an import: what will be moved or copied where, and the folders'
// subject, which the user may still change (an empty subject is allowed and marked).
#include <QDialog>
#include <QStringList>

#include <memory>

#include "app/dialogs/dialog_runner.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TTW_Observer;
namespace Ui {
class TTW_ConfirmDLG_form;
}

class TTW_ConfirmDLG_form : public QDialog {
 public:
  explicit TTW_ConfirmDLG_form(QWidget* Parent = nullptr);
  ~TTW_ConfirmDLG_form() override;

  void Button_UndoClick();  // "CONFIRM": accepted
  void btn_CloseClick();    // "Cancel": rejected
  void Edit1Change();       // "[Missing]" shows exactly while the subject is empty

  // Only "CONFIRM" accepts: a dialog closed any other way (Esc, the window manager, accept()
  // called from elsewhere) has been cancelled.
  void done(int Result) override;

  QPlainTextEdit* Memo1 = nullptr;
  QLabel* Label1 = nullptr;
  QLineEdit* Edit1 = nullptr;
  QLabel* Label_SubjectMissing = nullptr;
  QPushButton* Button_Undo = nullptr;
  QPushButton* btn_Close = nullptr;

 private:
  std::unique_ptr<Ui::TTW_ConfirmDLG_form> ui;
  bool ConfirmPressed_ = false;
};

// Shows a fresh confirmation with Lines (BuildConfirmText) and the settings' folder subject,
// and frees it again. On "CONFIRM" the subject edited there goes into the settings through
// their setter (announced and sanitised) and the result is true; otherwise nothing changes.
bool ConfirmImport(TTW_Observer& Observer, const QStringList& Lines, QWidget* Parent = nullptr,
                   const TW_DialogRunner& Runner = {});
