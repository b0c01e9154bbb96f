#pragma once
// The side panels around the thumbnail grid: the import options frame and the import preview
// frame, each docked on any side of the grid or shown in a stay-on-top window of its own, each
// shown or hidden, their places and sizes kept in the settings.
//
// The docks are the four dock areas of an inner QMainWindow whose central widget is the grid
// (the docks surround the grid, not the whole main window). Each frame has one QDockWidget,
// movable between the areas but never floating. The program's own moves and sizing run with
// the panels' dock-change reaction suspended, so DockPanelChanged reacts to the user's drags
// only.
//
// A frame is in one of three places: hidden, in its panel (container 0), in its window
// (container 1). The show settings follow the frames once HookFrameCallbacks has run; the
// settings object's mirroring is expected to call MirrorSettings and ApplyDockLayout on every
// environment change.
//
// Main thread only.
#include <QObject>
#include <QPointer>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "app/frames/side_panels_sizing.h"

class QAction;
class QActionGroup;
class QDockWidget;
class QMainWindow;
class QWidget;
class TTW_FormLayout;
class TTW_Observer;
class TW_SidePanelFrame;

enum class TW_SideFrame { Options = 0, Preview = 1 };

class TW_SidePanels final : public QObject {
 public:
  // The View menu entries of one frame. The align items are exclusive (none checked while the
  // stored alignment names no dock) and enabled only while the frame is docked.
  struct FrameActions {
    QAction* Show = nullptr;      // checked while the show setting is on
    QAction* Embedded = nullptr;  // checked while the container is the panel
    QAction* AlignLeft = nullptr;
    QAction* AlignTop = nullptr;
    QAction* AlignRight = nullptr;
    QAction* AlignBottom = nullptr;
    QActionGroup* AlignGroup = nullptr;
  };

  // Inner: the window whose central widget is the grid; the two docks are added to it, hidden.
  TW_SidePanels(QMainWindow& Inner, TW_SidePanelFrame& OptionsFrame,
                TW_SidePanelFrame& PreviewFrame, TTW_Observer& Observer);
  ~TW_SidePanels() override;

  // The main window's state (defaults: loaded, not restoring).
  std::function<bool()> FormLoaded;  // the deferred start-up step has run
  std::function<bool()> Restoring;   // the first show restores settings and bounds
  // Hooks into the rest of the window; each called only when set.
  std::function<void()> BuildImportPreviewTree;  // after every show of the preview
  std::function<void()> RefreshImportSummary;    // after the preview was opened by the user
  std::function<void(QWidget* Root)> ReapplySkin;  // a window, or the frame inside its window
  std::function<void(TW_SideFrame)> OnUserDockMove;  // a user's drag was taken over

  QDockWidget* Panel(TW_SideFrame Which) const;
  QWidget* Window(TW_SideFrame Which) const;  // the frame's own window while it exists
  TW_SideFrame FrameOf(const QDockWidget* Panel) const;  // Options for anything else
  const FrameActions& Actions(TW_SideFrame Which) const;
  // Takes the View menu entries of Which from the window's menu instead of the panels' own (a
  // missing AlignGroup is made here). The actions are connected by their triggered signal.
  void AdoptActions(TW_SideFrame Which, const FrameActions& Actions);
  TW_DockSide CurrentDock(TW_SideFrame Which) const;
  // The frame's own size (its design size); the options panel never shows less of its frame.
  QSize FrameSize(TW_SideFrame Which) const;
  // Replaces the thin drag strip a panel carries above its frame (the panel takes Strip).
  void SetPanelTitleBar(TW_SideFrame Which, QWidget* Strip);

  // Show and hide by the container setting (hidden -> panel or window; panel or window ->
  // hidden).
  void ShowImportOptions();
  void HideImportOptions();
  void ShowImportPreview();
  void HideImportPreview();
  void ShowFrame(TW_SideFrame Which);
  void HideFrame(TW_SideFrame Which);

  // The commands.
  void ToggleFrame(TW_SideFrame Which);   // "Show" and the two buttons
  void OpenFrame(TW_SideFrame Which);     // show, then the import summary for the preview
  void OpenOptions();                     // "Options..": raise the window or show both frames
  void ToggleEmbed(TW_SideFrame Which);   // "Embedded": panel <-> window, or flip while hidden
  void AlignPanel(TW_SideFrame Which, std::uint8_t Align);  // "Align ..." (1 top .. 4 right)

  // Start-up, in this order: ShowSidePanels, SizeDocks(true, true), HookFrameCallbacks.
  void ShowSidePanels();
  void HookFrameCallbacks();
  // A settings change: show what the settings ask for (only once loaded and not restoring).
  void RefreshSidePanels();
  // The main window's close: saves the panel layouts, detaches both frames and takes them out
  // of their hosts, so the show settings stored at exit keep the frames that were open.
  void DetachFrames();

  void FrameShown(TW_SideFrame Which);
  void FrameHidden(TW_SideFrame Which);

  // Moves each panel to the dock its layout names, then sizes the panels that moved.
  void ApplyDockLayout();
  void SizeDocks(bool OptionsMoved, bool PreviewMoved);
  void SizeDockedPanel(TW_SideFrame Which, TW_DockSide Dock, bool Force);
  // The user moved a panel to another dock: the alignment follows.
  void DockPanelChanged(TW_SideFrame Which);

  // Check marks and enabled states of the actions from the settings.
  void MirrorSettings();

  // The panel's size and its client's limits from its stored layout / into it (the frames do
  // the same; this restore also keeps a stored size that does not fit the window usable).
  void RestorePanelLayout(TW_SideFrame Which, bool ApplyLimits);
  void SavePanelLayout(TW_SideFrame Which);

 private:
  struct Side;
  class SuspendDockChanged;

  Side& S(TW_SideFrame Which);
  const Side& S(TW_SideFrame Which) const;
  TTW_FormLayout& Layout(TW_SideFrame Which) const;
  bool ShowSetting(TW_SideFrame Which) const;
  std::uint8_t Container(TW_SideFrame Which) const;
  void SetShowSetting(TW_SideFrame Which, bool Value);
  void SetContainer(TW_SideFrame Which, std::uint8_t Value);
  bool InPanel(TW_SideFrame Which) const;
  void MoveToDock(TW_SideFrame Which, TW_DockSide Dock);
  void SetClientLimits(TW_SideFrame Which, const TW_ClientLimits& Limits);
  void ResizeClient(TW_SideFrame Which, Qt::Orientation Along, int ClientExtent);
  void ResizeDock(TW_SideFrame Which, Qt::Orientation Along, int Extent);
  int DockThickness(TW_DockSide Dock) const;
  QSize AreaSize() const;
  void BuildPanel(TW_SideFrame Which, const QString& Name);
  void BuildActions(TW_SideFrame Which);
  void ConnectActions(TW_SideFrame Which, FrameActions Actions);
  void MirrorAlign(TW_SideFrame Which);
  void PanelFrameLeft(TW_SideFrame Which, QObject* Child);
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  bool UserCommandsEnabled() const;

  QMainWindow& Inner;
  TTW_Observer& Observer;
  std::array<std::unique_ptr<Side>, 2> Sides;
  int DockChangedSuspended = 0;
};
