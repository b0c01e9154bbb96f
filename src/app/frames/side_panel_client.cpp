/*
 * Stretches every direct child widget over the client area, fitting again on each resize and
 * whenever a child is added or polished, and reports each removed widget child through
 * OnFrameLeft.
 */
#include "app/frames/side_panel_client.h"

#include <QChildEvent>
#include <QResizeEvent>

TW_SidePanelClient::TW_SidePanelClient(QWidget* Parent) : QWidget(Parent) {}

QWidget* TW_SidePanelClient::Frame() const {
  // The first direct child widget in child order; nullptr while the area holds none.
  const auto children = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  return children.isEmpty() ? nullptr : children.first();
}

void TW_SidePanelClient::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FitChildren();
}

bool TW_SidePanelClient::event(QEvent* Event) {
  const bool handled = QWidget::event(Event);
  if (Event->type() == QEvent::ChildAdded || Event->type() == QEvent::ChildPolished) {
    FitChildren();
  } else if (Event->type() == QEvent::ChildRemoved) {
    auto* child = static_cast<QChildEvent*>(Event)->child();
    // Non-widget children leave without a report.
    if (child->isWidgetType() && OnFrameLeft) OnFrameLeft(static_cast<QWidget*>(child));
  }
  return handled;
}

void TW_SidePanelClient::FitChildren() {
  for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    child->setGeometry(rect());
}
