#pragma once
// The program's message boxes: every path a message names (thumbs/core/message_paths.h) is shown
// whole on a line of its own, never broken after a "/". Every box that can show a path fills its
// text here.
#include <QMessageBox>
#include <QString>

class QWidget;

// Box's text: as given when it names no path; otherwise rich text in which every path is a
// paragraph that never wraps, so the box grows to show it whole on its line (only a path wider
// than the box's largest width is cut, by the box itself) instead of breaking it after a "/".
// The rest keeps its line breaks and wraps at word boundaries.
void TW_SetMessageBoxText(QMessageBox& Box, const QString& Text);

// A modal box over Parent (may be null) with Text as above, which Ctrl+C copies whole as plain
// text; the button pressed.
QMessageBox::StandardButton TW_ShowMessageBox(QWidget* Parent, QMessageBox::Icon Icon,
                                              const QString& Title, const QString& Text,
                                              QMessageBox::StandardButtons Buttons = QMessageBox::Ok);
