/*
 * Keeps the one reply given at construction and returns it from Question; each chooser returns an
 * empty string and every other request does nothing, so a benchmark never waits on anyone.
 */
#pragma once
// UI services for benchmarks: no box, no chooser, every question answered the same way.
#include "app/helpers/tw_ui_services.h"

class SilentUiServices final : public TW_UiServices {
 public:
  explicit SilentUiServices(Answer Reply = Answer::Cancel) : reply_(Reply) {}
  void Message(Kind, const QString&) override {}
  Answer Question(const QString&, bool) override { return reply_; }
  Answer OkCancelQuestion(const QString&) override {
    // Only two outcomes: Yes or Ok become Ok, and any other reply, such as the default Cancel or
    // No, becomes Cancel.
    return reply_ == Answer::Yes || reply_ == Answer::Ok ? Answer::Ok : Answer::Cancel;
  }
  QString ChooseFolder(const TW_FolderChoice&) override { return {}; }
  QString ChooseOpenFile(const QString&, const QString&, const QString&) override { return {}; }
  QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return {}; }
  void Explore(const QString&) override {}
  void OpenFile(const QString&) override {}
  void Open(const QString&) override {}
  void SetClipboardText(const QString&) override {}

 private:
  Answer reply_;
};
