#pragma once
// Esc on the main window (or any of its controls) while a print or file job runs: the grid's
// print processor, then its shell processor are asked to stop, the window's Aborted flag is
// set (the import run reads it), and the user is told "aborted". Any other key, or Esc with no
// job running, does nothing. The key is never consumed: the focused control still gets it.
//
// The message waits until the job has ended (AfterJob): while a job runs the windows take no
// input but Esc, so a message box shown then could not be answered. Several presses during one
// job give one message.
#include <QObject>

#include <functional>

class TLumigridPrintProcessor;
class TLumigridShellProcessor;
class TW_UserPrompter;

class TW_EscapeJobAbort : public QObject {
 public:
  struct Targets {
    TLumigridPrintProcessor* Print = nullptr;  // either may be null
    TLumigridShellProcessor* Shell = nullptr;
    bool* Aborted = nullptr;  // the window's flag
  };
  // JobRunning: true while a print or file job runs (its progress window shows). AfterJob: runs
  // a call once the running job has ended (at once when none runs).
  TW_EscapeJobAbort(Targets Targets_, std::function<bool()> JobRunning,
                    std::function<void(std::function<void()>)> AfterJob,
                    TW_UserPrompter& Prompter, QObject* Parent = nullptr);

  // The key handler; true when it aborted a job.
  bool FormKeyDown(int Key);

  // Watches every key of the application (as a form's key preview does) until destroyed.
  void WatchApplication();

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  Targets targets_;
  std::function<bool()> jobRunning_;
  std::function<void(std::function<void()>)> afterJob_;
  TW_UserPrompter& prompter_;
  bool messagePending_ = false;
};
