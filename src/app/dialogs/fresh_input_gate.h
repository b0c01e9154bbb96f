#pragma once
// A question that lets files move (the import's confirmation, the undo's) must be answered by
// the user who has seen it. Keys typed ahead while the window was busy, or a Return held down
// since before, are already queued when the dialog opens and would otherwise reach its default
// button at once. The gate lets the dialog take only input given after it was shown:
//
// - until the dialog has been exposed (and painted) and the input clock has answered, all
//   input to it is dropped;
// - then the window system's input clock is read once (platform/input_clock.h, through the
//   connection the application's windows are on); every key, shortcut or mouse button event
//   stamped before that moment plus a reaction time is dropped: a Return typed together with
//   the key that opened the dialog arrives a few milliseconds after it was shown, sooner than
//   anyone can have read it;
// - keys and mouse buttons held down at that moment stay ignored until they are released (the
//   repeats of a held key, a release and a press stamped in the same millisecond, are no
//   release), and auto-repeated keys are always ignored.
//
// Where the platform has no input clock to read (Wayland, the offscreen platform of the tests),
// or it does not answer, the program's own monotonic clock stands in, measured when the events
// are delivered: input delivered within the reaction time of the gate's opening is dropped (what
// was typed ahead is queued, so it is delivered at once), and so is every key release, repeat or
// second press of a key whose press the gate has not taken (a key held through the opening
// delivers only those; X's repeats are a release and a press stamped alike), and every button
// release whose press it has not taken.
// Main thread only; the gate watches the application's events while it exists.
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

// Reads the input clock and answers Reply once, at once or later on the main thread, never
// after Context is destroyed (tw::ReadApplicationInputMoment).
using TW_InputClock = std::function<void(QObject* Context, tw::InputMomentReply Reply)>;
// The program's own monotonic clock, in milliseconds.
using TW_DeliveryClock = std::function<qint64()>;

qint64 TW_MonotonicMs();

// Input stamped sooner than this after the dialog was shown is no answer to it (milliseconds;
// nobody reacts to what appears on screen that fast, let alone reads it).
inline constexpr std::uint32_t kTW_ReactionMs = 200;

class TW_FreshInputGate : public QObject {
 public:
  explicit TW_FreshInputGate(QDialog& Dialog, TW_InputClock Clock = &tw::ReadApplicationInputMoment,
                             TW_DeliveryClock Now = &TW_MonotonicMs);
  ~TW_FreshInputGate() override;

  // The dialog has been shown and the moment read: fresh input may pass.
  bool IsOpen() const { return State_ == State::Timed || State_ == State::Untimed; }
  // The moment of the show on the input clock; empty before it or where there is no clock.
  std::optional<std::uint32_t> ShownAt() const;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  // Reading: shown, the clock's reading asked for (once) and not yet answered.
  enum class State { WaitingForShow, Reading, Timed, Untimed };
  bool Targets(QObject* Watched) const;
  bool IsFresh(QEvent::Type Type, QInputEvent* Event);
  bool IsFreshUntimed(QEvent::Type Type, QInputEvent* Event);
  bool JudgeUntimed(QEvent::Type Type, QInputEvent* Event, std::uint32_t Id);
  bool IsHeldKey(QEvent::Type Type, std::uint32_t Code, std::uint64_t Time);
  void ReadShownMoment();
  void TakeShownMoment(const std::optional<tw::InputMoment>& Moment);

  QPointer<QDialog> Dialog_;
  TW_InputClock Clock_;
  TW_DeliveryClock Now_;
  State State_ = State::WaitingForShow;
  std::uint32_t ShownAt_ = 0;
  // Keys held down at the moment of the show, by native scan code: the time of their last
  // release, or none while down. X repeats a held key as a release and a press stamped alike.
  QHash<std::uint32_t, std::optional<std::uint64_t>> HeldKeys_;
  Qt::MouseButtons HeldButtons_;
  // Without a clock: when the gate opened on the monotonic clock; the keys whose press it has
  // seen and not yet their release, with whether it let that press through; the buttons whose
  // press it let through and not yet their release.
  qint64 OpenedAt_ = 0;
  QHash<std::uint32_t, bool> PressedKeys_;
  // The stamps of releases whose press the gate did not let through, by key.
  QHash<std::uint32_t, std::uint64_t> UntakenReleases_;
  Qt::MouseButtons TakenButtons_;
  // The last key or button event judged without a clock: an event a widget leaves unhandled
  // goes on to its parents, and each hand-on must be judged as the first was.
  struct Judged {
    const QEvent* Event = nullptr;
    QEvent::Type Type = QEvent::None;
    std::uint32_t Id = 0;
    std::uint64_t Stamp = 0;
    bool Fresh = false;
  } LastJudged_;
};

// Dialog.exec() behind a gate: only input given after the dialog was shown answers it.
int TW_ExecWithFreshInput(QDialog& Dialog, TW_InputClock Clock = &tw::ReadApplicationInputMoment);
