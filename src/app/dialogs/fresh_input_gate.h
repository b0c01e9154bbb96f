#pragma once
// A question that lets files move (the import's confirmation, the undo's) must be answered by
// the user who has seen it. Keys typed ahead while the window was busy, or a Return held down
// since before, are already queued when the dialog opens and would otherwise reach its default
// button at once. The gate lets the dialog take only input given after it was shown:
//
// - until the dialog has been exposed (and painted), all input to it is dropped;
// - then the window system's input clock is read once (platform/input_clock.h); every key,
//   shortcut or mouse button event stamped before that moment plus a reaction time is dropped:
//   a Return typed together with the key that opened the dialog arrives a few milliseconds
//   after it was shown, sooner than anyone can have read it;
// - keys and mouse buttons held down at that moment stay ignored until they are released (the
//   repeats of a held key, a release and a press stamped in the same millisecond, are no
//   release), and auto-repeated keys are always ignored.
//
// Where the platform's input clock cannot be read (the offscreen platform of the tests), nothing
// tells what was held or when it was pressed: only the dialog's own show and the auto-repeat
// flag are heeded. Main thread only; the gate watches the application's events while it exists.
#include <QEvent>
#include <QHash>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

#include "platform/input_clock.h"

class QDialog;
class QInputEvent;

using TW_InputClock = std::function<std::optional<tw::InputMoment>()>;

// Input stamped sooner than this after the dialog was shown is no answer to it (milliseconds;
// nobody reacts to what appears on screen that fast, let alone reads it).
inline constexpr std::uint32_t kTW_ReactionMs = 200;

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
  bool IsHeldKey(QEvent::Type Type, std::uint32_t Code, std::uint64_t Time);
  void TakeShownMoment();

  QPointer<QDialog> Dialog_;
  TW_InputClock Clock_;
  State State_ = State::WaitingForShow;
  bool MomentQueued_ = false;
  std::uint32_t ShownAt_ = 0;
  // Keys held down at the moment of the show, by native scan code: the time of their last
  // release, or none while down. X repeats a held key as a release and a press stamped alike.
  QHash<std::uint32_t, std::optional<std::uint64_t>> HeldKeys_;
  Qt::MouseButtons HeldButtons_;
};

// Dialog.exec() behind a gate: only input given after the dialog was shown answers it.
int TW_ExecWithFreshInput(QDialog& Dialog, TW_InputClock Clock = &tw::ReadApplicationInputMoment);
