/*
 * Builds two dock panels on an inner QMainWindow, one per side frame, and the View-menu actions
 * that show, embed and align them. Commands read and write the observer's show, container and
 * layout settings, then go through ShowFrame and HideFrame. Those put a frame into its dock panel
 * (container 0) or into a window the frame creates (container 1). The program's own moves and
 * resizes run inside SuspendDockChanged scopes, so the dockLocationChanged handler reacts only to
 * user drags; a drag rewrites the stored alignment and resizes the docks. Sizing rules come from
 * the pure functions in the sizing file, and an event filter on each panel hides it when its frame
 * widget is taken out.
 */
#include "app/frames/side_panels.h"

#include <QAction>
#include <QActionGroup>
#include <QChildEvent>
#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QWidget>

#include <algorithm>
#include <utility>

#include "app/frames/side_panel_frame.h"
#include "app/settings/observer.h"

namespace {

// The strip a docked panel is dragged by: the panels carry no caption of their own, and a dock
// widget moves only by its title bar. It ignores presses, so they reach the dock widget.
class PanelDragStrip final : public QWidget {
 public:
  using QWidget::QWidget;
  // Width 0 lets the dock stretch the strip across. The height is what ResizeClient adds on top of
  // a client extent when sizing vertically.
  QSize sizeHint() const override { return {0, kHeight}; }
  QSize minimumSizeHint() const override { return sizeHint(); }
  static constexpr int kHeight = 6;
};

// None maps to NoDockWidgetArea; both callers here rule out None before calling.
Qt::DockWidgetArea AreaOf(TW_DockSide Side) {
  switch (Side) {
    case TW_DockSide::Top: return Qt::TopDockWidgetArea;
    case TW_DockSide::Bottom: return Qt::BottomDockWidgetArea;
    case TW_DockSide::Left: return Qt::LeftDockWidgetArea;
    case TW_DockSide::Right: return Qt::RightDockWidgetArea;
    case TW_DockSide::None: break;
  }
  return Qt::NoDockWidgetArea;
}

// Any area other than the four single ones gives None, including NoDockWidgetArea for a floating
// or removed panel. DockPanelChanged treats None as a panel that has left the docks.
TW_DockSide SideOf(Qt::DockWidgetArea Area) {
  switch (Area) {
    case Qt::TopDockWidgetArea: return TW_DockSide::Top;
    case Qt::BottomDockWidgetArea: return TW_DockSide::Bottom;
    case Qt::LeftDockWidgetArea: return TW_DockSide::Left;
    case Qt::RightDockWidgetArea: return TW_DockSide::Right;
    default: return TW_DockSide::None;
  }
}

// SizeDockedPanel uses this to measure the dock across from the target, e.g. a panel going Left is
// limited by what is docked Right.
TW_DockSide OppositeOf(TW_DockSide Side) {
  switch (Side) {
    case TW_DockSide::Top: return TW_DockSide::Bottom;
    case TW_DockSide::Bottom: return TW_DockSide::Top;
    case TW_DockSide::Left: return TW_DockSide::Right;
    case TW_DockSide::Right: return TW_DockSide::Left;
    case TW_DockSide::None: break;
  }
  return TW_DockSide::None;
}

// Options then Preview, the order of the enum values 0 and 1 that index Sides. Loops that must
// handle the preview first spell out their own order.
constexpr TW_SideFrame kBoth[] = {TW_SideFrame::Options, TW_SideFrame::Preview};

}  // namespace

// Per-frame state, stored in Sides at the index of the frame's enum value.
struct TW_SidePanels::Side {
  // FrameWidget and FrameSize are taken once here; nothing in this file updates FrameSize
  // afterwards.
  explicit Side(TW_SidePanelFrame& Frame)
      : Frame(Frame), FrameWidget(Frame.Widget()), FrameSize(Frame.FrameSize()) {}
  TW_SidePanelFrame& Frame;
  QPointer<QWidget> FrameWidget;  // cleared when the frame is destroyed
  // The options frame's value serves as that panel's minimum and as the thickness of any dock it
  // shares.
  QSize FrameSize;
  QPointer<QDockWidget> Panel;  // a child of the inner window, which may go first
  // The panel as the object its events come from. Reading Panel casts to QDockWidget, which a
  // panel in the middle of its destruction no longer is; this is only ever compared.
  const QObject* PanelObject = nullptr;
  // Set only while the frame lives in its own window (container 1). Being a QPointer, it empties
  // when that window is destroyed.
  QPointer<QWidget> Window;
  // Either the set BuildActions made, owned by this object, or a set handed in through
  // AdoptActions.
  FrameActions Actions;
};

