/*
 * Carries out the Esc abort in two steps. FormKeyDown checks for Esc and a running job, stops the
 * processors, sets the flag and hands the "aborted" message to AfterJob. eventFilter feeds it
 * every widget's key presses once WatchApplication has installed the object on the application.
 */
#include "app/widgets/escape_job_abort.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <utility>

#include "app/helpers/user_prompter.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/ui/lumigrid_print_processor.h"

TW_EscapeJobAbort::TW_EscapeJobAbort(Targets Targets_, std::function<bool()> JobRunning,
                                     std::function<void(std::function<void()>)> AfterJob,
                                     TW_UserPrompter& Prompter, QObject* Parent)
    : QObject(Parent),
      targets_(Targets_),
      jobRunning_(std::move(JobRunning)),
      afterJob_(std::move(AfterJob)),
      prompter_(Prompter) {}

bool TW_EscapeJobAbort::FormKeyDown(int Key) {
  // A JobRunning callback that is unset counts as no job running, so Esc then does nothing.
  if (Key != Qt::Key_Escape || !jobRunning_ || !jobRunning_()) return false;
  if (targets_.Print) targets_.Print->Abort();
  if (targets_.Shell) targets_.Shell->Abort();
  if (targets_.Aborted) *targets_.Aborted = true;
  // messagePending_ is cleared only when the message actually runs, so further presses before then
  // queue nothing more.
  if (!messagePending_) {
    messagePending_ = true;
    auto tell = [this] {
      messagePending_ = false;
      prompter_.Message(TW_UserPrompter::Kind::Information, QStringLiteral("aborted"));
    };
    if (afterJob_)
      afterJob_(tell);
    else
      tell();
  }
  return true;
}

void TW_EscapeJobAbort::WatchApplication() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool TW_EscapeJobAbort::eventFilter(QObject* Watched, QEvent* Event) {
  // A key a control ignores travels on to its parents and passes here again; acting twice is
  // harmless (the aborts and the flag stay set, the message is pending once).
  if (Event->type() == QEvent::KeyPress && Watched->isWidgetType()) {
    const auto* key = static_cast<QKeyEvent*>(Event);
    // Auto-repeat presses are skipped, so holding Esc down counts as one press.
    if (!key->isAutoRepeat()) FormKeyDown(key->key());
  }
  return false;
}
