#include "thumbs/ui/file_job_progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QThread>
#include <QWindow>

#include <algorithm>

#include "thumbs/core/lumigrid_shell_processor.h"
#include "ui_file_job_progress.h"

namespace {
// How long the window may wait for the window system to show it before the job goes on.
constexpr qint64 kExposeWaitMs = 500;
}  // namespace

// Drops the user's input to every window while a job runs; Esc asks the job to stop.
class TFileJobProgress::TInputGate : public QObject {
 public:
  explicit TInputGate(TFileJobProgress& Owner) : owner_(Owner) {
    qApp->installEventFilter(this);
  }
  ~TInputGate() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    switch (Event->type()) {
      case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(Event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat() && owner_.OnAbort)
          owner_.OnAbort();
        return true;
      }
      case QEvent::Close: {
        Event->ignore();  // a dropped close event must not count as accepted
        if (QWidget* window = WindowOf(Watched); window && window != &owner_ && owner_.OnCloseRefused)
          owner_.OnCloseRefused(window);
        return true;
      }
      case QEvent::KeyRelease:
      case QEvent::ShortcutOverride:
      case QEvent::Shortcut:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::MouseMove:
      case QEvent::NonClientAreaMouseButtonPress:
      case QEvent::NonClientAreaMouseButtonRelease:
      case QEvent::NonClientAreaMouseButtonDblClick:
      case QEvent::NonClientAreaMouseMove:
      case QEvent::Wheel:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
      case QEvent::TouchCancel:
      case QEvent::TabletPress:
      case QEvent::TabletRelease:
      case QEvent::TabletMove:
      case QEvent::DragEnter:
      case QEvent::DragMove:
      case QEvent::Drop:
      case QEvent::InputMethod:
        return true;
      default:
        return false;
    }
  }

 private:
  // The top-level widget a close is meant for: the widget itself, or the window system's window
  // of one (a top-level widget's close goes to its window first).
  static QWidget* WindowOf(QObject* Watched) {
    if (auto* widget = qobject_cast<QWidget*>(Watched)) return widget->isWindow() ? widget : nullptr;
    if (auto* handle = qobject_cast<QWindow*>(Watched)) {
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->windowHandle() == handle) return top;
    }
    return nullptr;
  }

  TFileJobProgress& owner_;
};

TFileJobProgress::TFileJobProgress(QWidget* Main)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      ui_(std::make_unique<Ui::TFileJobProgress>()),
      main_(Main) {
  ui_->setupUi(this);
  Label_Caption = ui_->Label_Caption;
  Label1 = ui_->Label1;
  ProgressBar1 = ui_->ProgressBar1;
  Label_Caption->hide();
}

TFileJobProgress::~TFileJobProgress() = default;

void TFileJobProgress::Attach(TLumigridShellProcessor& Processor) {
  Processor.OnProgress = [this](TLumigridShellProcessor* Sender, int Percent) {
    Report(Sender ? Sender->JobCaption : QString(), Percent);
  };
  OnAbort = [&Processor] { Processor.Abort(); };
}

void TFileJobProgress::Report(const QString& Caption, int Percent) {
  if (!gate_) Begin();
  Label_Caption->setText(Caption);
  Label_Caption->setVisible(!Caption.isEmpty());
  // Frameless, so the title is not seen; it names the window for the window system (and for
  // the tests that look for it there).
  setWindowTitle(Caption.isEmpty() ? Label1->text() : Caption);
  ProgressBar1->setValue(std::clamp(Percent, 0, 100));
  KeepPainted();
  if (Percent >= 100) End();
}

void TFileJobProgress::Begin() {
  gate_ = std::make_unique<TInputGate>(*this);
  ProgressBar1->setValue(0);
  adjustSize();
  if (main_) move(main_->mapToGlobal(main_->rect().center()) - rect().center());
  show();
  raise();
  ShowNow();
}

void TFileJobProgress::ShowNow() {
  // A window just shown is drawn only once the window system has mapped and exposed it, one
  // round trip later; the job's work would otherwise start first and keep the window blank
  // (or unmapped) until its next report. Wait for that, briefly, with the gate dropping input.
  // A window system that did not show it once (a minimised main window, say) is not waited
  // for again: every folder of an import would lose that time.
  QWindow* window = windowHandle();
  QElapsedTimer waited;
  waited.start();
  while (window && !window->isExposed() && !exposeTimedOut_) {
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                    QEventLoop::X11ExcludeTimers);
    if (window->isExposed()) break;
    exposeTimedOut_ = waited.elapsed() >= kExposeWaitMs;
    QThread::msleep(2);
  }
  if (window && window->isExposed()) exposeTimedOut_ = false;
  repaint();
}

void TFileJobProgress::End() {
  hide();
  gate_.reset();
}

void TFileJobProgress::KeepPainted() {
  // Paints and posted work run; timers and sockets (a hand-over from a second instance) wait
  // for the job's end, and the gate drops every input but Esc.
  QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers |
                                  QEventLoop::X11ExcludeTimers);
}
