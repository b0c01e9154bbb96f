#pragma once
// A TW_UserPrompter for tests: records every message and question and answers from a queue
// (an empty queue answers Cancel, which a test then sees as an unexpected question). Questions
// asked with OK and Cancel are also listed in okCancelQuestions.
#include <QList>
#include <QStringList>

#include "app/helpers/user_prompter.h"

class ScriptedPrompter final : public TW_UserPrompter {
 public:
  QStringList messages;
  QStringList questions;
  QStringList okCancelQuestions;
  QList<Answer> answers;

  void Message(Kind, const QString& Text) override { messages.append(Text); }
  Answer Question(const QString& Text, bool) override {
    questions.append(Text);
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
  }
  Answer OkCancelQuestion(const QString& Text) override {
    okCancelQuestions.append(Text);
    return Question(Text, false);
  }
};
