/*
 * Saves and restores a window's place through TW_RecordLayout and TW_ShouldRestoreLayout, always
 * as client-area geometry, with the full size of the current screen as the reference.
 */
#include "app/widgets/window_bounds.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QWidget>

#include "app/settings/settings_types.h"

QSize TW_WindowScreenSize(const QWidget& Window) {
  const QScreen* screen = Window.screen() ? Window.screen() : QGuiApplication::primaryScreen();
  // With neither the window's screen nor a primary screen, a default QSize, which is invalid, is
  // returned.
  return screen ? screen->geometry().size() : QSize();
}

void TW_SaveWindowBounds(const QWidget& Window, TTW_FormLayout& Layout, QSize Screen) {
  TW_RecordLayout(Layout, Window.geometry(), Screen);
}

bool TW_RestoreWindowPlace(QWidget& Window, const TTW_FormLayout& Layout, QSize Size,
                           QSize Screen) {
  if (!TW_ShouldRestoreLayout(Layout, Screen)) return false;
  // setGeometry, not move(): the place is the client area's, as TW_SaveWindowBounds took it.
  Window.setGeometry(QRect(QPoint(Layout.L, Layout.T), Size.isValid() ? Size : Window.size()));
  return true;
}
