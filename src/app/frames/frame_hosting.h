#pragma once
// Side frames (the import options frame, the import preview frame) live for the whole run and
// move between three places: hidden, in a dock panel of the main window, or in a window of their
// own. A frame moves itself (ShowIn, CloseFrame, HideFrame, Detach); the main window's docking
// code decides which host is used and when, and hears about the moves through the frame's
// events. Nothing here knows the main window.
//
// Hosts:
// - a panel host is a QDockWidget of the main window's inner QMainWindow. The frame becomes its
//   content, and the frame's caption strip becomes the dock's title bar, so a press on the strip
//   that no button takes starts the dock's own move (left button), and the dock shows no
//   caption of its own. The dock's client limits are the minimum and maximum size of its
//   content (TW_GetPanelClientLimits).
// - a window host is a top-level window made by the frame itself (CreateWindowHost); it frees
//   itself when closed, and its close hides the frame first.
//
// Layouts: each frame keeps its places in its own TTW_FormLayout of the settings: L, T, W, H, SW,
// SH for the window, EquivFrame_W/H and the four EquivFrame client limits for the panel (the dock
// area is EquivFrame_Align; TOP and LEFT have no meaning for a dock and are neither applied nor
// saved).
//
// Main thread only.
#include <QSize>
#include <QString>
#include <cstdint>
#include <functional>

class QDockWidget;
class QWidget;
class TTW_FormLayout;

// The settings' container codes of a frame (OptionsFrameContainer, PreviewFrameContainer).
inline constexpr std::uint8_t kTW_FrameContainerPanel = 0;   // docked in its panel
inline constexpr std::uint8_t kTW_FrameContainerWindow = 1;  // in its own window

enum class TW_FrameHostKind { None, Panel, Window };

// A QDockWidget is a panel host, any other top-level widget a window host, anything else (or no
// widget) no host.
TW_FrameHostKind TW_FrameHostKindOf(const QWidget* Host);

// The client limits of a panel: the minimum and maximum size of the dock's content. 0 means no
// limit (in both directions: a minimum of 0, a maximum of QWIDGETSIZE_MAX).
struct TW_PanelClientLimits {
  int MinWidth = 0;
  int MaxWidth = 0;
  int MinHeight = 0;
  int MaxHeight = 0;
  bool operator==(const TW_PanelClientLimits&) const = default;
};
// A panel without content has no limits; setting limits on it does nothing.
TW_PanelClientLimits TW_GetPanelClientLimits(const QDockWidget& Panel);
void TW_SetPanelClientLimits(QDockWidget& Panel, const TW_PanelClientLimits& Limits);

// The layout steps both frames share.
// Window: client size := FrameSize; the client area's place (T, L) only when
// TW_ShouldRestoreLayout allows it on Screen; the size is never taken from the layout.
void TW_RestoreWindowLayout(QWidget& Window, QSize FrameSize, const TTW_FormLayout& Layout,
                            QSize Screen);
// T, L, W, H := the window's client area (widgets/window_bounds.h); SW, SH := Screen.
void TW_SaveWindowLayout(const QWidget& Window, TTW_FormLayout& Layout, QSize Screen);
// Panel: limits cleared; size := FrameSize enlarged to EquivFrame_W x EquivFrame_H (never
// smaller than the frame); with ApplyLimits the four EquivFrame limits afterwards. A panel in a
// QMainWindow gets the size as its docked extent.
void TW_RestorePanelLayout(QDockWidget& Panel, QSize FrameSize, const TTW_FormLayout& Layout,
                           bool ApplyLimits);
// EquivFrame_W/H := the panel's size; the four limits := the panel's client limits.
void TW_SavePanelLayout(const QDockWidget& Panel, TTW_FormLayout& Layout);

// What the docking code calls on a side frame.
class TW_HostedFrame {
 public:
  using Event = std::function<void(TW_HostedFrame* Sender)>;
  virtual ~TW_HostedFrame() = default;

  virtual QWidget* FrameWidget() = 0;
  // The frame's key in the settings object's open-forms list ("Tw_ImportOptionsFrame").
  virtual QString FrameName() const = 0;
  // The size a host gives the frame at least (its design size, larger when its contents need
  // more with the fonts in use).
  virtual QSize FrameSize() const = 0;
  // The host the frame is in (null while hidden).
  virtual QWidget* Host() const = 0;
  // The frame's caption strip (null when it has none). While docked it is the panel's title
  // bar, so it is no child of the frame then: whoever colours it asks here.
  virtual QWidget* CaptionStrip() const { return nullptr; }

  // Makes the frame's own window host: not shown, freed when closed, and its close hides the
  // frame (HideFrame) while the frame is still inside it. The caller keeps it in a QPointer.
  virtual QWidget* CreateWindowHost(QWidget* Parent) = 0;

  // Puts the frame into Host (a panel or a window host; nothing when null) and shows it:
  // Shown := true, layout applied with limits, the host shown, the frame's name added to the
  // open-forms list, controls loaded from the settings, then OnShow.
  virtual void ShowIn(QWidget* Host) = 0;
  // The close request (caption close button, the main window's hide command): OnClose, then a
  // window host is closed (which hides the frame and frees the window), any other: HideFrame.
  virtual void CloseFrame() = 0;
  // Takes the frame out of its host: nothing unless Shown; the layout and all settings saved, the
  // name removed from the open-forms list, the frame (and a panel host) hidden and unparented,
  // OnHide, then Shown := false.
  virtual void HideFrame() = 0;
  // At the main window's close: the layout saved, OnShow and OnClose cleared. Parent, Shown and
  // the open-forms list stay as they are, so the frame is shown again at the next start; the
  // caller unparents the frame before its host is destroyed (the caption strip comes back into
  // the frame here).
  virtual void Detach() = 0;

  // By the host's kind: the window or panel restore / save above; no host: nothing.
  virtual void ApplyLayout(bool ApplyLimits) = 0;
  virtual void SaveLayout() = 0;

  bool Shown = false;  // placed in a host
  Event OnShow;
  Event OnHide;
  Event OnClose;
};
