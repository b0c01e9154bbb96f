#pragma once
// A frame that can be hosted by the side panels, behaving as the real frames do: shown into a
// host with its events, hidden by its close button or its window's close (settings saved,
// taken out of its host), detached at exit without firing anything.
#include <QCloseEvent>
#include <QDockWidget>
#include <QPointer>
#include <QWidget>

#include <utility>

#include "app/frames/side_panel_frame.h"
#include "app/settings/observer.h"

class FakeSideFrame;

// The frame's own window: deletes itself when closed and hides the frame when it still holds it.
class FakeFrameWindow final : public QWidget {
 public:
  FakeFrameWindow(FakeSideFrame& Frame, QWidget* Parent) : QWidget(Parent, Qt::Window), Frame(Frame) {
    setAttribute(Qt::WA_DeleteOnClose);
  }

 protected:
  void closeEvent(QCloseEvent* Event) override;

 private:
  FakeSideFrame& Frame;
};

class FakeSideFrame final : public TW_SidePanelFrame {
 public:
  FakeSideFrame(TTW_Observer& Observer, const QString& Name, QSize Size)
      : Observer(Observer), Name(Name), Frame(new QWidget) {
    Frame->setObjectName(Name);
    Frame->resize(Size);
    this->Size = Size;
  }
  ~FakeSideFrame() override { delete Frame.data(); }

  QWidget* Widget() override { return Frame; }
  QSize FrameSize() const override { return Size; }
  bool IsShown() const override { return Shown; }

  void ShowIn(QWidget* Host) override {
    if (!Host) return;
    Shown = true;
    if (auto* panel = qobject_cast<QDockWidget*>(Host)) {
      panel->setWidget(Frame);
      panel->show();
    } else {
      Frame->setParent(Host);
      Host->resize(Size);
      Host->show();
    }
    Frame->show();
    Observer.AddOpenForm(Name);
    ++Shows;
    if (OnShow) OnShow();
  }

  void CloseFrame() override {
    if (OnClose) OnClose();
    QWidget* host = Frame->parentWidget();
    if (host && host->isWindow() && !qobject_cast<QDockWidget*>(host))
      host->close();
    else
      HideFrame();
  }

  void HideFrame() {
    if (!Shown) return;
    ++Hides;
    Observer.RemoveOpenForm(Name);
    Observer.SaveToRegistry();
    if (auto* panel = qobject_cast<QDockWidget*>(Frame->parentWidget())) {
      panel->hide();
      panel->setWidget(nullptr);
    }
    Frame->hide();
    Frame->setParent(nullptr);
    if (OnHide) OnHide();
    Shown = false;
  }

  void Detach() override {
    ++Detaches;
    OnShow = nullptr;
    OnClose = nullptr;
  }

  QWidget* CreateWindowHost(QWidget* Parent) override {
    ++WindowsMade;
    return new FakeFrameWindow(*this, Parent);
  }

  void SetEvents(std::function<void()> Show, std::function<void()> Hide,
                 std::function<void()> Close) override {
    OnShow = std::move(Show);
    OnHide = std::move(Hide);
    OnClose = std::move(Close);
  }

  TTW_Observer& Observer;
  QString Name;
  QPointer<QWidget> Frame;
  QSize Size;
  bool Shown = false;
  int Shows = 0, Hides = 0, Detaches = 0, WindowsMade = 0;
  std::function<void()> OnShow, OnHide, OnClose;
};

inline void FakeFrameWindow::closeEvent(QCloseEvent* Event) {
  if (Frame.Frame && Frame.Frame->parentWidget() == this) Frame.HideFrame();
  Event->accept();
}