// Suspends the reaction to dock changes while the program moves or sizes the panels.
class TW_SidePanels::SuspendDockChanged {
 public:
  // A counter rather than a flag, so nested scopes work: MoveToDock opens one inside
  // ApplyDockLayout's. The reaction resumes only when the outermost scope ends.
  explicit SuspendDockChanged(TW_SidePanels& Owner) : Owner(Owner) { ++Owner.DockChangedSuspended; }
  ~SuspendDockChanged() { --Owner.DockChangedSuspended; }
  SuspendDockChanged(const SuspendDockChanged&) = delete;
  SuspendDockChanged& operator=(const SuspendDockChanged&) = delete;

 private:
  TW_SidePanels& Owner;
};

TW_SidePanels::TW_SidePanels(QMainWindow& Inner, TW_SidePanelFrame& OptionsFrame,
                             TW_SidePanelFrame& PreviewFrame, TTW_Observer& Observer)
    : Inner(Inner), Observer(Observer) {
  // Placeholders, because SizeDocks, SizeDockedPanel and RefreshSidePanels call these without
  // checking that they are set.
  FormLoaded = [] { return true; };
  Restoring = [] { return false; };
  // Slot 0 is Options and slot 1 Preview, matching the index S computes from the enum.
  Sides[0] = std::make_unique<Side>(OptionsFrame);
  Sides[1] = std::make_unique<Side>(PreviewFrame);

  // One row per side, no tabs (a panel dropped on the other goes beside it), and no animation:
  // a dropped panel is in its dock at once.
  Inner.setDockOptions({});
  // No right-click menu on the title strips: the one the inner window would offer lists the
  // panels by their (empty) window titles and hides them behind the settings' back. The View
  // menu and the two buttons show and hide the panels.
  Inner.setContextMenuPolicy(Qt::PreventContextMenu);
  // Covers creating and placing both panels, so no dock-location signal emitted meanwhile is taken
  // for a user move.
  SuspendDockChanged suspend(*this);
  BuildPanel(TW_SideFrame::Options, QStringLiteral("Panel_OptionsFrame"));
  BuildPanel(TW_SideFrame::Preview, QStringLiteral("Panel_PreviewFrame"));
  // Actions are built after both panels exist. MirrorSettings then dereferences every action and
  // AlignGroup without checks, so they must all be set by now.
  for (TW_SideFrame which : kBoth) BuildActions(which);
  MirrorSettings();
}

// Removes the filter only from panels still alive; the QPointer is empty for a panel already
// deleted along with the inner window.
TW_SidePanels::~TW_SidePanels() {
  for (auto& side : Sides)
    if (side->Panel) side->Panel->removeEventFilter(this);
}

// Acts only on ChildRemoved from one of the two panels. Comparing against PanelObject still works
// while the panel is being destroyed. The event is always passed on, never consumed.
bool TW_SidePanels::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::ChildRemoved) {
    for (TW_SideFrame which : kBoth)
      if (Watched == S(which).PanelObject)
        PanelFrameLeft(which, static_cast<QChildEvent*>(Event)->child());
  }
  return QObject::eventFilter(Watched, Event);
}

void TW_SidePanels::BuildPanel(TW_SideFrame Which, const QString& Name) {
  Side& side = S(Which);
  side.Panel = new QDockWidget(&Inner);
  side.Panel->setObjectName(Name);
  // Only DockWidgetMovable: the user can neither close nor float the panel. The drag strip
  // replaces the native title bar the panel would otherwise need.
  side.Panel->setFeatures(QDockWidget::DockWidgetMovable);
  side.Panel->setAllowedAreas(Qt::AllDockWidgetAreas);
  side.Panel->setTitleBarWidget(new PanelDragStrip(side.Panel));
  side.PanelObject = side.Panel;
  side.Panel->installEventFilter(this);
  // Starting dock before any layout is applied: options on the left, preview at the bottom.
  // ShowSidePanels later moves each panel to its stored dock.
  const TW_DockSide initial = Which == TW_SideFrame::Options ? TW_DockSide::Left : TW_DockSide::Bottom;
  Inner.addDockWidget(AreaOf(initial), side.Panel);
  // Stays hidden until ShowFrame puts the frame into it.
  side.Panel->hide();
  // Which is captured by value, so each panel's signal updates its own side. The handler does
  // nothing while any SuspendDockChanged scope is open.
  connect(side.Panel, &QDockWidget::dockLocationChanged, this, [this, Which] {
    if (DockChangedSuspended == 0) DockPanelChanged(Which);
  });
}

