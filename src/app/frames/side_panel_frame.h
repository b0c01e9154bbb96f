#pragma once
// What the side panels need of a frame that lives either in a docked panel of the main window or
// in a window of its own (the import options frame and the import preview frame).
//
// A panel host is the frame's QDockWidget: the frame makes itself the dock's widget when shown
// in it (and may put its caption strip in as the dock's title bar), and when it hides it hides
// the dock and takes itself out (no parent afterwards). A window host is made by the frame.
// TW_SideFrameOf adapts any frame class with the same operations.
#include <QSize>
#include <QWidget>

#include <functional>

class TW_SidePanelFrame {
 public:
  virtual ~TW_SidePanelFrame() = default;

  virtual QWidget* Widget() = 0;          // the frame itself
  virtual QSize FrameSize() const = 0;    // the least a host shows of it (its design size)
  virtual bool IsShown() const = 0;       // from ShowIn until it is hidden again

  // Puts the frame into Host (its dock widget or its own window), shows it and the host, and
  // fires the frame's show event.
  virtual void ShowIn(QWidget* Host) = 0;
  // The close request of the frame's close button and of the window's hide command: fires the
  // close event; a window host is closed (its close handler hides the frame and the window is
  // deleted); otherwise the frame hides itself: it saves the settings, hides a panel host, leaves
  // its host and fires the hide event. Hiding a frame that is not shown does nothing.
  virtual void CloseFrame() = 0;
  // At the main window's close: saves the frame's own layout and stops firing the show and close
  // events. The parent and the shown state are left alone (the caller takes the frame out).
  virtual void Detach() = 0;

  // A new, unshown window of the frame's own, which deletes itself when closed.
  virtual QWidget* CreateWindowHost(QWidget* Parent) = 0;

  // The frame's events; an empty function unhooks one.
  virtual void SetEvents(std::function<void()> OnShow, std::function<void()> OnHide,
                         std::function<void()> OnClose) = 0;
};

// Adapts a frame class that has the operations above under their frame names (FrameWidget,
// FrameSize, Shown, ShowIn, CloseFrame, Detach, CreateWindowHost, and OnShow / OnHide /
// OnClose events taking the frame as sender).
template <class Frame>
class TW_SideFrameOf final : public TW_SidePanelFrame {
 public:
  explicit TW_SideFrameOf(Frame& F) : F(F) {}
  QWidget* Widget() override { return F.FrameWidget(); }
  QSize FrameSize() const override { return F.FrameSize(); }
  bool IsShown() const override { return F.Shown; }
  void ShowIn(QWidget* Host) override { F.ShowIn(Host); }
  void CloseFrame() override { F.CloseFrame(); }
  void Detach() override { F.Detach(); }
  QWidget* CreateWindowHost(QWidget* Parent) override { return F.CreateWindowHost(Parent); }
  void SetEvents(std::function<void()> Show, std::function<void()> Hide,
                 std::function<void()> Close) override {
    F.OnShow = Wrap(std::move(Show));
    F.OnHide = Wrap(std::move(Hide));
    F.OnClose = Wrap(std::move(Close));
  }

 private:
  template <class Fn>
  static auto Wrap(Fn Handler) -> decltype(Frame::OnShow) {
    if (!Handler) return {};
    return [Handler = std::move(Handler)](auto*) { Handler(); };
  }
  Frame& F;
};
