// The program's prompter with real message boxes, offscreen: a question asked with OK and Cancel
// shows exactly those two buttons and reports the one pressed.
#include "app/widgets/message_box_prompter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

namespace {

using Answer = TW_UserPrompter::Answer;

TEST(MessageBoxPrompter, AnOkCancelQuestionShowsOkAndCancel) {
  MessageBoxPrompter prompter;
  const std::pair<QMessageBox::StandardButton, Answer> presses[] = {
      {QMessageBox::Ok, Answer::Ok}, {QMessageBox::Cancel, Answer::Cancel}};
  for (auto [press, expected] : presses) {
    QMessageBox::StandardButtons shown = QMessageBox::NoButton;
    QString text;
    QTimer::singleShot(0, [&, press = press] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr);
      shown = box->standardButtons();
      text = box->text();
      if (QAbstractButton* button = box->button(press))
        button->click();
      else
        box->done(QMessageBox::Cancel);  // ends the box; the buttons' check fails
    });
    EXPECT_EQ(prompter.OkCancelQuestion(QStringLiteral("Reset?")), expected);
    EXPECT_EQ(shown, QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(text, "Reset?");
  }
}

}  // namespace
