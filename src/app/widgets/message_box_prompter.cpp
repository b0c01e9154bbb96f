/*
 * Implements the prompter's three calls with modal message boxes: each goes through Show, which
 * titles the box with the application's name, and the pressed standard button is mapped back to an
 * Answer.
 */
#include "app/widgets/message_box_prompter.h"

#include <QApplication>
#include <QMessageBox>

#include "thumbs/ui/message_box_text.h"

namespace {

QMessageBox::StandardButton Show(QWidget* Parent, QMessageBox::Icon Icon, const QString& Text,
                                 QMessageBox::StandardButtons Buttons) {
  return TW_ShowMessageBox(Parent, Icon, QApplication::applicationName(), Text, Buttons);
}

}  // namespace

// Every kind gets a single Ok button; only the icon differs, and Error is shown with the Critical
// icon.
void MessageBoxPrompter::Message(Kind kind, const QString& Text) {
  switch (kind) {
    case Kind::Information: Show(parent_, QMessageBox::Information, Text, QMessageBox::Ok); break;
    case Kind::Warning: Show(parent_, QMessageBox::Warning, Text, QMessageBox::Ok); break;
    case Kind::Error: Show(parent_, QMessageBox::Critical, Text, QMessageBox::Ok); break;
  }
}

TW_UserPrompter::Answer MessageBoxPrompter::Question(const QString& Text, bool WithCancel) {
  auto buttons = QMessageBox::Yes | QMessageBox::No;
  if (WithCancel) buttons |= QMessageBox::Cancel;
  // Any button other than Yes or No, Cancel included, counts as Cancel.
  switch (Show(parent_, QMessageBox::Question, Text, buttons)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

TW_UserPrompter::Answer MessageBoxPrompter::OkCancelQuestion(const QString& Text) {
  const auto answer = Show(parent_, QMessageBox::Question, Text, QMessageBox::Ok | QMessageBox::Cancel);
  // Anything but Ok, such as Cancel, answers Cancel.
  return answer == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}
