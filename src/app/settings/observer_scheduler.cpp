/*
 * Batches edit notifications on a repeating timer: Schedule only marks work as pending and
 * remembers the control, and each timer tick runs at most one OnFire. After the handler, the focus
 * goes back to the remembered control.
 */
#include "app/settings/observer_scheduler.h"

#include <QGuiApplication>

TTW_Observer_Scheduler::TTW_Observer_Scheduler(int IntervalMs) {
  Timer.setInterval(IntervalMs);
  QObject::connect(&Timer, &QTimer::timeout, &Timer, [this] { TimerFired(); });
  Timer.start();
}

TTW_Observer_Scheduler::~TTW_Observer_Scheduler() = default;

void TTW_Observer_Scheduler::Schedule(QObject* Edited) {
  Pending = true;
  Control = Edited;
}

void TTW_Observer_Scheduler::TimerFired() { Tick(); }

void TTW_Observer_Scheduler::Tick() {
  if (!Pending) return;
  // Cleared before the handler runs, so a Schedule made inside OnFire sets Pending again and fires
  // at the next tick.
  Pending = false;
  if (!OnFire) return;
  const QPointer<QObject> edited = Control;
  // A copy: the handler may assign a new handler while it runs.
  const auto handler = OnFire;
  handler(this);
  if (edited && FocusControl && QGuiApplication::applicationState() == Qt::ApplicationActive)
    FocusControl(edited);
  Control = edited;
}
