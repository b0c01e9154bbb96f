#include "app/dialogs/fresh_input_gate.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

#include <chrono>

namespace {

bool IsKey(QEvent::Type Type) {
  return Type == QEvent::KeyPress || Type == QEvent::KeyRelease ||
         Type == QEvent::ShortcutOverride;
}

bool IsMouseButton(QEvent::Type Type) {
  return Type == QEvent::MouseButtonPress || Type == QEvent::MouseButtonRelease ||
         Type == QEvent::MouseButtonDblClick;
}

bool IsOtherInput(QEvent::Type Type) {
  return Type == QEvent::Wheel || Type == QEvent::TabletPress || Type == QEvent::TabletRelease ||
         Type == QEvent::TouchBegin || Type == QEvent::TouchUpdate || Type == QEvent::TouchEnd;
}

// A key as the gate follows it from press to release: its native scan code where the platform
// gives one, else its Qt key.
std::uint32_t KeyIdentity(const QKeyEvent& Key) {
  if (Key.nativeScanCode() != 0) return Key.nativeScanCode();
  return 0x80000000u | std::uint32_t(Key.key());
}

}  // namespace

qint64 TW_MonotonicMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

TW_FreshInputGate::TW_FreshInputGate(QDialog& Dialog, TW_InputClock Clock, TW_DeliveryClock Now)
    : Dialog_(&Dialog), Clock_(std::move(Clock)), Now_(Now ? std::move(Now) : &TW_MonotonicMs) {
  QCoreApplication::instance()->installEventFilter(this);
}

