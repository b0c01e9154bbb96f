#pragma once
// The frame every file job of the shell processor runs in: the abort flag cleared at the
// start and set again at the end (also when an error escapes), the grid's update lock where
// asked for, and a loop that tests the abort flag before every entry and reports progress
// after it. Entries not reached because of an abort are recorded as skipped, so the job's
// report still names every file it was given.
//
// The frame also names the job: the processor's JobCaption holds the caption given here for as
// long as the frame lives, so the progress display can show it.
//
// One job at a time per processor: the progress handler keeps the window responsive, so a
// command could arrive while a job runs. A frame opened during another job of the same
// processor is refused (Refused(), and Run does nothing); it touches neither the abort flag
// nor the grid.
#include <QString>
#include <QStringList>

#include <functional>

#include "platform/file_job_report.h"
#include "thumbs/core/lumigrid_shell_processor.h"

class TShellJobFrame {
 public:
  TShellJobFrame(TLumigridShellProcessor& Processor, bool LockGrid, const QString& Caption = {});
  ~TShellJobFrame();
  TShellJobFrame(const TShellJobFrame&) = delete;
  TShellJobFrame& operator=(const TShellJobFrame&) = delete;

  // True when another job of the processor was running; Report then got one failed entry.
  bool Refused(tw::FileJobReport& Report) const;

  // Calls Process(i, entry) for every entry in order, OnProgress after each (an entry that
  // failed advances the progress as well). Process returns false to end the job early (a
  // conversion stops at its first error); the entries after it are then left alone.
  void Run(const QStringList& Entries, tw::FileJobReport& Report,
           const std::function<bool(int Index, const QString& Entry)>& Process);

  // For a job whose entries are done only some time after Process returns (copies made on
  // other threads and synced together): Run then reports no progress itself, and the job
  // calls Finished as its entries become final, so that each report stands for a file that
  // is really in place, at the moment it is. Call before Run.
  void ReportWhenFinished() { deferred_ = true; }
  // The first Count entries are final: the progress of each one not reported yet, in order.
  void Finished(int Count);

  const TLumigridShellProcessor& Processor() const { return processor_; }

 private:
  void Progress(int Percent);

  TLumigridShellProcessor& processor_;
  bool refused_ = false;
  bool locked_ = false;
  bool deferred_ = false;
  int count_ = 0;     // entries of the running job
  int reported_ = 0;  // entries whose progress was reported
};

// "***WIA***" + the item's all-items position: how a device picture enters a file list.
bool IsDeviceEntry(const QString& Entry);
// The all-items position of a device entry; -1 when the number cannot be read.
qsizetype DeviceEntryIndex(const QString& Entry);

// The visible item whose full name is exactly Name (never another file that only differs in
// letter case); null when there is none.
TThumbEx* ExactVisibleItem(const TLumigridShellProcessor& Processor, const QString& Name);
