// The main window's grid events and thumbnail commands, offscreen over generated pictures with
// the real grid, loader and settings: clicks spread over the selection with or without a
// settings announcement, the popup menu's items and enabling, the file commands under the
// file-job guard with the loading restarted, and the drag, double click and loading events.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDrag>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QUrl>

#include "app/helpers/thumb_menu_rules.h"
#include "app/import/thumb_file_commands.h"
#include "app/settings/observer.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "common/sandbox_home.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_infoform.h"
#include "ui_tw_mainform.h"

namespace {

using C = TW_ThumbCommand;
using Answer = TW_UserPrompter::Answer;

// The window showing Count generated pictures of its own folder, loaded; the settings'
// announcements counted.
class ThumbsWindow {
 public:
  // Writes the pictures before the window exists, with widths 64 + 8 * i (picture 2 is 80x48), so
  // no two files are the same size. It waits for the start-up load, then browses the folder and
  // waits again. The announcement counter is wrapped in only afterwards, so start-up announcements
  // are not counted.
  explicit ThumbsWindow(int Count) : home_(root_.path()) {
    QDir().mkpath(Folder());
    for (int i = 0; i < Count; ++i)
      fixtures::WriteJpeg(Pic(i), fixtures::Sized(64 + 8 * i, 48));
    f_ = std::make_unique<MainFormFixture>();
    f_->ShowAndStart();
    EXPECT_TRUE(f_->WaitUntilLoaded());
    W().Grid()->BrowseFolder(Folder());
    EXPECT_TRUE(f_->WaitUntilLoaded());
    // Keeps the window's own handler and calls it after counting, when one is set, so controls are
    // still mirrored while the announcements are counted.
    TTW_Observer::Event mirror = Observer().OnChange;
    Observer().OnChange = [this, mirror](TTW_Observer* Sender) {
      ++Changes;
      if (mirror) mirror(Sender);
    };
  }

  TTW_MainForm& W() { return *f_->Window; }
  TLumigrid& Grid() { return *W().Grid(); }
  TTW_Observer& Observer() { return f_->Globals->Observer; }
  FakeUiServices& Ui() { return f_->Ui; }
  MainFormFixture& Fixture() { return *f_; }
  QString Folder() const { return root_.filePath(QStringLiteral("pics")); }
  QString Pic(int I) const { return Folder() + QStringLiteral("/p%1.jpg").arg(I); }
  // The visible index of picture I (the window sorts by date).
  int Index(int I) { return Grid().FindVisibleIndex(Pic(I)); }
  TThumbEx* Item(int I) { return Grid().GetVisibleItem(Index(I)); }
  // Clears first, so the selection holds exactly the listed pictures and nothing left over from an
  // earlier step.
  void Select(std::initializer_list<int> Pictures) {
    Grid().ClearSelection();
    for (int i : Pictures) Grid().SelectItem(Index(i));
  }
  // A left click on the centre of a part (item-local rectangle) of picture I's thumbnail.
  void ClickPart(int I, QRect Part) {
    const int v = Index(I);
    const QPoint p(Grid().ItemToClientX(Part.center().x(), v), Grid().ItemToClientY(Part.center().y(), v));
    QTest::mouseClick(&Grid(), Qt::LeftButton, Qt::NoModifier, p);
  }
  // Reads the action's current state, so callers refresh the popup's enabling
  // (PopupMenu_ThumbsPopup) before asking.
  bool Enabled(C Command) { return W().ThumbCommandAction(Command)->isEnabled(); }

  int Changes = 0;