void TW_SidePanels::BuildActions(TW_SideFrame Which) {
  // The default actions are parented to this object and all checkable. AdoptActions can later
  // replace them with the window's menu entries.
  FrameActions a;
  const bool options = Which == TW_SideFrame::Options;
  auto make = [this](const QString& Text, const QString& Name) {
    auto* action = new QAction(Text, this);
    action->setObjectName(Name);
    action->setCheckable(true);
    return action;
  };
  a.Show = make(QStringLiteral("Show"), options ? QStringLiteral("Act_ToggleImportOptions")
                                                : QStringLiteral("Act_Toggle_ImportPreview"));
  a.Show->setToolTip(options ? QStringLiteral("Show / Hide Import Settings")
                             : QStringLiteral("Show / Hide Import Preview"));
  a.Embedded = make(QStringLiteral("Embedded"), options
                                                    ? QStringLiteral("MenuItem_ImportOptions_ToggleEmbed")
                                                    : QStringLiteral("MenuItem_ImportPreview_ToggleEmbed"));
  const QString prefix = options ? QStringLiteral("MenuItem_ImportOptions_Align")
                                 : QStringLiteral("MenuItem_ImportPReview_Align");
  a.AlignLeft = make(QStringLiteral("Align Left"), prefix + QStringLiteral("Left"));
  a.AlignTop = make(QStringLiteral("Align Top"), prefix + QStringLiteral("Top"));
  a.AlignRight = make(QStringLiteral("Align Right"), prefix + QStringLiteral("Right"));
  a.AlignBottom = make(QStringLiteral("Align Bottom"), prefix + QStringLiteral("Bottom"));
  ConnectActions(Which, a);
}

// Actions parented to this object are deleted. Foreign ones only lose their connections to this
// object, so they stay usable in their own menu. The group is treated the same way. The new set is
// then wired and its checks refreshed.
void TW_SidePanels::AdoptActions(TW_SideFrame Which, const FrameActions& Actions) {
  FrameActions& own = S(Which).Actions;
  for (QAction* action : {own.Show, own.Embedded, own.AlignLeft, own.AlignTop, own.AlignRight,
                          own.AlignBottom}) {
    if (action && action->parent() == this) delete action;
    else if (action) disconnect(action, nullptr, this, nullptr);
  }
  if (own.AlignGroup && own.AlignGroup->parent() == this) delete own.AlignGroup;
  // Cleared before ConnectActions, so no pointer to a deleted action can remain in the side's
  // state.
  own = {};
  ConnectActions(Which, Actions);
  MirrorSettings();
}

// Takes the set by value so a missing group can be created before the set is stored. Every action
// must be non-null; each one is dereferenced without a check.
void TW_SidePanels::ConnectActions(TW_SideFrame Which, FrameActions a) {
  if (!a.AlignGroup) {
    a.AlignGroup = new QActionGroup(this);
    // ExclusiveOptional allows no checked action at all, which MirrorAlign relies on when the
    // stored alignment names no dock.
    a.AlignGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
  }
  for (QAction* action : {a.Show, a.Embedded, a.AlignLeft, a.AlignTop, a.AlignRight, a.AlignBottom})
    action->setCheckable(true);
  // Each command runs only while the observer's NotifyEnabled is set (UserCommandsEnabled); a
  // trigger at any other time does nothing.
  connect(a.Show, &QAction::triggered, this, [this, Which] {
    if (UserCommandsEnabled()) ToggleFrame(Which);
  });
  connect(a.Embedded, &QAction::triggered, this, [this, Which] {
    if (UserCommandsEnabled()) ToggleEmbed(Which);
  });
  const std::pair<QAction*, std::uint8_t> aligns[] = {{a.AlignLeft, kTW_AlignLeft},
                                                       {a.AlignTop, kTW_AlignTop},
                                                       {a.AlignRight, kTW_AlignRight},
                                                       {a.AlignBottom, kTW_AlignBottom}};
  for (auto [action, code] : aligns) {
    a.AlignGroup->addAction(action);
    // code = code copies the structured binding into the lambda, which cannot capture a binding by
    // name before C++20.
    connect(action, &QAction::triggered, this, [this, Which, code = code] {
      if (UserCommandsEnabled()) AlignPanel(Which, code);
    });
  }
  S(Which).Actions = a;
}

