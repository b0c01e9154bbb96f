#pragma once
// The bounds a window keeps in its TTW_FormLayout (L, T, W, H; SW, SH its screen) are its
// client area's: geometry() when saved, setGeometry() when given back. The frame around it
// (pos(), move(), frameGeometry()) belongs to the window manager, which adds it only once the
// window is mapped: a place saved as the frame's corner and given back as the client's (or the
// other way round) comes back off by the title bar, a little further at every restart.
#include <QSize>

class QWidget;
class TTW_FormLayout;

// The whole size of the screen the window is on (the primary screen while it has none): what
// a layout records in SW and SH and what TW_ShouldRestoreLayout is given.
QSize TW_WindowScreenSize(const QWidget& Window);

// L, T, W, H := the window's client area; SW, SH := Screen.
void TW_SaveWindowBounds(const QWidget& Window, TTW_FormLayout& Layout, QSize Screen);

// When the layout may be applied on Screen (TW_ShouldRestoreLayout): the window's client area
// goes to the saved place (L, T) with Size (the window's own size when Size is not valid), and
// true is returned. Otherwise nothing changes and false is returned.
bool TW_RestoreWindowPlace(QWidget& Window, const TTW_FormLayout& Layout, QSize Size, QSize Screen);
