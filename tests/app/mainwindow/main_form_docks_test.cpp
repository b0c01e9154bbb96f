// The main window's side panels offscreen: the grid inside the docks, the View menu's frame
// entries and the two buttons, the quick panels, and a restart through a settings file.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDockWidget>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

#include "app/frames/side_panels.h"
#include "app/mainwindow/tw_mainform.h"
#include "common/main_form_fixture.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

using F = TW_SideFrame;

// Runs three rounds of deleting widgets queued with deleteLater and then handling other events.
// Events posted while one round is handled are taken by the next, so a test reads the layout only
// after the window's re-parenting and docking have gone through.
void Settle() {
  for (int n = 0; n < 3; ++n) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
  }
}

// True only when the dock has a content widget and is not hidden itself. isHidden, unlike
// isVisible, does not depend on whether the dock's parents are shown.
bool InPanel(TTW_MainForm& W, F Which) {
  QDockWidget* panel = W.SidePanels()->Panel(Which);
  return panel->widget() && !panel->isHidden();
}

// After start-up the grid must be the central widget of an inner dock host that is embedded, not a
// separate window. The options frame must be docked left and the preview at the bottom, and the
// buttons and View menu items must mirror those places.
TEST(MainFormDocks, StartUpDocksBothFramesAroundTheGrid) {
  MainFormFixture f;
  f.ShowAndStart();
  Settle();
  TTW_MainForm& w = *f.Window;
  ASSERT_NE(w.ThumbsDockHost(), nullptr);
  EXPECT_EQ(w.ThumbsDockHost()->centralWidget(), w.Grid());
  EXPECT_FALSE(w.ThumbsDockHost()->isWindow());
  EXPECT_TRUE(InPanel(w, F::Options));
  EXPECT_TRUE(InPanel(w, F::Preview));
  EXPECT_EQ(w.SidePanels()->CurrentDock(F::Options), TW_DockSide::Left);
  EXPECT_EQ(w.SidePanels()->CurrentDock(F::Preview), TW_DockSide::Bottom);
  EXPECT_TRUE(w.ui->Button_ImportOptions->isChecked());
  EXPECT_TRUE(w.ui->Button_Preview->isChecked());
  EXPECT_TRUE(w.ui->MenuItem_ImportOptions_Show->isChecked());
  EXPECT_TRUE(w.ui->MenuItem_ImportPReview_AlignBottom->isChecked());
  EXPECT_TRUE(w.ui->MenuItem_ImportOptions_AlignLeft->isChecked());
  // This checks a lower bound on the docked options frame's width, not an exact width.
  EXPECT_GE(w.SidePanels()->Panel(F::Options)->widget()->width(), 412);
}

// A right click on each title strip must open no popup. A context menu event the strip leaves
// unhandled would pass on to the enclosing QMainWindow, which by default shows a menu of its
// docks.
TEST(MainFormDocks, TheTitleStripsOfferNoMenuOfTheirOwn) {
  MainFormFixture f;
  f.ShowAndStart();
  Settle();
  TTW_MainForm& w = *f.Window;
  for (F which : {F::Options, F::Preview}) {
    QDockWidget* panel = w.SidePanels()->Panel(which);
    QWidget* strip = panel->titleBarWidget();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(strip->isVisible());
    // A right click on the strip, as the window system delivers it.
    const QPoint at = strip->rect().center();
    // The event is sent directly with both a local and a global position, so no real mouse is
    // needed offscreen.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, strip->mapToGlobal(at));
    QApplication::sendEvent(strip, &click);
    QWidget* popup = QApplication::activePopupWidget();
    auto* menu = qobject_cast<QMenu*>(popup);
    EXPECT_EQ(popup, nullptr) << "a menu of " << (menu ? menu->actions().size() : 0)
                              << " items opened";
    // Any popup that did open is closed, so it cannot grab input meant for the next panel.
    if (popup) popup->close();
    EXPECT_TRUE(InPanel(w, which)) << "the panel stays where the settings put it";
  }
}

