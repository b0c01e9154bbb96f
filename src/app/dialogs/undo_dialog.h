#pragma once
// The question before an undo: the files the last import moved, by their new paths.
#include <QDialog>
#include <QStringList>

#include <memory>

#include "app/dialogs/dialog_runner.h"

class QListWidget;
class QPushButton;
namespace Ui {
class TTW_UndoDLG_form;
}

class TTW_UndoDLG_form : public QDialog {
 public:
  explicit TTW_UndoDLG_form(QWidget* Parent = nullptr);
  ~TTW_UndoDLG_form() override;

  void Button_UndoClick();  // "Undo": accepted
  void btn_CloseClick();    // "Cancel": rejected

  // Only "Undo" accepts: a dialog closed any other way has been cancelled.
  void done(int Result) override;

  QListWidget* ListBox1 = nullptr;
  QPushButton* Button_Undo = nullptr;
  QPushButton* btn_Close = nullptr;

 private:
  std::unique_ptr<Ui::TTW_UndoDLG_form> ui;
  bool UndoPressed_ = false;
};

// Shows a fresh dialog listing Targets in order and frees it again; true on "Undo".
bool AskUndoImport(const QStringList& Targets, QWidget* Parent = nullptr,
                   const TW_DialogRunner& Runner = {});
