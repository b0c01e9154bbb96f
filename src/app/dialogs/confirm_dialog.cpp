#include "app/dialogs/confirm_dialog.h"

#include <QStyle>

#include "app/settings/observer.h"
#include "ui_tw_confirmdlg_form.h"

TTW_ConfirmDLG_form::TTW_ConfirmDLG_form(QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TTW_ConfirmDLG_form>()) {
  ui->setupUi(this);
  Memo1 = ui->Memo1;
  Label1 = ui->Label1;
  Edit1 = ui->Edit1;
  Label_SubjectMissing = ui->Label_SubjectMissing;
  Button_Undo = ui->Button_Undo;
  btn_Close = ui->btn_Close;
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
  const int icon = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
  ui->Image1->setPixmap(
      style()->standardIcon(QStyle::SP_MessageBoxQuestion, nullptr, this).pixmap(icon, icon));
  connect(Button_Undo, &QPushButton::clicked, this, [this] { Button_UndoClick(); });
  connect(btn_Close, &QPushButton::clicked, this, [this] { btn_CloseClick(); });
  connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
  Edit1Change();
}

TTW_ConfirmDLG_form::~TTW_ConfirmDLG_form() = default;

void TTW_ConfirmDLG_form::Button_UndoClick() {
  ConfirmPressed_ = true;
  done(QDialog::Accepted);
}

void TTW_ConfirmDLG_form::done(int Result) {
  QDialog::done(Result == QDialog::Accepted && ConfirmPressed_ ? QDialog::Accepted
                                                               : QDialog::Rejected);
}

void TTW_ConfirmDLG_form::btn_CloseClick() { done(QDialog::Rejected); }
void TTW_ConfirmDLG_form::Edit1Change() {
  Label_SubjectMissing->setVisible(Edit1->text().isEmpty());
}

bool ConfirmImport(TTW_Observer& Observer, const QStringList& Lines, QWidget* Parent,
                   const TW_DialogRunner& Runner) {
  TTW_ConfirmDLG_form dialog(Parent);
  for (const QString& line : Lines) dialog.Memo1->appendPlainText(line);
  dialog.Edit1->setText(Observer.GetFolderSubject());
  const bool confirmed = TW_RunModal(dialog, Runner) == QDialog::Accepted;
  if (confirmed) Observer.SetFolderSubject(dialog.Edit1->text());
  return confirmed;
}