// The steps build on one another: align right, detach the preview, close its window, hide and show
// the options frame with its button, then bring the preview back. Each step is followed by Settle
// before anything is checked.
TEST(MainFormDocks, MenuAndButtonsMoveAndToggleTheFrames) {
  MainFormFixture f;
  f.ShowAndStart();
  Settle();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;

  // "Align Right" moves the preview at once and checks the item.
  w.ui->MenuItem_ImportPReview_AlignRight->trigger();
  Settle();
  EXPECT_EQ(w.SidePanels()->CurrentDock(F::Preview), TW_DockSide::Right);
  EXPECT_TRUE(w.ui->MenuItem_ImportPReview_AlignRight->isChecked());
  EXPECT_FALSE(w.ui->MenuItem_ImportPReview_AlignBottom->isChecked());
  // The right alignment is stored as 4 in the preview layout setting.
  EXPECT_EQ(o.ImportPreviewLayout.EquivFrame_Align, 4);

  // "Embedded" puts the preview into its own window; the align items go grey.
  w.ui->MenuItem_ImportPreview_ToggleEmbed->trigger();
  Settle();
  QWidget* window = w.SidePanels()->Window(F::Preview);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(o.PreviewFrameContainer, 1);
  EXPECT_FALSE(w.ui->MenuItem_ImportPreview_ToggleEmbed->isChecked());
  EXPECT_FALSE(w.ui->MenuItem_ImportPReview_AlignRight->isEnabled());
  EXPECT_TRUE(w.ui->Button_Preview->isChecked());

  // Its title bar's close clears the setting and lifts the button.
  window->close();
  Settle();
  EXPECT_FALSE(o.ShowPreviewFrame);
  EXPECT_FALSE(w.ui->Button_Preview->isChecked());
  EXPECT_FALSE(w.ui->MenuItem_ImportPreview_Show->isChecked());

  // The options button hides and shows the options frame.
  w.ui->Button_ImportOptions->click();
  Settle();
  EXPECT_FALSE(o.ShowImportOptionsFrame);
  EXPECT_FALSE(w.ui->Button_ImportOptions->isChecked());
  EXPECT_FALSE(InPanel(w, F::Options));
  w.ui->Button_ImportOptions->click();
  Settle();
  EXPECT_TRUE(o.ShowImportOptionsFrame);
  EXPECT_TRUE(w.ui->Button_ImportOptions->isChecked());
  EXPECT_TRUE(InPanel(w, F::Options));

  // The preview's "Show" brings it back in its window.
  w.ui->MenuItem_ImportPreview_Show->trigger();
  Settle();
  EXPECT_TRUE(o.ShowPreviewFrame);
  ASSERT_NE(w.SidePanels()->Window(F::Preview), nullptr);
  EXPECT_TRUE(w.ui->Button_Preview->isChecked());
}

// Unlike the frames, these checks run without Settle, so the close buttons and View items must
// hide and show the quick panels and update their settings at once.
TEST(MainFormDocks, QuickPanelsFollowTheirSettings) {
  MainFormFixture f;
  f.ShowAndStart();
  Settle();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;
  EXPECT_FALSE(w.ui->Panel_QuickSubject->isHidden());
  EXPECT_FALSE(w.ui->Panel_QuickDescription->isHidden());

  w.ui->Button_QuickSubject_Close->click();
  EXPECT_FALSE(o.ShowQuickSubject);
  EXPECT_TRUE(w.ui->Panel_QuickSubject->isHidden());
  EXPECT_FALSE(w.ui->MenuItem_View_QuickSubject->isChecked());
  w.ui->MenuItem_View_QuickSubject->trigger();
  EXPECT_TRUE(o.ShowQuickSubject);
  EXPECT_FALSE(w.ui->Panel_QuickSubject->isHidden());

  w.ui->Button_QuickDescription_Close->click();
  EXPECT_FALSE(o.ShowQuickDescription);
  EXPECT_TRUE(w.ui->Panel_QuickDescription->isHidden());
  w.ui->MenuItem_View_QuickDescription->trigger();
  EXPECT_TRUE(o.ShowQuickDescription);
  // Both together.
  EXPECT_FALSE(w.ui->Panel_QuickSubject->isHidden());
  EXPECT_FALSE(w.ui->Panel_QuickDescription->isHidden());
}

// setup only supplies the temporary folder that holds the settings store. first moves the options
// dock to the right and detaches the preview, and again then reads the same store.
TEST(MainFormDocks, ARestartReopensEveryFrameWhereItWas) {
  MainFormFixture setup;
  const QString store = setup.Dir.path() + "/registry.sqlite";
  {
    MainFormFixture first({}, store);
    first.ShowAndStart();
    Settle();
    TTW_MainForm& w = *first.Window;
    w.ui->MenuItem_ImportOptions_AlignRight->trigger();
    w.ui->MenuItem_ImportPreview_ToggleEmbed->trigger();
    Settle();
    ASSERT_NE(w.SidePanels()->Window(F::Preview), nullptr);
    // CloseWindow followed by Settle lets the close finish before the fixture goes out of scope.
    first.CloseWindow();
    Settle();
  }
  MainFormFixture again({}, store);
  again.ShowAndStart();
  Settle();
  TTW_MainForm& w = *again.Window;
  // After the restart both frames must be shown again: the preview in its own visible window and
  // the options docked right, with the matching menu item checked.
  EXPECT_TRUE(again.Globals->Observer.ShowPreviewFrame);
  EXPECT_TRUE(again.Globals->Observer.ShowImportOptionsFrame);
  ASSERT_NE(w.SidePanels()->Window(F::Preview), nullptr);
  EXPECT_TRUE(w.SidePanels()->Window(F::Preview)->isVisible());
  EXPECT_TRUE(InPanel(w, F::Options));
  EXPECT_EQ(w.SidePanels()->CurrentDock(F::Options), TW_DockSide::Right);
  EXPECT_TRUE(w.ui->MenuItem_ImportOptions_AlignRight->isChecked());
}

}  // namespace
