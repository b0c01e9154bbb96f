#pragma once
// While a long file job runs (an import, an undo, a shell copy, printing) the main window is
// kept painted but takes no input except Esc, and everything that would change the grid or the
// settings under the job waits for its end: a close, a hand-over from a second instance, a drop,
// a browse, a scheduler tick. A job holds a Scope for its whole run, and a job that asks first
// (the import's confirmation, the undo's question) from before its question, so that what runs
// is what was confirmed; work that arrives meanwhile is handed to Defer and runs, in arrival
// order, when the outermost Scope ends. The question's own dialog is a window of its own and
// keeps its input.
//
// That held work runs inside the Scope's destructor, where an exception would end the program
// with the job's results unreported. So each held call's exception is caught there and shown as
// the program shows any error that escapes an event handler (an error message with the
// exception's text, through the prompter given), and the calls after it still run.
//
// While a Scope is held, an application-wide event filter drops keyboard and mouse input, drops
// and wheel turns aimed at the guarded window (Esc keys pass, so the running job can be aborted)
// and turns a close request into OnCloseRequested (the window aborts the job and defers the
// close). Main thread only.
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/helpers/user_prompter.h"

class TW_FileJobGuard : public QObject {
 public:
  // Errors: where a held call's exception is reported. Window: the window whose input is held
  // back during a job (null: none).
  explicit TW_FileJobGuard(TW_UserPrompter& Errors, QWidget* Window = nullptr);
  ~TW_FileJobGuard() override;

  class Scope {
   public:
    explicit Scope(TW_FileJobGuard& Guard);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    TW_FileJobGuard& Guard_;
  };

  bool Running() const { return Depth_ > 0; }
  // Runs Call at once when no job runs, else when the running job ends.
  void Defer(std::function<void()> Call);
  int DeferredCount() const { return int(Deferred_.size()); }

  // A close of the window was asked for during a job; it was refused.
  std::function<void()> OnCloseRequested;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void Begin();
  void End() noexcept;
  void RunHeld(const std::function<void()>& Call) noexcept;
  bool Targets(QObject* Watched) const;

  TW_UserPrompter& Errors_;
  QPointer<QWidget> Window_;
  int Depth_ = 0;
  std::vector<std::function<void()>> Deferred_;
};
