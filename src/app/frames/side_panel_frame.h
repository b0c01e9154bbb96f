#pragma once
// What the side panels need of a frame that lives either in a docked panel of the main window or
// in a window of its own (the import options frame and the import preview frame). Each frame
// class is reached through a small adapter implementing this.
#include <QWidget>

#include <functional>

class TW_SidePanelFrame {
 public:
  virtual ~TW_SidePanelFrame() = default;

  virtual QWidget* Widget() = 0;     // the frame itself
  virtual bool IsShown() const = 0;  // from ShowIn until it is hidden again

  // Puts the frame into Host (a side panel's client area or the frame's own window), shows it
  // and fires the frame's show event.
  virtual void ShowIn(QWidget* Host) = 0;
  // The close request of the frame's close button and of the window's hide command: fires the
  // close event; a window host is closed (its close handler hides the frame and the window is
  // deleted); otherwise the frame hides itself: it saves the settings, leaves its host (no
  // parent afterwards) and fires the hide event. Hiding a frame that is not shown does nothing.
  virtual void CloseFrame() = 0;
  // At the main window's close: saves the frame's own layout and stops firing the show and close
  // events. The parent and the shown state are left alone (the caller takes the frame out).
  virtual void Detach() = 0;

  // A new, unshown window of the frame's own, which deletes itself when closed.
  virtual QWidget* NewWindow() = 0;

  // The frame's events; an empty function unhooks one.
  virtual void SetEvents(std::function<void()> OnShow, std::function<void()> OnHide,
                         std::function<void()> OnClose) = 0;
};
