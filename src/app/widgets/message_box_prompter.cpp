#include "app/widgets/message_box_prompter.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxPrompter::Message(Kind kind, const QString& Text) {
  const QString title = QApplication::applicationName();
  switch (kind) {
    case Kind::Information: QMessageBox::information(parent_, title, Text); break;
    case Kind::Warning: QMessageBox::warning(parent_, title, Text); break;
    case Kind::Error: QMessageBox::critical(parent_, title, Text); break;
  }
}

TW_UserPrompter::Answer MessageBoxPrompter::Question(const QString& Text, bool WithCancel) {
  auto buttons = QMessageBox::Yes | QMessageBox::No;
  if (WithCancel) buttons |= QMessageBox::Cancel;
  switch (QMessageBox::question(parent_, QApplication::applicationName(), Text, buttons)) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    default: return Answer::Cancel;
  }
}

TW_UserPrompter::Answer MessageBoxPrompter::OkCancelQuestion(const QString& Text) {
  const auto answer = QMessageBox::question(parent_, QApplication::applicationName(), Text,
                                            QMessageBox::Ok | QMessageBox::Cancel);
  return answer == QMessageBox::Ok ? Answer::Ok : Answer::Cancel;
}
