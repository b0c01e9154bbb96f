#pragma once
// A question that lets files move (the import's confirmation, the undo's) must be answered by
// the user who has seen it. Keys typed ahead while the window was busy, or a Return held down
// since before, are already queued when the dialog opens and would otherwise reach its default
// button at once. The gate lets the dialog take only input given after it was shown:
//
// - until the dialog has been exposed (and painted), all input to it is dropped;
// - then the window system's input clock is read once (platform/input_clock.h); every key,
//   shortcut or mouse button event stamped at or before that moment is dropped;
// - keys and mouse buttons held down at that moment stay ignored until they are released, and
//   auto-repeated keys are always ignored.
//
// Where the platform's input clock cannot be read (the offscreen platform of the tests), only
// the last two rules hold. Main thread only; the gate watches the application's events while it
// exists.
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QSet>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/input_clock.h"

class QDialog;
class QInputEvent;

using TW_InputClock = std::function<std::optional<tw::InputMoment>()>;

class TW_FreshInputGate : public QObject {
 public:
  explicit TW_FreshInputGate(QDialog& Dialog,
                             TW_InputClock Clock = &tw::ReadApplicationInputMoment);
  ~TW_FreshInputGate() override;

  // The dialog has been shown and the moment read: fresh input may pass.
  bool IsOpen() const { return State_ != State::WaitingForShow; }
  // The moment of the show on the input clock; empty before it or where there is no clock.
  std::optional<std::uint32_t> ShownAt() const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  enum class State { WaitingForShow, Timed, Untimed };
  bool Targets(QObject* Watched) const;
  bool IsFresh(QEvent::Type Type, QInputEvent* Event);
  void TakeShownMoment();

  QPointer<QDialog> Dialog_;
  TW_InputClock Clock_;
  State State_ = State::WaitingForShow;
  bool MomentQueued_ = false;
  std::uint32_t ShownAt_ = 0;
  QSet<std::uint32_t> HeldKeys_;
  Qt::MouseButtons HeldButtons_;
};

// Dialog.exec() behind a gate: only input given after the dialog was shown answers it.
int TW_ExecWithFreshInput(QDialog& Dialog, TW_InputClock Clock = &tw::ReadApplicationInputMoment);
