#pragma once
// Deferred announcement of typed texts. Typing in the subject, description, author and separator
// edits must not rebuild the import preview and refresh the grid on every keystroke: an edit
// handler stores its text with notifications off and calls Schedule; a timer that runs from
// creation to destruction then calls OnFire once at its next tick, however many edits came in
// between, and gives the focus back to the edited window.
//
// The timer is never restarted, so the work comes 0 to 3.5 seconds after the first edit, and at
// most once per interval whatever the typing rate. The focus goes back only while the
// application is the active one: a tick after the user switched to another program never pulls
// our window over their work.
//
// Widget-free: the edited window is held as a QObject and FocusControl, set by the program from
// the widget side, applies the focus rule. Main thread only.
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class TTW_Observer_Scheduler {
 public:
  static constexpr int kDefaultInterval = 3500;  // milliseconds

  // The timer starts at once.
  explicit TTW_Observer_Scheduler(int IntervalMs = kDefaultInterval);
  ~TTW_Observer_Scheduler();
  TTW_Observer_Scheduler(const TTW_Observer_Scheduler&) = delete;
  TTW_Observer_Scheduler& operator=(const TTW_Observer_Scheduler&) = delete;

  QTimer Timer;
  QPointer<QObject> Control;  // the window or frame that was edited (not owned)
  bool Pending = false;       // OnFire is due at the next tick
  std::function<void(TTW_Observer_Scheduler* Sender)> OnFire;
  // Gives the focus back to the edited window or frame: a window that is shown gets it, a frame
  // that is shown and sits directly in a window gives it to that window, anything else gets none
  // (app/widgets/edited_window_focus.h). Called only while the application is active.
  std::function<void(QObject* Control)> FocusControl;

  // Pending := true, Control := the edited window or frame. The timer keeps running as it is.
  void Schedule(QObject* Edited);
  // The timer's tick handler; calls Tick.
  void TimerFired();
  // When pending: not pending any more; then, with OnFire set, fire it and give the focus back
  // to the window that was remembered before it ran, which stays in Control. A Schedule made
  // inside OnFire fires at the following tick.
  void Tick();
};
