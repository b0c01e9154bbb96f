/*
 * Hosts any widget as a side frame, either in a QDockWidget or in a SideFrameWindow built by
 * CreateWindowHost. ShowIn reparents the frame into the host, adds Name to the observer's open
 * forms and runs OnShow. CloseFrame runs OnClose, then either closes the own window, whose
 * closeEvent calls HideFrame, or calls HideFrame directly. HideFrame saves the window's bounds and
 * the settings, then takes the frame out of its host. Frame is a QPointer, so once the widget is
 * destroyed these methods do nothing.
 */
#include "app/frames/widget_side_frame.h"

#include <QCloseEvent>
#include <QDockWidget>
#include <QVBoxLayout>

#include <utility>

#include "app/settings/observer.h"
#include "app/widgets/window_bounds.h"

namespace {

// The frame's own window: stays on top, deletes itself once closed, and hides the frame when
// it still holds it (at exit the frame has been taken out before, and stays as it was).
class SideFrameWindow final : public QWidget {
 public:
  // Qt::Window makes this a top-level window even with a parent, and WA_DeleteOnClose deletes it
  // after each close.
  SideFrameWindow(TW_WidgetSideFrame& Owner, const QString& Title, QWidget* Parent)
      : QWidget(Parent, Qt::Window | Qt::WindowStaysOnTopHint), Owner(Owner) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(Title);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
  }

 protected:
  void closeEvent(QCloseEvent* Event) override {
    QWidget* frame = Owner.Widget();
    // HideFrame sets the frame's parent to null, so a frame already taken out is left untouched
    // here.
    if (frame && frame->parentWidget() == this) Owner.HideFrame();
    Event->accept();
  }

 private:
  // A reference, so the side frame object must outlive every window it creates.
  TW_WidgetSideFrame& Owner;
};

}  // namespace

// Size is read once, here; later resizes of the widget do not change what FrameSize reports or
// what a new window is resized to.
TW_WidgetSideFrame::TW_WidgetSideFrame(QWidget& Frame, TTW_Observer& Observer, const QString& Name,
                                       TTW_FormLayout& Layout, const QString& Title)
    : Frame(&Frame), Observer(Observer), Name(Name), Layout(Layout), Title(Title),
      Size(Frame.size()) {}

QWidget* TW_WidgetSideFrame::HostWindow() const {
  QWidget* host = Frame ? Frame->parentWidget() : nullptr;
  // A floating QDockWidget is also a window; it is excluded, so only a window host such as
  // SideFrameWindow counts.
  return host && host->isWindow() && !qobject_cast<QDockWidget*>(host) ? host : nullptr;
}

void TW_WidgetSideFrame::ShowIn(QWidget* Host) {
  if (!Host || !Frame) return;
  Shown = true;
  if (auto* panel = qobject_cast<QDockWidget*>(Host)) {
    panel->setWidget(Frame);
    panel->show();
  } else {
    // The window takes the frame's size; its place only when it was saved on a screen this one
    // can hold.
    Frame->setParent(Host);
    if (Host->layout()) Host->layout()->addWidget(Frame);
    Host->resize(Size);
    TW_RestoreWindowPlace(*Host, Layout, Size, TW_WindowScreenSize(*Host));
    Host->show();
  }
  Frame->show();
  Observer.AddOpenForm(Name);
  if (OnShow) OnShow();
}

void TW_WidgetSideFrame::CloseFrame() {
  if (OnClose) OnClose();
  if (QWidget* window = HostWindow())
    window->close();
  else
    HideFrame();
}

void TW_WidgetSideFrame::HideFrame() {
  if (!Shown || !Frame) return;
  // This must run while the frame is still in its window: after setParent(nullptr) below,
  // HostWindow returns null and the bounds would not be saved.
  SaveWindowLayout();
  if (BeforeHide) BeforeHide();
  // BeforeHide runs first, so the controls it writes back are in the settings this call saves.
  Observer.SaveToRegistry();
  Observer.RemoveOpenForm(Name);
  if (auto* panel = qobject_cast<QDockWidget*>(Frame->parentWidget())) {
    panel->hide();
    panel->setWidget(nullptr);
  }
  Frame->hide();
  // Without a parent the frame is not deleted along with its host, for example a SideFrameWindow
  // that deletes itself on close.
  Frame->setParent(nullptr);
  if (OnHide) OnHide();
  Shown = false;
}

// OnHide and BeforeHide are kept, and the frame is not hidden.
void TW_WidgetSideFrame::Detach() {
  SaveWindowLayout();
  OnShow = nullptr;
  OnClose = nullptr;
}

void TW_WidgetSideFrame::SaveWindowLayout() {
  if (QWidget* window = HostWindow())
    TW_SaveWindowBounds(*window, Layout, TW_WindowScreenSize(*window));
}

QWidget* TW_WidgetSideFrame::CreateWindowHost(QWidget* Parent) {
  return new SideFrameWindow(*this, Title, Parent);
}

void TW_WidgetSideFrame::SetEvents(std::function<void()> Show, std::function<void()> Hide,
                                   std::function<void()> Close) {
  OnShow = std::move(Show);
  OnHide = std::move(Hide);
  OnClose = std::move(Close);
}