bool TW_SidePanels::UserCommandsEnabled() const { return Observer.NotifyEnabled; }

// No bounds check: Which must be Options or Preview.
TW_SidePanels::Side& TW_SidePanels::S(TW_SideFrame Which) { return *Sides[std::size_t(Which)]; }
const TW_SidePanels::Side& TW_SidePanels::S(TW_SideFrame Which) const {
  return *Sides[std::size_t(Which)];
}

QDockWidget* TW_SidePanels::Panel(TW_SideFrame Which) const { return S(Which).Panel; }
QWidget* TW_SidePanels::Window(TW_SideFrame Which) const { return S(Which).Window; }
const TW_SidePanels::FrameActions& TW_SidePanels::Actions(TW_SideFrame Which) const {
  return S(Which).Actions;
}
QSize TW_SidePanels::FrameSize(TW_SideFrame Which) const { return S(Which).FrameSize; }

TW_SideFrame TW_SidePanels::FrameOf(const QDockWidget* Panel) const {
  return Panel == S(TW_SideFrame::Preview).Panel ? TW_SideFrame::Preview : TW_SideFrame::Options;
}

// Reads the live dock area from the inner window, not the stored alignment.
TW_DockSide TW_SidePanels::CurrentDock(TW_SideFrame Which) const {
  return SideOf(Inner.dockWidgetArea(S(Which).Panel));
}

// The old strip is deleted only after the new one is installed. ResizeClient measures whichever
// strip is current, so a taller strip adds its height to vertical sizing.
void TW_SidePanels::SetPanelTitleBar(TW_SideFrame Which, QWidget* Strip) {
  QWidget* old = S(Which).Panel->titleBarWidget();
  S(Which).Panel->setTitleBarWidget(Strip);
  delete old;
}

// This accessor and the four after it pick the observer setting that belongs to Which: the preview
// fields for Preview, the options fields for Options.
TTW_FormLayout& TW_SidePanels::Layout(TW_SideFrame Which) const {
  return Which == TW_SideFrame::Options ? Observer.OptionsDlgLayout : Observer.ImportPreviewLayout;
}

bool TW_SidePanels::ShowSetting(TW_SideFrame Which) const {
  return Which == TW_SideFrame::Options ? Observer.ShowImportOptionsFrame : Observer.ShowPreviewFrame;
}

std::uint8_t TW_SidePanels::Container(TW_SideFrame Which) const {
  return Which == TW_SideFrame::Options ? Observer.OptionsFrameContainer
                                        : Observer.PreviewFrameContainer;
}

void TW_SidePanels::SetShowSetting(TW_SideFrame Which, bool Value) {
  if (Which == TW_SideFrame::Options)
    Observer.SetShowImportOptionsFrame(Value);
  else
    Observer.SetShowPreviewFrame(Value);
}

void TW_SidePanels::SetContainer(TW_SideFrame Which, std::uint8_t Value) {
  if (Which == TW_SideFrame::Options)
    Observer.SetOptionsFrameContainer(Value);
  else
    Observer.SetPreviewFrameContainer(Value);
}

// False once the frame widget is gone, while it sits in its window, and after it has been
// unparented.
bool TW_SidePanels::InPanel(TW_SideFrame Which) const {
  const Side& side = S(Which);
  return side.FrameWidget && side.FrameWidget->parentWidget() == side.Panel;
}

// ---- showing and hiding

void TW_SidePanels::ShowImportOptions() { ShowFrame(TW_SideFrame::Options); }
void TW_SidePanels::HideImportOptions() { HideFrame(TW_SideFrame::Options); }
void TW_SidePanels::ShowImportPreview() { ShowFrame(TW_SideFrame::Preview); }
void TW_SidePanels::HideImportPreview() { HideFrame(TW_SideFrame::Preview); }