 private:
  // Declared before home_ because home_ is built from its path. f_ is declared last so the window
  // is destroyed first, before the sandbox home and the folder go away.
  QTemporaryDir root_;
  SandboxHome home_;
  std::unique_ptr<MainFormFixture> f_;
};

// Starts with nothing checked. A click on one selected item's check box checks all three selected
// items and announces once.
TEST(MainFormThumbs, CheckAndRotateClicksSpreadOverTheSelectionAndOnlyChecksAnnounce) {
  ThumbsWindow t(5);
  t.Grid().CheckAll(false);
  t.Select({0, 2, 3});
  t.ClickPart(2, t.Item(2)->CheckRect);
  for (int i : {0, 2, 3}) EXPECT_TRUE(t.Item(i)->Checked) << i;
  EXPECT_FALSE(t.Item(1)->Checked);
  EXPECT_FALSE(t.Item(4)->Checked);
  EXPECT_EQ(t.Changes, 1);

  // An unselected item's click leaves the selection alone and adds a second announcement.
  t.ClickPart(4, t.Item(4)->CheckRect);  // not selected: only it
  EXPECT_TRUE(t.Item(4)->Checked);
  EXPECT_FALSE(t.Item(1)->Checked);
  EXPECT_EQ(t.Changes, 2);

  // A rotate click spreads the same mark over the selection, but the announcement count stays at
  // two.
  t.ClickPart(3, t.Item(3)->RotateLeftRect);
  const std::uint8_t mark = t.Item(3)->Rotation;
  EXPECT_NE(mark, rotNone);
  for (int i : {0, 2}) EXPECT_EQ(t.Item(i)->Rotation, mark) << i;
  EXPECT_EQ(t.Item(1)->Rotation, rotNone);
  EXPECT_EQ(t.Changes, 2) << "a rotation mark is no settings change";
  EXPECT_EQ(t.Grid().Lists().CheckInvariants(), QString());
}

// Each entry of the rules table must have an action whose text is exactly its caption.
TEST(MainFormThumbs, ThePopupHoldsEveryCommandAndEnablesThemByTheRules) {
  ThumbsWindow t(3);
  for (const TW_ThumbMenuEntry& entry : TW_ThumbMenuEntries()) {
    QAction* action = t.W().ThumbCommandAction(entry.Command);
    ASSERT_NE(action, nullptr) << entry.Caption;
    EXPECT_EQ(action->text(), QString::fromLatin1(entry.Caption));
  }
  EXPECT_EQ(t.W().ThumbCommandAction(C::CheckAll)->shortcut(), QKeySequence("Ctrl+A"));

  // With no selection, the item-bound commands are disabled while Refresh stays enabled.
  t.Grid().ClearSelection();
  t.W().PopupMenu_ThumbsPopup();
  EXPECT_FALSE(t.Enabled(C::View));
  EXPECT_FALSE(t.Enabled(C::OtherAction));
  EXPECT_TRUE(t.Enabled(C::Refresh));

  // With one item selected but the check boxes hidden, the check commands that need boxes are off.
  // Inverting and re-enabling the boxes stay available.
  t.Select({1});
  t.Observer().SetShowCheckBoxes(false);
  t.W().PopupMenu_ThumbsPopup();
  EXPECT_TRUE(t.Enabled(C::View));
  EXPECT_TRUE(t.Enabled(C::OtherAction));
  EXPECT_FALSE(t.Enabled(C::CheckAll));
  EXPECT_FALSE(t.Enabled(C::ClearChecked));
  EXPECT_TRUE(t.Enabled(C::InvertChecking));
  EXPECT_TRUE(t.Enabled(C::EnableCheckBoxes));

  // The shared Browse Source action of the File menu keeps working in camera mode.
  t.Observer().BrowseMode = 1;
  // The mode is written directly, without the setter, and the popup is re-evaluated. Only its
  // folder commands turn off, while the File menu's retrieve action stays enabled.
  t.W().PopupMenu_ThumbsPopup();
  EXPECT_FALSE(t.Enabled(C::OtherAction));
  EXPECT_FALSE(t.Enabled(C::BrowseSource));
  EXPECT_TRUE(t.W().ui->Act_RetrieveThumbs->isEnabled());
}

TEST(MainFormThumbs, ThePopupsCaptionItemsAreCheckedAndMirroredLikeTheViewMenus) {
  ThumbsWindow t(2);
  TTW_Observer& o = t.Observer();
  int environmentChanges = 0;
  TTW_Observer::Event mirror = o.OnEnvironmentChange;
  o.OnEnvironmentChange = [&](TTW_Observer* Sender) {
    ++environmentChanges;
    if (mirror) mirror(Sender);
  };
  QMenu* captions = t.W().PopupMenu_Thumbs_Captions;
  ASSERT_NE(captions, nullptr);
  const QList<QAction*> items = captions->actions();
  QStringList texts;
  for (QAction* a : items) texts << a->text();
  ASSERT_EQ(texts, (QStringList{"Name", "Date", "Exif Date", "Size", "Title", "Author", "Comment"}));
  // Kept in the same order as the expected texts, so items[i] pairs with flags[i].
  const TLG_Thumb_CaptionsSetting flags[] = {cap_ShowFileName,      cap_ShowDateTime,
                                         cap_ShowEXIFDateTime,  cap_ShowFileSize,
                                         cap_ShowEXIF_XPTitle,  cap_ShowEXIF_XPAuthor,
                                         cap_ShowEXIF_XPComment};

  // Settings into the popup: its items carry the check marks of the flags.
  const TLG_Thumb_CaptionsSettings chosen{cap_ShowFileName, cap_ShowFileSize, cap_ShowEXIF_XPAuthor};
  // Going through the setter lets the mirroring put the check marks on the popup's items.
  o.SetCaptions(chosen);
  for (int i = 0; i < 7; ++i) {
    EXPECT_TRUE(items[i]->isCheckable()) << i;
    EXPECT_EQ(items[i]->isChecked(), chosen.contains(flags[i])) << i;
  }

  // Chosen in the popup as the user does: the popup, its "Captions" submenu, "Exif Date".
  QMenu* popup = t.W().PopupMenu_Thumbs;
  // The popup opens at a grid point in global coordinates, and a click on the submenu's own action
  // opens "Captions".
  popup->popup(t.Grid().mapToGlobal(QPoint(10, 10)));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
  QTest::mouseClick(popup, Qt::LeftButton, {},
                    popup->actionGeometry(captions->menuAction()).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return captions->isVisible(); }, 2000));
  // The count is taken only once the submenu is open, so only the item click is measured.
  const int before = environmentChanges;
  QTest::mouseClick(captions, Qt::LeftButton, {}, captions->actionGeometry(items[2]).center());
  EXPECT_TRUE(o.Captions.contains(cap_ShowEXIFDateTime));
  EXPECT_EQ(environmentChanges, before + 1) << "one announcement, no echo";
  EXPECT_TRUE(items[2]->isChecked());
  // Index 2 of the View menu and of the combo box is "Exif Date" too, so all three places must
  // agree.
  EXPECT_TRUE(t.W().ui->MenuItem_View_Captions->actions()[2]->isChecked()) << "the View menu too";
  EXPECT_TRUE(t.W().ui->CheckedComboBox_Captions->IsChecked(2));
  EXPECT_EQ(t.Grid().ThumbCaption_Settings(), o.Captions);
  popup->close();
}

