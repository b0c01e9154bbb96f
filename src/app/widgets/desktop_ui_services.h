#pragma once
// The program's TW_UiServices: Qt's message boxes and (non-native, so the options hold on
// every desktop) file dialogs, the desktop's handlers, the system clipboard.
#include "app/helpers/tw_ui_services.h"
#include "app/widgets/message_box_prompter.h"

class DesktopUiServices final : public TW_UiServices {
 public:
  explicit DesktopUiServices(QWidget* Parent = nullptr) : boxes_(Parent), parent_(Parent) {}
  void SetParent(QWidget* Parent);

  void Message(Kind kind, const QString& Text) override { boxes_.Message(kind, Text); }
  Answer Question(const QString& Text, bool WithCancel) override {
    return boxes_.Question(Text, WithCancel);
  }
  Answer OkCancelQuestion(const QString& Text) override { return boxes_.OkCancelQuestion(Text); }
  QString ChooseFolder(const TW_FolderChoice& Choice) override;
  QString ChooseOpenFile(const QString& Title, const QString& Folder, const QString& Filter) override;
  QString ChooseSaveFile(const QString& Title, const QString& FileName, const QString& Filter) override;
  void Explore(const QString& Folder) override;
  void OpenFile(const QString& File) override;
  void Open(const QString& Target) override;
  void SetClipboardText(const QString& Text) override;

 private:
  MessageBoxPrompter boxes_;
  QWidget* parent_;
};