TW_FreshInputGate::~TW_FreshInputGate() {
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

std::optional<std::uint32_t> TW_FreshInputGate::ShownAt() const {
  if (State_ != State::Timed) return std::nullopt;
  return ShownAt_;
}

bool TW_FreshInputGate::Targets(QObject* Watched) const {
  auto* widget = qobject_cast<QWidget*>(Watched);
  return Dialog_ && widget && (widget == Dialog_ || Dialog_->isAncestorOf(widget));
}

void TW_FreshInputGate::ReadShownMoment() {
  if (!Clock_) return TakeShownMoment(std::nullopt);
  // The answer may come at once or from the event loop; until then the gate stays shut.
  Clock_(this, [this](std::optional<tw::InputMoment> Moment) { TakeShownMoment(Moment); });
}

void TW_FreshInputGate::TakeShownMoment(const std::optional<tw::InputMoment>& Moment) {
  if (State_ != State::Reading) return;
  if (!Moment) {
    State_ = State::Untimed;
    OpenedAt_ = Now_();
    return;
  }
  State_ = State::Timed;
  ShownAt_ = Moment->Time;
  HeldKeys_.clear();
  for (const std::uint32_t code : Moment->KeysDown) HeldKeys_.insert(code, std::nullopt);
  HeldButtons_ = Moment->ButtonsDown;
}

bool TW_FreshInputGate::IsHeldKey(QEvent::Type Type, std::uint32_t Code, std::uint64_t Time) {
  const auto held = HeldKeys_.find(Code);
  if (held == HeldKeys_.end()) return false;
  if (Type == QEvent::KeyRelease) {
    *held = Time;
    return true;
  }
  // A press (or its shortcut override) after a release stamped apart is a new press.
  if (held->has_value() && Time != **held) {
    if (Type == QEvent::KeyPress) HeldKeys_.erase(held);
    return false;
  }
  if (Type == QEvent::KeyPress) *held = std::nullopt;
  return true;
}

bool TW_FreshInputGate::IsFresh(QEvent::Type Type, QInputEvent* Event) {
  if (!IsOpen()) return false;
  if (State_ == State::Untimed) return IsFreshUntimed(Type, Event);
  // The keys and buttons held at the show are followed first, whenever their events are
  // stamped: a release soon after the show still ends the hold.
  if (IsKey(Type)) {
    const auto* key = static_cast<QKeyEvent*>(Event);
    if (key->nativeScanCode() != 0 && IsHeldKey(Type, key->nativeScanCode(), Event->timestamp()))
      return false;
    if (key->isAutoRepeat()) return false;
  } else if (IsMouseButton(Type)) {
    const Qt::MouseButton button = static_cast<QMouseEvent*>(Event)->button();
    if (HeldButtons_ & button) {
      if (Type == QEvent::MouseButtonRelease) HeldButtons_ &= ~Qt::MouseButtons(button);
      return false;
    }
  }
  // Stamped before the show, or too soon after it: not given in answer to the dialog.
  return tw::InputTimeAtOrAfter(Event->timestamp(), std::uint64_t(ShownAt_) + kTW_ReactionMs);
}

bool TW_FreshInputGate::IsFreshUntimed(QEvent::Type Type, QInputEvent* Event) {
  std::uint32_t id = 0;
  if (IsKey(Type))
    id = KeyIdentity(*static_cast<QKeyEvent*>(Event));
  else if (IsMouseButton(Type))
    id = std::uint32_t(static_cast<QMouseEvent*>(Event)->button());
  else
    return JudgeUntimed(Type, Event, 0);
  const Judged now{Event, Type, id, Event->timestamp()};
  if (now.Event == LastJudged_.Event && now.Type == LastJudged_.Type && now.Id == LastJudged_.Id &&
      now.Stamp == LastJudged_.Stamp)
    return LastJudged_.Fresh;
  LastJudged_ = now;
  LastJudged_.Fresh = JudgeUntimed(Type, Event, id);
  return LastJudged_.Fresh;
}

bool TW_FreshInputGate::JudgeUntimed(QEvent::Type Type, QInputEvent* Event, std::uint32_t Id) {
  // The stamps are on a clock that cannot be compared with the show: what counts is when the
  // event is handed to us. Input typed ahead was queued and is handed over at once.
  const bool tooSoon = Now_() - OpenedAt_ < qint64(kTW_ReactionMs);
  if (IsKey(Type)) {
    // Repeats of a held key are never an answer, nor do they end its hold.
    if (static_cast<QKeyEvent*>(Event)->isAutoRepeat()) return false;
    // A release counts only for a press let through: a key typed ahead or held through the
    // opening has had its press dropped or never delivered here.
    if (Type == QEvent::KeyRelease) {
      if (PressedKeys_.take(Id)) return true;
      UntakenReleases_.insert(Id, Event->timestamp());
      return false;
    }
    // A second press without a release between is a repeat the platform did not flag, and so
    // is a press stamped as the release of an untaken press before it (X repeats a held key as
    // a release and a press stamped alike; the stamps compare with each other, if not with
    // the show).
    if (PressedKeys_.contains(Id)) return false;
    const auto release = UntakenReleases_.constFind(Id);
    const bool repeat = release != UntakenReleases_.cend() && *release == Event->timestamp();
    // The shortcut override that goes before a press decides alike but records nothing.
    if (Type == QEvent::KeyPress) {
      UntakenReleases_.remove(Id);
      PressedKeys_.insert(Id, !tooSoon && !repeat);
    }
    return !tooSoon && !repeat;
  }
  if (IsMouseButton(Type)) {
    const auto button = Qt::MouseButton(Id);
    if (Type == QEvent::MouseButtonRelease) {
      const bool taken = TakenButtons_ & button;
      TakenButtons_ &= ~Qt::MouseButtons(button);
      return taken;
    }
    if (tooSoon) return false;
    TakenButtons_ |= button;
    return true;
  }
  return !tooSoon;
}

bool TW_FreshInputGate::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type == QEvent::Expose && State_ == State::WaitingForShow && Dialog_ &&
      Watched == Dialog_->windowHandle() && Dialog_->windowHandle()->isExposed()) {
    // Read the clock once the exposure has been handled, that is after the dialog's first
    // paint: input handled in between is still dropped, as the gate is not open yet.
    State_ = State::Reading;
    QMetaObject::invokeMethod(this, [this] { ReadShownMoment(); }, Qt::QueuedConnection);
    return false;
  }
  if (!IsKey(type) && !IsMouseButton(type) && !IsOtherInput(type)) return false;
  if (!Targets(Watched)) return false;
  if (IsFresh(type, static_cast<QInputEvent*>(Event))) return false;
  // A stale key must not fire a shortcut either: an accepted override keeps the key from the
  // shortcut map, and its key press is then dropped here.
  if (type == QEvent::ShortcutOverride) Event->accept();
  return true;
}

int TW_ExecWithFreshInput(QDialog& Dialog, TW_InputClock Clock) {
  TW_FreshInputGate gate(Dialog, std::move(Clock));
  return Dialog.exec();
}