TEST(MainFormThumbs, CheckAndRotationCommands) {
  ThumbsWindow t(4);
  auto marks = [&] {
    QString s;
    // Builds one digit per visible item from its Rotation, in visible order, so the four-character
    // strings compare the whole grid at once.
    for (int i = 0; i < t.Grid().VisibleCount(); ++i) s += QString::number(t.Grid().GetVisibleItem(i)->Rotation);
    return s;
  };
  t.W().RunThumbCommand(C::RotateAllLeft);
  EXPECT_EQ(marks(), "2222");
  t.W().RunThumbCommand(C::RotateAllRight);
  EXPECT_EQ(marks(), "0000");
  t.W().RunThumbCommand(C::RotateAllNone);
  EXPECT_EQ(marks(), "1111");

  // All four start checked. Unchecking the two selected leaves 2 and announces once.
  t.Select({1, 2});
  t.W().RunThumbCommand(C::UncheckSelected);
  EXPECT_EQ(t.Grid().CheckedCount(), 2);
  EXPECT_EQ(t.Changes, 1);
  // Inverting swaps the marks, so the two selected become checked and the others unchecked, with a
  // second announcement.
  t.W().RunThumbCommand(C::InvertChecking);
  EXPECT_TRUE(t.Item(1)->Checked && t.Item(2)->Checked && !t.Item(0)->Checked);
  EXPECT_EQ(t.Changes, 2);

  // The shortcuts act on the grid: Ctrl+A checks all, Ctrl+I inverts (the window's own Ctrl+I
  // is not triggered as well), Ctrl+U unchecks all.
  int imports = 0;
  QObject::connect(t.W().ui->Act_DoImport, &QAction::triggered, [&] { ++imports; });
  t.Grid().setFocus();
  QTest::keyClick(&t.Grid(), Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(t.Grid().CheckedCount(), 4);
  QTest::keyClick(&t.Grid(), Qt::Key_U, Qt::ControlModifier);
  EXPECT_EQ(t.Grid().CheckedCount(), 0);
  QTest::keyClick(&t.Grid(), Qt::Key_I, Qt::ControlModifier);
  EXPECT_EQ(t.Grid().CheckedCount(), 4);
  EXPECT_EQ(imports, 0);

  // "Check > All" by its shortcut does nothing while the check boxes are hidden.
  t.W().RunThumbCommand(C::UncheckSelected);
  t.Observer().SetShowCheckBoxes(false);
  const int changes = t.Changes;
  t.W().RunThumbCommand(C::CheckAll);
  EXPECT_EQ(t.Grid().CheckedCount(), 2);
  EXPECT_EQ(t.Changes, changes);

  // "Enable Check Boxes" and the View menu's items invert the settings; the mirroring keeps
  // the check marks of all four items.
  t.W().ThumbCommandAction(C::EnableCheckBoxes)->trigger();
  EXPECT_TRUE(t.Observer().ShowCheckBoxes);
  EXPECT_TRUE(t.W().ui->MenuItem_View_Thumbnails_CheckBoxes->isChecked());
  const bool rotate = t.Observer().ShowRotateButtons;
  // The View menu's rotate item must flip the setting, the popup's check mark and the grid's
  // buttons together.
  t.W().ui->MenuItem_View_Thumbnails_RotateButtons->trigger();
  EXPECT_EQ(t.Observer().ShowRotateButtons, !rotate);
  EXPECT_EQ(t.W().ThumbCommandAction(C::EnableManualRotation)->isChecked(), !rotate);
  EXPECT_EQ(t.Grid().ShowRotateButtons(), !rotate);
}

TEST(MainFormThumbs, RecycleRunsUnderTheJobGuardAndTheReloadDropsTheThumbnails) {
  ThumbsWindow t(3);
  QList<bool> guarded;
  auto progress = t.Grid().ShellProcessor()->OnProgress;
  // Wraps the processor's progress callback to record, at each report, whether the job guard was
  // running, then forwards to the original callback.
  t.Grid().ShellProcessor()->OnProgress = [&](TLumigridShellProcessor* S, int P) {
    guarded.append(t.W().JobGuard.Running());
    progress(S, P);
  };
  t.Select({0, 2});
  // Answering No shows the question with the count of selected files, but no file is touched and
  // no progress is reported.
  t.Ui().answers = {Answer::No};
  t.W().RunThumbCommand(C::Recycle);
  EXPECT_EQ(t.Ui().questions, QStringList{"Are you sure you want to Send 2 files to Recycle Bin?"});
  EXPECT_TRUE(QFileInfo::exists(t.Pic(0)) && QFileInfo::exists(t.Pic(2)));
  EXPECT_TRUE(guarded.isEmpty());

  // Answering Yes removes both files. Every progress report came inside the guard, the guard is
  // released afterwards, and the reload leaves the one remaining picture.
  t.Ui().answers = {Answer::Yes};
  t.W().RunThumbCommand(C::Recycle);
  EXPECT_FALSE(QFileInfo::exists(t.Pic(0)) || QFileInfo::exists(t.Pic(2)));
  EXPECT_FALSE(guarded.isEmpty());
  EXPECT_FALSE(guarded.contains(false));
  EXPECT_FALSE(t.W().JobGuard.Running());
  ASSERT_TRUE(t.Fixture().WaitUntilLoaded());
  EXPECT_EQ(t.Grid().ItemCount(), 1);
  EXPECT_EQ(t.W().ui->Panel_ThumbsReady->text(), "Ready");
  EXPECT_TRUE(t.Ui().messages.isEmpty()) << t.Ui().messages.join('\n').toStdString();
}

TEST(MainFormThumbs, ACommandDuringAFileJobRunsWhenTheJobEnds) {
  ThumbsWindow t(2);
  t.Grid().CheckAll(false);
  {
    // While the scope lives, the command is held back and nothing is checked. It runs when the
    // scope ends, so both items are checked after the block.
    TW_FileJobGuard::Scope job(t.W().JobGuard);
    t.W().RunThumbCommand(C::CheckAll);
    EXPECT_EQ(t.Grid().CheckedCount(), 0);
  }
  EXPECT_EQ(t.Grid().CheckedCount(), 2);
}

TEST(MainFormThumbs, EditOpensTheSelectedPicturesInTurnAndExploreShowsTheFolder) {
  ThumbsWindow t(3);
  QList<int> pauses;
  // Replaces the delay so each pause is recorded and its continuation runs at once. The test then
  // needs no real waiting.
  t.W().ThumbFiles->After = [&](int Ms, const std::function<void()>& Then) {
    pauses.append(Ms);
    Then();
  };
  t.Select({2, 0, 1});
  // Files open in selection order (2, 0, 1), with a 1600 ms pause before the first and 800 ms
  // before each later one.
  t.W().RunThumbCommand(C::Edit);
  EXPECT_EQ(t.Ui().openedFiles, (QStringList{t.Pic(2), t.Pic(0), t.Pic(1)}));
  EXPECT_EQ(pauses, (QList<int>{1600, 800, 800}));

  // Nothing clicked since the listing: the first selected thumbnail's folder.
  t.W().RunThumbCommand(C::Explore);
  EXPECT_EQ(t.Ui().explored, QStringList{t.Folder() + "/"});
}

TEST(MainFormThumbs, RefreshWithoutThumbnailsBrowsesTheSourceFolder) {
  ThumbsWindow t(2);
  t.Observer().SetSrcPath(t.Folder());
  // With the grid empty, Refresh falls back to browsing the stored source path, which yields both
  // pictures again.
  t.W().RunThumbCommand(C::ClearAll);
  EXPECT_EQ(t.Grid().ItemCount(), 0);
  t.W().RunThumbCommand(C::Refresh);
  ASSERT_TRUE(t.Fixture().WaitUntilLoaded());
  EXPECT_EQ(t.Grid().ItemCount(), 2);
}

TEST(MainFormThumbs, CacheCleaningAsksThenRestartsTheLoading) {
  ThumbsWindow t(2);
  // Deleting a file first leaves a cache entry with no picture behind it. After the cleaning
  // question is answered Yes, the reload shows only the one remaining picture.
  ASSERT_TRUE(QFile::remove(t.Pic(1)));
  t.Ui().answers = {Answer::Yes};
  t.W().ui->MenuItem_CleanDatabase->trigger();
  EXPECT_EQ(t.Ui().questions.size(), 1);
  ASSERT_TRUE(t.Fixture().WaitUntilLoaded());
  EXPECT_EQ(t.Grid().ItemCount(), 1);
}

TEST(MainFormThumbs, DoubleClickPreviewsAndADragOffersCopiesAndEndsItsMark) {
  ThumbsWindow t(2);
  int previews = 0;
  QObject::connect(t.W().ui->Act_OpenPicPreview, &QAction::triggered, [&] { ++previews; });
  // A double click only triggers the preview action, so its trigger count proves the route.
  t.Grid().OnDblClick(&t.Grid());
  EXPECT_EQ(previews, 1);

  t.Select({1});
  bool markedDuringDrag = false;
  QList<QUrl> urls;
  // Stands in for the drag's execution. It captures the "drag from here" mark while the drag runs
  // and checks that only copying is offered.
  t.Grid().DragExecutor = [&](QDrag& Drag, Qt::DropActions Supported, Qt::DropAction) {
    markedDuringDrag = t.W().DragStartedHere;
    urls = Drag.mimeData()->urls();
    EXPECT_EQ(Supported, Qt::CopyAction);
    return Qt::CopyAction;  // dropped in another program
  };
  t.Grid().OnDragRequest(&t.Grid());
  EXPECT_TRUE(markedDuringDrag);
  EXPECT_EQ(urls, QList<QUrl>{QUrl::fromLocalFile(t.Pic(1))});
  // The mark is cleared once the drag returns, so a later drop is not mistaken for one from the
  // grid.
  EXPECT_FALSE(t.W().DragStartedHere) << "a later drop from another program is taken";
}

TEST(MainFormThumbs, AClickFeedsThePreviewAndAShowingInformationWindow) {
  ThumbsWindow t(3);
  QStringList previewed;
  // Records clicked items instead of showing them, so the preview feed can be checked without a
  // preview panel.
  t.W().ShowClickedInPreview = [&](TThumbEx* Clicked) { previewed << Clicked->FileName_Full; };
  t.ClickPart(1, t.Item(1)->PictureRect);
  EXPECT_EQ(previewed, QStringList{t.Pic(1)});
  EXPECT_EQ(t.Grid().InfoForm, nullptr) << "a click opens no information window";

  // Only the info button opens the window. A later picture click while it shows both retargets it
  // and feeds the preview.
  t.ClickPart(0, t.Item(0)->InfoRect);  // the info button opens it
  ASSERT_TRUE(t.Grid().InfoShowing());
  t.ClickPart(2, t.Item(2)->PictureRect);
  EXPECT_EQ(t.Grid().InfoForm->FileName, t.Pic(2));
  EXPECT_EQ(previewed.last(), t.Pic(2));
}

TEST(MainFormThumbs, TheThumbnailsButtonOpensThePopupWithItsItemsEnabledByTheRules) {
  ThumbsWindow t(2);
  t.Grid().ClearSelection();
  // The button opens the popup asynchronously, so the test waits until it is visible before
  // reading the enabling.
  t.W().ui->button_ThumbsMenu->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return t.W().PopupMenu_Thumbs->isVisible(); }, 2000));
  EXPECT_FALSE(t.Enabled(C::View));
  EXPECT_TRUE(t.Enabled(C::Select));
  t.W().PopupMenu_Thumbs->close();
}

}  // namespace
