#pragma once
// Where the focus goes back after a deferred edit was announced (the scheduler's FocusControl):
// a window that is shown gets it; a frame that is shown and sits directly in a window gives it
// to that window; anything else (a frame docked in a panel, a hidden window, not a widget at
// all) gets none.
class QObject;

void TW_FocusEditedWindow(QObject* Control);
