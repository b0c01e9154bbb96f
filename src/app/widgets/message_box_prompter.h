#pragma once
// The program's TW_UserPrompter: modal message boxes with the application's title.
#include "app/helpers/user_prompter.h"

class QWidget;

class MessageBoxPrompter final : public TW_UserPrompter {
 public:
  // Parent: the window the boxes are centred on (may be null).
  explicit MessageBoxPrompter(QWidget* Parent = nullptr) : parent_(Parent) {}
  void SetParent(QWidget* Parent) { parent_ = Parent; }

  void Message(Kind kind, const QString& Text) override;
  Answer Question(const QString& Text, bool WithCancel) override;
  Answer OkCancelQuestion(const QString& Text) override;

 private:
  QWidget* parent_;
};