// Chooses by the container setting. Container 1 shows or creates the frame's own window and
// container 0 fills the dock panel. Any other value shows nothing, but the preview tree hook still
// runs; the skin is skipped because root stays null.
void TW_SidePanels::ShowFrame(TW_SideFrame Which) {
  Side& side = S(Which);
  // Nothing can be shown once the frame widget has been destroyed.
  if (!side.FrameWidget) return;
  QWidget* root = nullptr;
  switch (Container(Which)) {
    case 1:
      // A window the frame has left is on its way out (it deletes itself once closed), so only
      // a window that still holds the frame is shown again.
      if (side.Window && side.FrameWidget->parentWidget() == side.Window) {
        side.Window->show();
        side.Window->raise();
      } else {
        // A frame still in its panel has its layout saved and is closed before it moves into a new
        // window.
        if (InPanel(Which)) HideFrame(Which);
        side.Window = side.Frame.CreateWindowHost(Inner.window());
        // If no window can be created, the method returns before any hook runs.
        if (!side.Window) return;
        side.Window->show();
        // The window is shown first, and only then is the frame shown inside it.
        side.Frame.ShowIn(side.Window);
      }
      root = side.Window;
      break;
    case 0:
      // A frame that is already shown is left alone, so its panel is not resized again.
      if (!side.Frame.IsShown()) {
        side.Frame.ShowIn(side.Panel);
        {
          // The panel is shown with dock changes suspended, so any location signal this causes is
          // not taken for a user move.
          SuspendDockChanged suspend(*this);
          side.Panel->show();
        }
        // Runs after the panel is visible, because ResizeDock ignores hidden panels.
        RestorePanelLayout(Which, true);
      }
      root = Inner.window();
      break;
    default:
      break;
  }
  // Rebuilt on every ShowFrame of the preview, even when it was already shown.
  if (Which == TW_SideFrame::Preview && BuildImportPreviewTree) BuildImportPreviewTree();
  if (ReapplySkin && root) ReapplySkin(root);
}

void TW_SidePanels::HideFrame(TW_SideFrame Which) {
  // The layout is saved first, because InPanel reads the frame's parent, which closing the frame
  // can change.
  if (InPanel(Which)) SavePanelLayout(Which);
  S(Which).Frame.CloseFrame();
}

// Reached through eventFilter when a child leaves the panel. Only the frame widget's departure
// counts; other children of the panel are ignored.
void TW_SidePanels::PanelFrameLeft(TW_SideFrame Which, QObject* Child) {
  Side& side = S(Which);
  // During the frame's destruction the guarded pointer is already empty.
  if (!side.FrameWidget || Child != side.FrameWidget.data()) return;
  // A frame that leaves its panel takes the panel with it.
  side.Panel->hide();
}

// ---- commands

void TW_SidePanels::ToggleFrame(TW_SideFrame Which) {
  // Decides by the stored show setting, not by what is on screen. FrameShown and FrameHidden keep
  // that setting in step once HookFrameCallbacks has run.
  if (ShowSetting(Which))
    HideFrame(Which);
  else
    OpenFrame(Which);
}

void TW_SidePanels::OpenFrame(TW_SideFrame Which) {
  ShowFrame(Which);
  // The summary is refreshed only on this path, not when start-up or RefreshSidePanels show the
  // preview.
  if (Which == TW_SideFrame::Preview && RefreshImportSummary) RefreshImportSummary();
}

// When the options frame sits in its window, that window is shown, raised and activated and
// nothing else happens. Otherwise the preview and then the options frame are shown according to
// their container settings.
void TW_SidePanels::OpenOptions() {
  Side& side = S(TW_SideFrame::Options);
  if (side.Window && side.FrameWidget && side.FrameWidget->parentWidget() == side.Window) {
    side.Window->show();
    side.Window->raise();
    side.Window->activateWindow();
    return;
  }
  ShowImportPreview();
  ShowImportOptions();
}

void TW_SidePanels::ToggleEmbed(TW_SideFrame Which) {
  const bool wasShown = ShowSetting(Which);
  // Container 1 becomes 0 and any other value becomes 1, e.g. 0 -> 1 and 1 -> 0; an unknown 2 also
  // becomes 1.
  SetContainer(Which, Container(Which) == 1 ? 0 : 1);
  // A shown frame is closed from its old host and shown in the new one. A hidden frame only has
  // its setting changed.
  if (wasShown) {
    HideFrame(Which);
    ShowFrame(Which);
  }
}

void TW_SidePanels::AlignPanel(TW_SideFrame Which, std::uint8_t Align) {
  // An align code that names no dock leaves the layout and the panels untouched.
  if (TW_DockSideOfAlign(Align) == TW_DockSide::None) return;
  Layout(Which).SetEquivFrameAlign(Align);
  // The settings' environment change normally moves the panel; moving here as well makes the
  // command independent of that wiring (a second pass finds the panel in place).
  ApplyDockLayout();
}

// ---- start-up, settings changes and exit

