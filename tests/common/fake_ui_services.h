#pragma once
// A TW_UiServices for tests: records every call and answers from queues set by the test
// (an empty queue answers Cancel or an empty path, as a user who cancels would).
#include <QList>
#include <QStringList>

#include "app/helpers/tw_ui_services.h"

class FakeUiServices final : public TW_UiServices {
 public:
  // How a file chooser was set up: Path is the open chooser's folder or the save chooser's
  // proposed file.
  struct FileChoice {
    QString Title;
    QString Path;
    QString Filter;
    bool Save = false;
  };

  QStringList messages;
  QStringList questions;
  QStringList okCancelQuestions;  // the questions asked with OK and Cancel (also in questions)
  QList<Answer> answers;
  QList<TW_FolderChoice> folderChoices;  // how each folder chooser was set up
  QList<FileChoice> fileChoices;         // how each file chooser was set up
  QStringList chosenPaths;               // answers of the folder and file choosers, in order
  QStringList explored, openedFiles, opened;
  QString clipboard;

  void Message(Kind, const QString& Text) override { messages << Text; }
  Answer Question(const QString& Text, bool) override {
    questions << Text;
    return answers.isEmpty() ? Answer::Cancel : answers.takeFirst();
  }
  Answer OkCancelQuestion(const QString& Text) override {
    okCancelQuestions << Text;
    return Question(Text, false);
  }
  QString ChooseFolder(const TW_FolderChoice& Choice) override {
    folderChoices << Choice;
    return nextPath();
  }
  QString ChooseOpenFile(const QString& Title, const QString& Folder, const QString& Filter) override {
    fileChoices << FileChoice{Title, Folder, Filter, false};
    return nextPath();
  }
  QString ChooseSaveFile(const QString& Title, const QString& FileName, const QString& Filter) override {
    fileChoices << FileChoice{Title, FileName, Filter, true};
    return nextPath();
  }
  void Explore(const QString& Folder) override { explored << Folder; }
  void OpenFile(const QString& File) override { openedFiles << File; }
  void Open(const QString& Target) override { opened << Target; }
  void SetClipboardText(const QString& Text) override { clipboard = Text; }

 private:
  QString nextPath() { return chosenPaths.isEmpty() ? QString() : chosenPaths.takeFirst(); }
};
