/*
 * Tells what kind of host a widget is, and moves sizes between dock panels, top-level windows and
 * the fields of TTW_FormLayout. Panel limits travel through TW_PanelClientLimits, where 0 stands
 * for no limit: TW_GetPanelClientLimits turns QWIDGETSIZE_MAX into 0 and TW_SetPanelClientLimits
 * turns 0 back into it, so saving and then restoring gives the content the same limits.
 * TW_RestorePanelLayout clears the limits, sizes the panel and only then applies the stored ones,
 * while window placement and bounds are left to the window_bounds helpers.
 */
#include "app/frames/frame_hosting.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QWidget>

#include "app/settings/settings_types.h"
#include "app/widgets/window_bounds.h"

TW_FrameHostKind TW_FrameHostKindOf(const QWidget* Host) {
  if (!Host) return TW_FrameHostKind::None;
  // The dock test comes before isWindow because a floating QDockWidget is also a window and must
  // still count as a panel.
  if (qobject_cast<const QDockWidget*>(Host)) return TW_FrameHostKind::Panel;
  if (Host->isWindow()) return TW_FrameHostKind::Window;
  return TW_FrameHostKind::None;
}

namespace {

// Qt's "no maximum" value is stored as 0; any other maximum is stored as it is.
int LimitOrNone(int Value) { return Value >= QWIDGETSIZE_MAX ? 0 : Value; }
// 0 or below restores as unlimited and larger values are clamped, e.g. 0 gives QWIDGETSIZE_MAX and
// 500 stays 500.
int MaxOrUnlimited(int Value) { return Value <= 0 ? QWIDGETSIZE_MAX : qMin(Value, QWIDGETSIZE_MAX); }

}  // namespace

TW_PanelClientLimits TW_GetPanelClientLimits(const QDockWidget& Panel) {
  const QWidget* content = Panel.widget();
  // No content means all four limits are 0.
  if (!content) return {};
  return {content->minimumWidth(), LimitOrNone(content->maximumWidth()), content->minimumHeight(),
          LimitOrNone(content->maximumHeight())};
}

void TW_SetPanelClientLimits(QDockWidget& Panel, const TW_PanelClientLimits& Limits) {
  QWidget* content = Panel.widget();
  if (!content) return;
  // A stored limit can be anything: negative ones mean none, and a minimum never exceeds the
  // largest size a widget can have.
  content->setMinimumSize(qBound(0, Limits.MinWidth, QWIDGETSIZE_MAX),
                          qBound(0, Limits.MinHeight, QWIDGETSIZE_MAX));
  content->setMaximumSize(MaxOrUnlimited(Limits.MaxWidth), MaxOrUnlimited(Limits.MaxHeight));
}

void TW_RestoreWindowLayout(QWidget& Window, QSize FrameSize, const TTW_FormLayout& Layout,
                            QSize Screen) {
  Window.setFixedSize(FrameSize);  // single border: the window is not resizable
  TW_RestoreWindowPlace(Window, Layout, FrameSize, Screen);
}

void TW_SaveWindowLayout(const QWidget& Window, TTW_FormLayout& Layout, QSize Screen) {
  TW_SaveWindowBounds(Window, Layout, Screen);
}

void TW_RestorePanelLayout(QDockWidget& Panel, QSize FrameSize, const TTW_FormLayout& Layout,
                           bool ApplyLimits) {
  // Old limits are cleared first so they cannot clamp the resize below; a content maximum width of
  // 200 would otherwise hold a stored width of 300 back.
  TW_SetPanelClientLimits(Panel, {});
  // Example: FrameSize 300x400 with a stored 250x500 gives 300x500.
  const int width = qMax(FrameSize.width(), Layout.EquivFrame_W);
  const int height = qMax(FrameSize.height(), Layout.EquivFrame_H);
  Panel.resize(width, height);
  // The main window's layout decides a docked widget's size, so the extent is set through
  // resizeDocks as well as resize.
  if (auto* main = qobject_cast<QMainWindow*>(Panel.parentWidget())) {
    // The docked extent across the dock area: the width in a side dock, the height in a top or
    // bottom one.
    switch (main->dockWidgetArea(&Panel)) {
      case Qt::LeftDockWidgetArea:
      case Qt::RightDockWidgetArea:
        main->resizeDocks({&Panel}, {width}, Qt::Horizontal);
        break;
      case Qt::TopDockWidgetArea:
      case Qt::BottomDockWidgetArea:
        main->resizeDocks({&Panel}, {height}, Qt::Vertical);
        break;
      // Any other area gets only the plain resize above.
      default:
        break;
    }
  }
  // The stored limits are applied after the sizing, so they govern the content from here on.
  if (ApplyLimits)
    TW_SetPanelClientLimits(Panel, {Layout.EquivFrame_MINW, Layout.EquivFrame_MAXW,
                                    Layout.EquivFrame_MINH, Layout.EquivFrame_MAXH});
}

void TW_SavePanelLayout(const QDockWidget& Panel, TTW_FormLayout& Layout) {
  // The whole dock's size is saved, while the four limits below are those of its content.
  Layout.EquivFrame_W = Panel.width();
  Layout.EquivFrame_H = Panel.height();
  const TW_PanelClientLimits limits = TW_GetPanelClientLimits(Panel);
  Layout.EquivFrame_MINW = limits.MinWidth;
  Layout.EquivFrame_MAXW = limits.MaxWidth;
  Layout.EquivFrame_MINH = limits.MinHeight;
  Layout.EquivFrame_MAXH = limits.MaxHeight;
}
