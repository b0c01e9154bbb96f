// Where the focus goes back after a deferred edit: the edited window, or the window a frame sits
// in directly; never a window a frame reaches only through a panel, nor a hidden one.
#include "app/widgets/edited_window_focus.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

namespace {

// Activates `other` first, so that a later activation can be seen.
void ActivateOther(QWidget& other) {
  other.show();
  other.activateWindow();
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &other; }, 5000));
}

TEST(EditedWindowFocus, AShownWindowGetsTheFocus) {
  QWidget other;
  QDialog dialog;
  dialog.show();
  ActivateOther(other);
  TW_FocusEditedWindow(&dialog);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 5000));
}

TEST(EditedWindowFocus, AFrameSittingDirectlyInAWindowFocusesThatWindow) {
  QWidget other;
  QDialog dialog;
  auto* frame = new QWidget(&dialog);
  (new QVBoxLayout(&dialog))->addWidget(frame);
  dialog.show();
  ActivateOther(other);
  TW_FocusEditedWindow(frame);
  EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 5000));
}

TEST(EditedWindowFocus, AFrameInAPanelAHiddenWindowAndAPlainObjectGetNone) {
  QWidget other;
  QDialog dialog;
  auto* panel = new QWidget(&dialog);
  auto* frame = new QWidget(panel);
  (new QVBoxLayout(&dialog))->addWidget(panel);
  (new QVBoxLayout(panel))->addWidget(frame);
  dialog.show();
  QDialog hidden;
  ActivateOther(other);
  TW_FocusEditedWindow(frame);
  TW_FocusEditedWindow(&hidden);
  QObject plain;
  TW_FocusEditedWindow(&plain);
  TW_FocusEditedWindow(nullptr);
  QTest::qWait(100);
  EXPECT_EQ(QApplication::activeWindow(), &other);
  EXPECT_FALSE(hidden.isVisible());
}

}  // namespace
