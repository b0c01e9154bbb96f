#pragma once
// A real message box as the user sees it, read offscreen: Show opens it (modally), and it is
// read once shown and sized, then closed. Its lines are the label's text laid out as the label
// lays it out, in its font and at its width, wrapping at word boundaries.
#include <gtest/gtest.h>

#include <QList>
#include <QMessageBox>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;

struct ShownMessageBox {
  bool Shown = false;
  QString Title;
  QMessageBox::Icon Icon = QMessageBox::NoIcon;
  QStringList Lines;       // trimmed
  QList<int> LineWidths;   // of each line, in the label's font
  int LabelWidth = 0;      // the width the label shows its text in
};

QStringList LabelLines(const QLabel& Label);

// Runs Show, which opens a modal message box; the box is read once shown and closed as if its
// first button were pressed.
ShownMessageBox ReadMessageBox(const std::function<void()>& Show);

// Whether each of Paths, in order, begins a line of the box that holds nothing else but the
// punctuation after it (a closing parenthesis included), and that line fits the label's width:
// the path is readable whole.
testing::AssertionResult ShowsPathsWhole(const ShownMessageBox& Box, const QStringList& Paths);
