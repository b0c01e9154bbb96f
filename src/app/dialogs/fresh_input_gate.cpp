#include "app/dialogs/fresh_input_gate.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWindow>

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

}  // namespace

TW_FreshInputGate::TW_FreshInputGate(QDialog& Dialog, TW_InputClock Clock)
    : Dialog_(&Dialog), Clock_(std::move(Clock)) {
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

void TW_FreshInputGate::TakeShownMoment() {
  if (State_ != State::WaitingForShow) return;
  const std::optional<tw::InputMoment> moment = Clock_ ? Clock_() : std::nullopt;
  if (!moment) {
    State_ = State::Untimed;
    return;
  }
  State_ = State::Timed;
  ShownAt_ = moment->Time;
  HeldKeys_.clear();
  for (const std::uint32_t code : moment->KeysDown) HeldKeys_.insert(code, std::nullopt);
  HeldButtons_ = moment->ButtonsDown;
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
  if (State_ == State::WaitingForShow) return false;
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
  return State_ != State::Timed ||
         tw::InputTimeAtOrAfter(Event->timestamp(), std::uint64_t(ShownAt_) + kTW_ReactionMs);
}

bool TW_FreshInputGate::eventFilter(QObject* Watched, QEvent* Event) {
  const QEvent::Type type = Event->type();
  if (type == QEvent::Expose && State_ == State::WaitingForShow && !MomentQueued_ && Dialog_ &&
      Watched == Dialog_->windowHandle() && Dialog_->windowHandle()->isExposed()) {
    // Read the clock once the exposure has been handled, that is after the dialog's first
    // paint: input handled in between is still dropped, as the gate is not open yet.
    MomentQueued_ = true;
    QMetaObject::invokeMethod(this, [this] { TakeShownMoment(); }, Qt::QueuedConnection);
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
