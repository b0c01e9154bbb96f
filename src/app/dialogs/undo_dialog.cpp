/*
 * Lists the files an undo would touch and reports acceptance only after "Undo": Button_UndoClick
 * sets UndoPressed_ before calling done, and the overridden done turns any other close into
 * Rejected.
 */
#include "app/dialogs/undo_dialog.h"

#include "ui_tw_undodlg_form.h"

TTW_UndoDLG_form::TTW_UndoDLG_form(QWidget* Parent)
    : QDialog(Parent), ui(std::make_unique<Ui::TTW_UndoDLG_form>()) {
  ui->setupUi(this);
  ListBox1 = ui->ListBox1;
  Button_Undo = ui->Button_Undo;
  btn_Close = ui->btn_Close;
  // Kept above other windows, without the context help button.
  setWindowFlags((windowFlags() | Qt::WindowStaysOnTopHint) & ~Qt::WindowContextHelpButtonHint);
  connect(Button_Undo, &QPushButton::clicked, this, [this] { Button_UndoClick(); });
  connect(btn_Close, &QPushButton::clicked, this, [this] { btn_CloseClick(); });
}

TTW_UndoDLG_form::~TTW_UndoDLG_form() = default;

void TTW_UndoDLG_form::Button_UndoClick() {
  UndoPressed_ = true;
  done(QDialog::Accepted);
}

void TTW_UndoDLG_form::done(int Result) {
  // An Accepted that does not come from "Undo", such as accept() called elsewhere, still ends as
  // Rejected.
  QDialog::done(Result == QDialog::Accepted && UndoPressed_ ? QDialog::Accepted : QDialog::Rejected);
}
void TTW_UndoDLG_form::btn_CloseClick() { done(QDialog::Rejected); }

bool AskUndoImport(const QStringList& Targets, QWidget* Parent, const TW_DialogRunner& Runner) {
  TTW_UndoDLG_form dialog(Parent);
  dialog.ListBox1->clear();
  dialog.ListBox1->addItems(Targets);
  return TW_RunModal(dialog, Runner) == QDialog::Accepted;
}