void TW_SidePanels::ShowSidePanels() {
  // Suspended so the moves below are not taken as user drags.
  SuspendDockChanged suspend(*this);
  // Each panel opens in the dock its layout names rather than moving there afterwards.
  for (TW_SideFrame which : kBoth) MoveToDock(which, TW_DockSideOfAlign(Layout(which).EquivFrame_Align));
  if (Observer.ShowImportOptionsFrame) ShowImportOptions();
  if (Observer.ShowPreviewFrame) ShowImportPreview();
}

// From here on, each show or close of a frame writes its show setting and reapplies the skin. The
// third callback is left empty.
void TW_SidePanels::HookFrameCallbacks() {
  for (TW_SideFrame which : kBoth)
    S(which).Frame.SetEvents([this, which] { FrameShown(which); },
                             [this, which] { FrameHidden(which); }, [] {});
}

// Only shows and never hides: a frame whose setting is off is left as it is. A preview that is
// already shown only has its tree rebuilt.
void TW_SidePanels::RefreshSidePanels() {
  if (!FormLoaded() || Restoring()) return;
  if (Observer.ShowImportOptionsFrame && !S(TW_SideFrame::Options).Frame.IsShown())
    ShowImportOptions();
  if (Observer.ShowPreviewFrame) {
    if (S(TW_SideFrame::Preview).Frame.IsShown()) {
      if (BuildImportPreviewTree) BuildImportPreviewTree();
    } else {
      ShowImportPreview();
    }
  }
}

void TW_SidePanels::DetachFrames() {
  // For each frame: save the layout while it is still docked, detach the frame, take the widget
  // out of its host, then close its window.
  for (TW_SideFrame which : {TW_SideFrame::Preview, TW_SideFrame::Options}) {
    Side& side = S(which);
    if (InPanel(which)) SavePanelLayout(which);
    side.Frame.Detach();
    // When the widget is still a child of its panel, unparenting sends ChildRemoved to it, and
    // PanelFrameLeft hides the panel.
    if (side.FrameWidget) side.FrameWidget->setParent(nullptr);
    // The window is empty now; closing it no longer touches the frame.
    if (side.Window) side.Window->close();
  }
}

void TW_SidePanels::FrameShown(TW_SideFrame Which) {
  SetShowSetting(Which, true);
  if (!ReapplySkin) return;
  const Side& side = S(Which);
  // The skin goes to the frame's own window only while that window holds the frame; otherwise it
  // goes to the main window.
  ReapplySkin(side.Window && side.FrameWidget && side.FrameWidget->parentWidget() == side.Window
                  ? side.Window.data()
                  : Inner.window());
}

void TW_SidePanels::FrameHidden(TW_SideFrame Which) {
  SetShowSetting(Which, false);
  if (ReapplySkin) ReapplySkin(Inner.window());
}

// ---- docks and sizes

void TW_SidePanels::ApplyDockLayout() {
  // Panels are moved preview first, but SizeDocks then sizes options first. moved is indexed by
  // enum value, so moved[0] belongs to Options.
  SuspendDockChanged suspend(*this);
  bool moved[2] = {false, false};
  for (TW_SideFrame which : {TW_SideFrame::Preview, TW_SideFrame::Options}) {
    MirrorAlign(which);
    const TW_DockSide dock = TW_DockSideOfAlign(Layout(which).EquivFrame_Align);
    // A stored alignment that names no dock, or a panel already in its dock, is skipped and not
    // resized.
    if (dock == TW_DockSide::None || dock == CurrentDock(which)) continue;
    MoveToDock(which, dock);
    moved[std::size_t(which)] = true;
  }
  SizeDocks(moved[0], moved[1]);
}

void TW_SidePanels::SizeDocks(bool OptionsMoved, bool PreviewMoved) {
  // Nothing is sized until the form is loaded.
  if (!FormLoaded()) return;
  // The options panel first: the preview's limit towards the opposite dock then sees the
  // options panel's final thickness.
  if (OptionsMoved) SizeDockedPanel(TW_SideFrame::Options, CurrentDock(TW_SideFrame::Options), false);
  if (PreviewMoved) SizeDockedPanel(TW_SideFrame::Preview, CurrentDock(TW_SideFrame::Preview), false);
}

