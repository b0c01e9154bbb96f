#pragma once
// The progress window of the grid's file jobs (move, copy, shell copy, recycle, rotation,
// conversion): the job's caption, "Press Esc to Abort" and a bar. It is the shell processor's
// OnProgress display: the first report of a job shows it, on screen and painted before the
// report returns, each report moves the bar, and 100 hides it again.
//
// While a job runs the program's windows stay painted but take no user input except Esc:
// after each report the window lets pending paints (and other posted work) run, with timers
// and sockets left waiting, while an application-wide filter drops mouse, key, wheel, touch,
// drag and close events. Esc asks the job to stop (OnAbort, the processor's Abort once
// attached); the job then ends before its next file.
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class TLumigridShellProcessor;
namespace Ui {
class TFileJobProgress;
}

class TFileJobProgress : public QWidget {
 public:
  // Main: the window the progress window is centred on (may be null).
  explicit TFileJobProgress(QWidget* Main = nullptr);
  ~TFileJobProgress() override;

  // Makes this window Processor's progress display: its OnProgress reports here (with its
  // JobCaption) and Esc calls its Abort. The processor must outlive the attachment.
  void Attach(TLumigridShellProcessor& Processor);

  // One progress report of the running job.
  void Report(const QString& Caption, int Percent);

  // True while a job's reports are being shown (between the first report and 100).
  bool JobShowing() const { return gate_ != nullptr; }

  std::function<void()> OnAbort;
  // A window was asked to close while the job runs; the close was refused (the window may put
  // it off until the job has ended).
  std::function<void(QWidget* Window)> OnCloseRefused;

  QLabel* Label_Caption = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* ProgressBar1 = nullptr;

 private:
  class TInputGate;
  void Begin();
  void ShowNow();
  void End();
  void KeepPainted();

  std::unique_ptr<Ui::TFileJobProgress> ui_;
  std::unique_ptr<TInputGate> gate_;
  QWidget* main_ = nullptr;
  bool exposeTimedOut_ = false;  // the window system did not show the window in time
};
