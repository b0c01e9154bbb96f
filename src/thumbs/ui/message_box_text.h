#pragma once
// The program's message boxes: every path a message names (thumbs/core/message_paths.h) is shown
// whole on a line of its own, never broken after a "/". Every box that can show a path fills its
// text here.
#include <QMessageBox>
#include <QString>

class QWidget;

// Box's text: as given when it names no path; otherwise rich text in which every path is a
// paragraph that never wraps, so the box grows to show it whole on its line instead of breaking
// it after a "/". The rest keeps its line breaks and wraps at word boundaries.
void TW_SetMessageBoxText(QMessageBox& Box, const QString& Text);

// A modal box over Parent (may be null) with Text as above, the button pressed. A path wider
// than the box can make its label (QMessageBox stops at 1000 px, less on a small screen) is
// shown instead on lines of its own that each fit the label, broken after a "/" (inside a name
// only when that name alone is wider than the label). Ctrl+C copies Text as given, as plain
// text: every path whole, on one line.
QMessageBox::StandardButton TW_ShowMessageBox(QWidget* Parent, QMessageBox::Icon Icon,
                                              const QString& Title, const QString& Text,
                                              QMessageBox::StandardButtons Buttons = QMessageBox::Ok);