// Gathers the current geometry into a TW_DockSizingInput, moves the panel, then applies the
// computed limits and extents. PanelDock is read before the move, so the rules can tell a panel
// that changes docks from one already there. Example: options moving from Left to Top gets a
// Length equal to the options frame width, and each visible panel on Top gets the options frame
// height as its thickness.
void TW_SidePanels::SizeDockedPanel(TW_SideFrame Which, TW_DockSide Dock, bool Force) {
  if (Restoring() || Dock == TW_DockSide::None) return;
  SuspendDockChanged suspend(*this);
  TW_DockSizingInput in;
  in.IsOptions = Which == TW_SideFrame::Options;
  in.Dock = Dock;
  in.PanelDock = CurrentDock(Which);
  in.OptionsDock = CurrentDock(TW_SideFrame::Options);
  in.Force = Force;
  in.OptionsFrame = S(TW_SideFrame::Options).FrameSize;
  in.PreviewCaption = kTW_PreviewCaptionHeight;
  in.Area = AreaSize();
  // The dock across from the target, e.g. Right for Left, measured before this panel moves.
  in.OppositeDock = DockThickness(OppositeOf(Dock));
  MoveToDock(Which, Dock);

  const TW_DockSizing sizing = TW_SizeDockedPanel(in);
  // Limits are set before resizing, so the resize lands within them.
  SetClientLimits(Which, sizing.Limits);
  const bool horizontal = TW_IsHorizontalDock(Dock);
  // Along a horizontal dock the panel's length is its width; along a vertical dock it is its
  // height.
  if (sizing.Length > 0) ResizeClient(Which, horizontal ? Qt::Horizontal : Qt::Vertical, sizing.Length);
  // The thickness applies to each panel in the same dock, so panels sharing a dock end up equally
  // thick; ResizeDock skips the hidden ones.
  if (sizing.Thickness > 0) {
    for (TW_SideFrame other : kBoth)
      if (CurrentDock(other) == Dock)
        ResizeClient(other, horizontal ? Qt::Vertical : Qt::Horizontal, sizing.Thickness);
  }
}

void TW_SidePanels::DockPanelChanged(TW_SideFrame Which) {
  // While the user drags it the panel floats for a moment and still names its old dock; the
  // drop reports again (a panel that cannot float is put back when dropped outside the docks).
  if (!InPanel(Which) || S(Which).Panel->isFloating()) return;
  const TW_DockSide dock = CurrentDock(Which);
  if (dock == TW_DockSide::None) {
    // Only a floating panel has no dock; the panels cannot float, but should one ever be
    // left without a dock, its frame goes to its own window.
    ToggleEmbed(Which);
  } else {
    // The dropped side becomes the stored alignment, and MirrorAlign moves the check to the
    // matching menu item.
    Layout(Which).SetEquivFrameAlign(TW_AlignOfDockSide(dock));
    MirrorAlign(Which);
  }
  if (OnUserDockMove) OnUserDockMove(Which);
  // Both panels are resized, because a drop can change the opposite dock that the other panel is
  // limited against.
  SizeDocks(true, true);
}

// Does nothing for None or for the dock the panel is already in.
void TW_SidePanels::MoveToDock(TW_SideFrame Which, TW_DockSide Dock) {
  if (Dock == TW_DockSide::None || Dock == CurrentDock(Which)) return;
  SuspendDockChanged suspend(*this);
  QDockWidget* panel = S(Which).Panel;
  // The hidden state is captured and restored, so a move never changes whether the panel is
  // visible.
  const bool hidden = panel->isHidden();
  Inner.addDockWidget(AreaOf(Dock), panel);
  panel->setHidden(hidden);
}

void TW_SidePanels::SetClientLimits(TW_SideFrame Which, const TW_ClientLimits& Limits) {
  // Limits go on the panel's client widget, not on the dock widget. A maximum of 0 or less means
  // no maximum.
  QWidget* client = S(Which).Panel->widget();
  if (!client) return;
  client->setMinimumSize(Limits.MinW, Limits.MinH);
  client->setMaximumSize(Limits.MaxW > 0 ? Limits.MaxW : QWIDGETSIZE_MAX,
                         Limits.MaxH > 0 ? Limits.MaxH : QWIDGETSIZE_MAX);
}

// Turns a client extent into a dock extent. Vertically the title strip's hinted height is added,
// e.g. 200 + 6 = 206 with the default strip; horizontally nothing is added.
void TW_SidePanels::ResizeClient(TW_SideFrame Which, Qt::Orientation Along, int ClientExtent) {
  QDockWidget* panel = S(Which).Panel;
  int chrome = 0;
  if (Along == Qt::Vertical && panel->titleBarWidget())
    chrome = panel->titleBarWidget()->sizeHint().height();
  ResizeDock(Which, Along, ClientExtent + chrome);
}

