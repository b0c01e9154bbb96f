#include "app/mainwindow/file_job_guard.h"

#include <QApplication>
#include <QKeyEvent>

#include <exception>

#include "app/helpers/escaped_error.h"

TW_FileJobGuard::TW_FileJobGuard(TW_UserPrompter& Errors, QWidget* Window)
    : Errors_(Errors), Window_(Window) {}

TW_FileJobGuard::~TW_FileJobGuard() {
  if (Depth_ > 0 && qApp) qApp->removeEventFilter(this);
}

TW_FileJobGuard::Scope::Scope(TW_FileJobGuard& Guard) : Guard_(Guard) { Guard_.Begin(); }
TW_FileJobGuard::Scope::~Scope() { Guard_.End(); }

void TW_FileJobGuard::Begin() {
  if (Depth_++ == 0 && qApp) qApp->installEventFilter(this);
}

void TW_FileJobGuard::End() noexcept {
  if (Depth_ == 0) return;
  if (--Depth_ > 0) return;
  if (qApp) qApp->removeEventFilter(this);
  // A deferred call may start a new job, which then collects its own deferred work. Its Scope
  // has ended by the time its exception reaches RunHeld, so the depth is 0 again here.
  while (!Deferred_.empty() && Depth_ == 0) {
    auto call = std::move(Deferred_.front());
    Deferred_.erase(Deferred_.begin());
    RunHeld(call);
  }
}

void TW_FileJobGuard::RunHeld(const std::function<void()>& Call) noexcept {
  if (!Call) return;
  try {
    Call();
  } catch (...) {
    // Nothing may leave here (the caller is a destructor): when the message cannot be shown
    // either, the console says so.
    const std::exception_ptr error = std::current_exception();
    try {
      Errors_.Message(TW_UserPrompter::Kind::Error, TW_EscapedErrorText(error));
    } catch (...) {
      qWarning("Tarnwick: work held until the end of a file job failed, and its error could not be shown.");
    }
  }
}

void TW_FileJobGuard::Defer(std::function<void()> Call) {
  if (!Call) return;
  if (Depth_ == 0) {
    Call();
    return;
  }
  Deferred_.push_back(std::move(Call));
}

bool TW_FileJobGuard::Targets(QObject* Watched) const {
  if (!Window_) return false;
  auto* widget = qobject_cast<QWidget*>(Watched);
  if (!widget) return false;
  return widget == Window_ || Window_->isAncestorOf(widget);
}

bool TW_FileJobGuard::eventFilter(QObject* Watched, QEvent* Event) {
  if (Depth_ == 0) return false;
  switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
      if (!Targets(Watched)) return false;
      const auto* key = static_cast<QKeyEvent*>(Event);
      return key->key() != Qt::Key_Escape;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::ContextMenu:
    case QEvent::Shortcut:
      return Targets(Watched);
    case QEvent::Close:
      if (Watched != Window_) return false;
      Event->ignore();
      if (OnCloseRequested) OnCloseRequested();
      return true;
    default:
      return false;
  }
}
