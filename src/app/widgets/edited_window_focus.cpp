/*
 * Activates the window of a visible widget: the widget itself if it is top-level, otherwise its
 * direct parent, but only if that parent is top-level.
 */
#include "app/widgets/edited_window_focus.h"

#include <QWidget>

void TW_FocusEditedWindow(QObject* Control) {
  auto* widget = qobject_cast<QWidget*>(Control);
  if (!widget || !widget->isVisible()) return;
  if (widget->isWindow()) {
    widget->activateWindow();
    return;
  }
  QWidget* parent = widget->parentWidget();
  if (parent && parent->isWindow()) parent->activateWindow();
}
