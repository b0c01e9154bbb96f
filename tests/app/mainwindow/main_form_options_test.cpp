// The import options frame in the main window: made with the window, mirrored by the window's
// settings handling while it is shown, its typed texts announced at the scheduler's tick without
// rewriting them, and "Options.." bringing up its window.
#include "app/frames/import_options_frame.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include "common/main_form_fixture.h"
#include "ui_tw_mainform.h"

namespace {

TEST(MainFormOptions, TheWindowMakesTheFrameHiddenAndWithoutAHost) {
  MainFormFixture f;
  TTw_ImportOptionsFrame* frame = f.Window->OptionsFrame();
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(f.Window->ImportOptionsFrame.data(), frame);
  EXPECT_EQ(frame->objectName(), kTW_ImportOptionsFrameName);
  EXPECT_FALSE(frame->Shown);
  EXPECT_EQ(frame->Host(), nullptr);
}

TEST(MainFormOptions, ChangesReachTheShownFrameAndItsTypingIsAnnouncedAtTheTick) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;
  TTw_ImportOptionsFrame& frame = *w.OptionsFrame();
  QPointer<QWidget> window = frame.CreateWindowHost(&w);
  frame.ShowIn(window);
  ASSERT_TRUE(o.IsFormOpen(kTW_ImportOptionsFrameName));

  // A change made elsewhere is mirrored into the frame's edits.
  o.SetFolderSubject("Lake");
  o.SetMinorSubject("Swim");
  EXPECT_EQ(frame.Edit_FolderSubject->text(), "Lake");
  EXPECT_EQ(frame.Edit_minorSubject->text(), "Swim");

  // Typing in the frame: nothing announced until the tick, then once, the edit left as typed.
  int changes = 0;
  auto announce = o.OnChange;
  o.OnChange = [&](TTW_Observer* Sender) {
    ++changes;
    announce(Sender);
  };
  frame.Edit_FolderSubject->setFocus();
  frame.Edit_FolderSubject->selectAll();
  QTest::keyClicks(frame.Edit_FolderSubject, "Harbour");
  frame.Edit_FolderSubject->setCursorPosition(2);
  QTest::keyClicks(frame.Edit_Author, "Ann");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(f.Globals->Scheduler.Control, &frame);
  f.Globals->Scheduler.Tick();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(o.GetFolderSubject(), "Harbour");
  EXPECT_EQ(o.GetAuthor(), "Ann");
  EXPECT_EQ(frame.Edit_FolderSubject->text(), "Harbour");
  EXPECT_EQ(frame.Edit_FolderSubject->cursorPosition(), 2);
  EXPECT_EQ(w.ui->Edit_subject->text(), "Harbour");
  EXPECT_TRUE(o.IsFormOpen(kTW_ImportOptionsFrameName));
  frame.CloseFrame();
}

TEST(MainFormOptions, OptionsBringsUpTheFramesOwnWindowOrShowsBothFrames) {
  MainFormFixture f;
  TTW_Observer& o = f.Globals->Observer;
  o.ShowImportOptionsFrame = false;
  o.ShowPreviewFrame = false;
  o.OptionsFrameContainer = 1;
  f.ShowAndStart();
  TTw_ImportOptionsFrame& frame = *f.Window->OptionsFrame();
  ASSERT_FALSE(frame.Shown);

  // Neither frame shown: both are shown, the options frame in its own window.
  f.Window->ui->Act_OpenOptions->trigger();
  ASSERT_TRUE(frame.Shown);
  EXPECT_TRUE(o.ShowPreviewFrame);
  QPointer<QWidget> window = frame.Host();
  ASSERT_EQ(TW_FrameHostKindOf(window), TW_FrameHostKind::Window);

  // Its window open but out of sight: brought up, nothing else changes.
  window->hide();
  f.Window->ui->Act_OpenOptions->trigger();
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(frame.Host(), window.data());
  frame.CloseFrame();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(window);
  EXPECT_FALSE(frame.Shown);
}

TEST(MainFormOptions, ClosingTheWindowWithTheFrameInItsOwnWindowLosesNothing) {
  MainFormFixture f;
  f.ShowAndStart();
  TTw_ImportOptionsFrame& frame = *f.Window->OptionsFrame();
  frame.ShowIn(frame.CreateWindowHost(f.Window.get()));
  f.CloseWindow();  // the frame goes with the window that made it, its host never deletes it
  SUCCEED();
}

}  // namespace
