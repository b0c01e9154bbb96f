#pragma once
// The thumbnail commands that act on the picture files behind the thumbnails: convert copies,
// turn the marked pictures, send the selected ones to the trash, copy them into a folder, open
// them in their associated program, and clean the thumbnail cache. Each asks its question,
// runs the grid's shell processor over its item set (list type 1 selected, 3 rotation-marked,
// pick 2), restarts the thumbnail loading when files changed, and shows one message when
// anything went wrong: a file the job could not handle, or a picture that disappeared after the
// thumbnails were listed. Nothing here is ever deleted outright: the trash refusing a file
// leaves the file where it is.
//
// Widget-free: the window hands in its UI services and three hooks (the file-job guard, the
// grid's StartLoading and the pause between opened pictures). Main thread only.
#include <QString>

#include <functional>

#include "app/helpers/tw_ui_services.h"
#include "platform/file_job_report.h"
#include "thumbs/core/lumigrid_shell_processor.h"

class TW_ThumbFileCommands {
 public:
  // Shell is the grid's shell processor; its Browser gives the selection.
  TW_ThumbFileCommands(TLumigridShellProcessor& Shell, TW_UiServices& Ui);

  // Runs a job that changes files; the window runs it under its file-job guard. Unset: the job
  // runs as it is.
  std::function<void(const std::function<void()>& Job)> RunFileJob;
  // The grid's StartLoading: lists the browsed folders again after files changed.
  std::function<void()> StartLoading;
  // Runs Then after a pause of Milliseconds (between two pictures opened one after another).
  // The window hands in a timer, so that nothing waits inside a nested event loop. Unset: Then
  // runs at once.
  std::function<void(int Milliseconds, std::function<void()> Then)> After;

  // A converted copy of each selected picture beside it (".jpg", ".bmp", ".png", ".tiff"),
  // then the loading restarts.
  void DuplicateAndConvert(const QString& Ext);
  // Turns the pictures of the rotation-marked thumbnails by their marks, then the loading
  // restarts.
  void RotateMarkedNow();
  // Asks, then sends the selected pictures to the trash and restarts the loading. False when
  // the answer was not Yes (nothing happened).
  bool RecycleSelected();
  // Lets the user choose a folder (Choice with the title "Choose Destination Folder"), copies
  // the selected pictures into it under free names (never over a file) and opens the folder in
  // the file manager. The thumbnails are not reloaded. Returns the chosen folder, empty when
  // cancelled.
  QString CopySelectedToFolder(TW_FolderChoice Choice);
  // Opens each selected picture in its associated program, in selection order, pausing after
  // each when there is more than one (TW_OpenPauses; the names are taken at the start).
  // Camera pictures and files that are gone are left out and named in one message.
  void OpenSelected();
  // Asks, then Clean (the grid's cache cleaning of records whose files are gone) and the
  // loading restarts. False when the answer was not Yes.
  bool CleanDatabase(const std::function<void()>& Clean);

  // What the last file job did (tests and the window read it).
  const tw::FileJobReport& LastReport() const { return LastReport_; }

  // The question texts.
  static QString RecycleQuestion(int Count);
  static QString CleanDatabaseQuestion();

 private:
  void RunJob(const std::function<tw::FileJobReport()>& Job, const QString& FailedHeadline);
  void Restart();
  void OpenInTurn(const QStringList& Files, const QList<int>& Pauses, int Index);

  TLumigridShellProcessor& Shell_;
  TW_UiServices& Ui_;
  tw::FileJobReport LastReport_;
};

// The one message a thumbnail file job shows, empty when everything went as asked. Failed
// files come first, under FailedHeadline ("%1" is their count) or, when that is empty, under
// the report's own count line; then the pictures that were no longer there when the job came
// to them. Device pictures and files a job deliberately left alone are not mentioned.
QString TW_ThumbJobMessage(const tw::FileJobReport& Report, const QString& FailedHeadline = {});