void TW_SidePanels::ResizeDock(TW_SideFrame Which, Qt::Orientation Along, int Extent) {
  QDockWidget* panel = S(Which).Panel;
  // Hidden panels and extents of zero or less are ignored.
  if (panel->isHidden() || Extent <= 0) return;
  if (Along == Qt::Horizontal)
    panel->resize(Extent, panel->height());
  else
    panel->resize(panel->width(), Extent);
  // The panel is resized directly and through resizeDocks; activating the layout then applies the
  // result at once.
  Inner.resizeDocks({panel}, {Extent}, Along);
  // Lay the docks out now, so the next rule reads the sizes this one gave.
  if (Inner.layout()) Inner.layout()->activate();
}

// The largest height (horizontal dock) or width (vertical dock) among the visible panels in that
// dock, or 0 when there are none.
int TW_SidePanels::DockThickness(TW_DockSide Dock) const {
  int thickness = 0;
  for (TW_SideFrame which : kBoth) {
    const QDockWidget* panel = S(which).Panel;
    if (panel->isHidden() || CurrentDock(which) != Dock) continue;
    thickness = std::max(thickness, TW_IsHorizontalDock(Dock) ? panel->height() : panel->width());
  }
  return thickness;
}

// The inner window's size, i.e. the grid plus its docks, not the whole main window.
QSize TW_SidePanels::AreaSize() const { return Inner.size(); }

// A layout keeps the panel's own size (the dock widget's, as the frames save it too), and the
// limits of its client area.
void TW_SidePanels::RestorePanelLayout(TW_SideFrame Which, bool ApplyLimits) {
  // Limits are cleared first, so the restored size can go beyond the previous limits. The computed
  // limits are set afterwards, and only when ApplyLimits is true.
  SuspendDockChanged suspend(*this);
  const TW_PanelRestore restore = TW_RestorePanelSize(
      Layout(Which),
      TW_PanelLeastSize(Which == TW_SideFrame::Options, S(TW_SideFrame::Options).FrameSize),
      AreaSize(), ApplyLimits);
  SetClientLimits(Which, {});
  ResizeDock(Which, Qt::Horizontal, restore.Size.width());
  ResizeDock(Which, Qt::Vertical, restore.Size.height());
  if (ApplyLimits) SetClientLimits(Which, restore.Limits);
}

// Writes the dock widget's own size and its client's limits; with no client, only the size is
// stored.
void TW_SidePanels::SavePanelLayout(TW_SideFrame Which) {
  const QDockWidget* panel = S(Which).Panel;
  TTW_FormLayout& layout = Layout(Which);
  layout.EquivFrame_W = panel->width();
  layout.EquivFrame_H = panel->height();
  const QWidget* client = panel->widget();
  if (!client) return;
  // An unbounded maximum is stored as 0, which SetClientLimits reads back as no maximum.
  auto limit = [](int Value) { return Value >= QWIDGETSIZE_MAX ? 0 : Value; };
  layout.EquivFrame_MINW = client->minimumWidth();
  layout.EquivFrame_MAXW = limit(client->maximumWidth());
  layout.EquivFrame_MINH = client->minimumHeight();
  layout.EquivFrame_MAXH = limit(client->maximumHeight());
}

// ---- mirroring

void TW_SidePanels::MirrorSettings() {
  for (TW_SideFrame which : kBoth) {
    const FrameActions& a = S(which).Actions;
    // The align items are enabled only while the frame's container is 0 (the panel).
    const bool docked = Container(which) == 0;
    a.Show->setChecked(ShowSetting(which));
    a.Embedded->setChecked(docked);
    for (QAction* align : a.AlignGroup->actions()) align->setEnabled(docked);
    MirrorAlign(which);
  }
}

// A stored alignment that names no dock leaves all four unchecked, which the ExclusiveOptional
// group allows.
void TW_SidePanels::MirrorAlign(TW_SideFrame Which) {
  const FrameActions& a = S(Which).Actions;
  QAction* checked = nullptr;
  switch (TW_DockSideOfAlign(Layout(Which).EquivFrame_Align)) {
    case TW_DockSide::Left: checked = a.AlignLeft; break;
    case TW_DockSide::Top: checked = a.AlignTop; break;
    case TW_DockSide::Right: checked = a.AlignRight; break;
    case TW_DockSide::Bottom: checked = a.AlignBottom; break;
    case TW_DockSide::None: break;
  }
  for (QAction* align : a.AlignGroup->actions()) align->setChecked(align == checked);
}
