#pragma once
// How the application tells the user something and asks questions. Code that needs it takes a
// reference to a TW_UserPrompter; the program hands out one that shows message boxes
// (MessageBoxPrompter), tests a scripted one that records the texts and gives set answers.
#include <QString>

class TW_UserPrompter {
 public:
  enum class Kind { Information, Warning, Error };
  enum class Answer { Yes, No, Cancel, Ok };

  virtual ~TW_UserPrompter() = default;
  // Shows Text and returns once the user has seen it.
  virtual void Message(Kind kind, const QString& Text) = 0;
  // Asks a yes/no question (with Cancel as a third answer when WithCancel).
  virtual Answer Question(const QString& Text, bool WithCancel) = 0;
  // Asks for a confirmation with the buttons OK and Cancel: Ok or Cancel.
  virtual Answer OkCancelQuestion(const QString& Text) = 0;
};
