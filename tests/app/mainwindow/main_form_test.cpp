// The main window's life cycle (first show, start-up, close), settings mirroring without echoes,
// the deferred subject edit, and the file-job guard, offscreen over a store of its own.
#include "app/mainwindow/tw_mainform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "app/frames/side_panels.h"
#include "app/settings/registry.h"
#include "app/skins/skins.h"
#include "app/widgets/checked_combo_box.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "common/scripted_prompter.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

QString MakePictures(const QString& Folder, int Count) {
  QDir().mkpath(Folder);
  for (int i = 0; i < Count; ++i)
    fixtures::WriteJpeg(QStringLiteral("%1/p%2.jpg").arg(Folder).arg(i, 3, 10, QLatin1Char('0')),
                        fixtures::Sized(320, 240));
  return Folder;
}

TEST(MainForm, CreationSizesTheWindowFromTheScreenAndLoadsNothingYet) {
  MainFormFixture f;
  TTW_MainForm& w = *f.Window;
  EXPECT_EQ(w.objectName(), kTW_MainFormName);
  EXPECT_FALSE(w.FormLoaded);
  EXPECT_EQ(w.width(), 900);
  const int screenHeight = w.WindowScreen()->geometry().height();
  EXPECT_EQ(w.height(), std::max(580, std::min(800, int(std::nearbyint(0.9 * screenHeight)))));
  // The grid's cache is in the work folder, the planning reads the grid.
  EXPECT_TRUE(QDir(f.Globals->Paths.WorkFolder + "LGthumbs2").exists());
  EXPECT_NE(f.Globals->FoldersManager.Browser, nullptr);
}

TEST(MainForm, FirstShowLoadsTheSettingsAndTheTimerBrowsesTheSource) {
  MainFormFixture setup;
  const QString pictures = MakePictures(setup.Dir.path() + "/card/DCIM/100TEST", 3);
  // Started on the card: its camera folder becomes the source and is browsed with sub-folders.
  MainFormFixture f({setup.Dir.path() + "/card"});
  f.Window->show();
  EXPECT_TRUE(f.Globals->Observer.IsFormOpen(kTW_MainFormName));
  EXPECT_EQ(f.Globals->Observer.SrcPath, setup.Dir.path() + "/card/DCIM/");
  EXPECT_TRUE(f.Window->AutoBrowse);
  EXPECT_TRUE(f.Window->Timer_Restore.isActive());
  EXPECT_EQ(f.Window->Timer_Restore.interval(), 350);
  f.Window->Timer_RestoreTimer();
  EXPECT_TRUE(f.Window->FormLoaded);
  ASSERT_TRUE(f.WaitUntilLoaded());
  EXPECT_EQ(f.Window->Grid()->Lists().ItemCount(), 3);
  EXPECT_EQ(f.Window->StatusText().trimmed(), "You will COPY 3 (of 3) files into 1 folders.");
}

TEST(MainForm, AMissingFolderArgumentStartsOnTheStoredSourceWithoutAMessage) {
  MainFormFixture f({"/nonexistent/folder/photo.jpg"});
  f.ShowAndStart();
  EXPECT_FALSE(f.Window->AutoBrowse);
  EXPECT_TRUE(f.Ui.messages.isEmpty());
  EXPECT_TRUE(f.Window->isVisible());
}

TEST(MainForm, StoredBoundsOffTheScreenStillGiveAWindowOnIt) {
  MainFormFixture setup;
  const QString store = setup.Dir.path() + "/registry.sqlite";
  {
    MainFormFixture first({}, store);
    first.ShowAndStart();
    TTW_FormLayout& layout = first.Globals->Observer.MainFormLayout;
    first.CloseWindow();
    (void)layout;
  }
  {
    // Bounds and codes no window could use, written as a damaged store would hold them.
    MainFormFixture edit({}, store);
    edit.Window->show();
    TTW_Observer& o = edit.Globals->Observer;
    const QSize screen = edit.Window->WindowScreen()->geometry().size();
    o.MainFormLayout.L = -70000;
    o.MainFormLayout.T = 90000;
    o.MainFormLayout.W = 640;
    o.MainFormLayout.H = 480;
    o.MainFormLayout.SW = screen.width();
    o.MainFormLayout.SH = screen.height();
    o.SaveToRegistry();
    edit.Window->Grid()->StopLoading();
    edit.Window.reset();  // gone without saving its own bounds over the damaged ones
  }
  MainFormFixture f({}, store);
  f.ShowAndStart();
  const QRect available = f.Window->WindowScreen()->availableGeometry();
  EXPECT_TRUE(available.intersects(QRect(f.Window->pos(), f.Window->size())))
      << f.Window->pos().x() << "," << f.Window->pos().y();
  EXPECT_EQ(f.Window->height(), 480);
}

TEST(MainForm, ClosingStopsLoadingThenDetachesThenSavesBoundsThenSettings) {
  MainFormFixture setup;
  const QString store = setup.Dir.path() + "/registry.sqlite";
  const QString folder = MakePictures(setup.Dir.path() + "/pics", 40);
  QStringList steps;
  bool loadingAtStop = true;
  int savedWidth = 0;
  {
    MainFormFixture f({folder}, store);
    f.ShowAndStart();
    f.Window->resize(870, 640);
    savedWidth = f.Window->width();
    ASSERT_TRUE(f.Window->ThumbsLoading);
    f.Window->OnCloseStep = [&](const QString& Step) {
      steps << Step;
      if (Step == "StopLoading") loadingAtStop = f.Window->Grid()->LoaderRunning();
    };
    f.Globals->Observer.SetThumbSize(175);
    f.CloseWindow();
  }
  EXPECT_EQ(steps, QStringList({"StopLoading", "DetachFrames", "SaveWindowBounds", "SaveToRegistry"}));
  EXPECT_FALSE(loadingAtStop);
  // The next run finds what the closed window saved.
  MainFormFixture next({}, store);
  next.Window->show();
  EXPECT_EQ(next.Globals->Observer.MainFormLayout.W, savedWidth);
  EXPECT_EQ(next.Globals->Observer.ThumbSize, 175);
}

TEST(MainForm, MirroringWritesEveryControlWithoutAnEcho) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;
  int changes = 0;
  o.OnChange = [&](TTW_Observer*) {
    ++changes;
    w.SettingsChanged();
  };
  {
    o.NotifyEnabled = false;  // set in bulk, as a load does
    o.Filter.Type = 6;
    o.SetBrowseMode(1);
    o.SetImportMode(0);
    o.SetThumbSort(stNameA);
    o.SetCaptions({});
    o.SetFolderSubject("Coast");
    o.SetMinorSubject("Day one");
    o.NotifyEnabled = true;
  }
  const int sortIndexBefore = w.ui->ComboBox_SortThumbs->currentIndex();
  o.NotifyChange();
  o.NotifyEnvironmentChange();
  EXPECT_EQ(changes, 1);  // no control handler announced anything back
  EXPECT_TRUE(f.Ui.messages.isEmpty());
  EXPECT_TRUE(f.Ui.folderChoices.isEmpty());
  EXPECT_EQ(w.ui->PageControl_BrowseMode->currentIndex(), 1);
  EXPECT_EQ(w.ui->Button_ok->text(), "MOVE..");
  EXPECT_TRUE(w.ui->MenuItem_ImportMode_Move->isChecked());
  EXPECT_EQ(w.ui->ComboBox_Filter->currentIndex(), 6);
  EXPECT_EQ(w.ui->Panel_ThumbsFilter_Status->text(), "ON");
  EXPECT_EQ(w.ui->ComboBox_SortThumbs->currentIndex(), sortIndexBefore);  // not offered: kept
  EXPECT_EQ(w.Grid()->SortType(), stNameA);
  EXPECT_EQ(w.ui->CheckedComboBox_Captions->CheckedCount(), 0);
  EXPECT_EQ(w.ui->CheckedComboBox_Captions->GetText(), "No Captions");
  EXPECT_EQ(w.ui->Edit_subject->text(), "Coast");
  EXPECT_EQ(w.ui->Edit_Description->text(), "Day one");
  EXPECT_TRUE(w.StatusText().contains("You will MOVE"));
  // The settings are what was set: nothing was written back by a control.
  EXPECT_EQ(o.Filter.Type, 6);
  EXPECT_EQ(o.ThumbSort, stNameA);
  EXPECT_TRUE(o.Captions.isEmpty());
}

TEST(MainForm, TypedSubjectIsAnnouncedAtTheNextTickWithoutRewritingTheEdit) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;
  // A stand-in for the options frame with its subject edit, shown and listed.
  QWidget frame;
  frame.setObjectName(kTW_ImportOptionsFrameName);
  auto* frameSubject = new QLineEdit(&frame);
  frameSubject->setObjectName("Edit_FolderSubject");
  w.ImportOptionsFrame = &frame;
  o.AddOpenForm(kTW_ImportOptionsFrameName);
  int changes = 0;
  o.OnChange = [&](TTW_Observer*) {
    ++changes;
    w.SettingsChanged();
  };

  // A text the settings store changed ("/" cannot be part of a folder name), so that a
  // mirroring into the edit being typed in would show.
  w.ui->Edit_subject->clear();
  w.ui->Edit_subject->setFocus();
  QTest::keyClicks(w.ui->Edit_subject, "Har/bour");
  w.ui->Edit_subject->setCursorPosition(3);
  EXPECT_EQ(o.GetFolderSubject(), "Har$bour");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(frameSubject->text(), "");

  f.Globals->Scheduler.Tick();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(frameSubject->text(), "Har$bour");
  EXPECT_EQ(w.ui->Edit_subject->text(), "Har/bour");
  EXPECT_EQ(w.ui->Edit_subject->cursorPosition(), 3);
  EXPECT_TRUE(o.IsFormOpen(kTW_MainFormName));
  w.ImportOptionsFrame = nullptr;
}

// One value stored with another type: the load applies every other value, the window starts
// whole, and the error is told once.
TEST(MainForm, AValueStoredWithAnotherTypeIsToldOnceAndStartUpFinishes) {
  MainFormFixture setup;
  const QString store = setup.Dir.path() + "/registry.sqlite";
  const QString pictures = MakePictures(setup.Dir.path() + "/pics", 3);
  const QString photos = setup.Dir.path() + "/photos/";
  QDir().mkpath(photos);
  {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", setup.Dir.path() + "/cache0", store, prompter);
    TTW_Observer& o = globals.Observer;
    o.SetSrcPath(pictures);    // stored after "ImportMode"
    o.SetDestPath(photos);
    o.SetFolderSubject("Coast");
    o.SetSkinCurrent(2);       // stored before it
    o.SetThumbSize(175);       // and the thumbnail options and the filter far after it
    o.Filter.Type = 4;  // "Non RAW": the pictures stay in sight
    o.SaveToRegistry();
    globals.Registry.RegWriteString("TTW_Observer", "ImportMode", "a");
  }
  MainFormFixture f({}, store);
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  TTW_Observer& o = f.Globals->Observer;
  EXPECT_EQ(f.Ui.messages, QStringList{"Invalid data type for 'ImportMode'"});
  EXPECT_TRUE(w.FormLoaded);
  // Every readable value, and the import mode it starts with, mirrored.
  EXPECT_EQ(o.SrcPath, pictures + "/");
  EXPECT_EQ(o.DestPath, photos);
  EXPECT_EQ(o.GetFolderSubject(), "Coast");
  EXPECT_EQ(o.ThumbSize, 175);
  EXPECT_EQ(w.Grid()->ThumbSize(), 175);
  EXPECT_EQ(w.ui->ComboBox_Filter->currentIndex(), 4);
  EXPECT_EQ(w.ui->Edit_subject->text(), "Coast");
  EXPECT_FALSE(w.ui->Edit_DestPath->text().isEmpty());
  EXPECT_FALSE(w.ui->Edit_SrcPath->text().isEmpty());
  EXPECT_EQ(o.ImportMode, 1);
  EXPECT_EQ(w.ui->Button_ok->text(), "COPY..");
  EXPECT_TRUE(w.ui->MenuItem_ImportMode_Copy->isChecked());
  // The skin, the side panels and the thumbnails.
  EXPECT_EQ(w.styleSheet(), StoredSkins()[2].StyleSheet);
  EXPECT_FALSE(w.SidePanels()->Panel(TW_SideFrame::Options)->isHidden());
  EXPECT_FALSE(w.SidePanels()->Panel(TW_SideFrame::Preview)->isHidden());
  ASSERT_TRUE(f.WaitUntilLoaded());
  EXPECT_EQ(w.Grid()->Lists().ItemCount(), 3);
  EXPECT_TRUE(w.StatusText().contains("You will COPY 3 (of 3)")) << w.StatusText().toStdString();
  // Told once: showing the window again says nothing more.
  w.hide();
  w.show();
  QTest::qWait(400);
  EXPECT_EQ(f.Ui.messages.size(), 1);
  // The save at the end writes the value with its own type again.
  f.CloseWindow();
  ScriptedPrompter prompter;
  TTW_GlobalObjects next("/usr/bin/tarnwick", setup.Dir.path() + "/cache1", store, prompter);
  EXPECT_EQ(next.Registry.RegReadInteger("TTW_Observer", "ImportMode", -1), 1);
}

// At the window's default size the preview is docked at its stored height, however tall its
// frame was designed.
TEST(MainForm, FirstStartDocksThePreviewAtItsStoredHeight) {
  MainFormFixture f;
  f.Window->resize(900, 800);
  f.ShowAndStart();
  QApplication::processEvents();
  const QDockWidget* preview = f.Window->SidePanels()->Panel(TW_SideFrame::Preview);
  ASSERT_GT(f.Window->SidePanels()->FrameSize(TW_SideFrame::Preview).height(), 170);
  EXPECT_EQ(preview->height(), 170);
  EXPECT_EQ(f.Window->SidePanels()->CurrentDock(TW_SideFrame::Preview), TW_DockSide::Bottom);
  // The grid keeps the rest.
  EXPECT_GT(f.Window->Grid()->height(), 300);
}

TEST(MainForm, DuringAFileJobACloseAndAHandOverWaitForItsEnd) {
  MainFormFixture setup;
  const QString other = MakePictures(setup.Dir.path() + "/other", 2);
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  const QString sourceBefore = f.Globals->Observer.SrcPath;
  {
    TW_FileJobGuard::Scope job(w.JobGuard);
    w.OpenHandedOverSource({other});
    EXPECT_EQ(f.Globals->Observer.SrcPath, sourceBefore);
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(w.Aborted);
    // Typing reaches nothing while the job runs.
    const QString subject = w.ui->Edit_subject->text();
    QTest::keyClicks(w.ui->Edit_subject, "xyz");
    EXPECT_EQ(w.ui->Edit_subject->text(), subject);
    // A scheduler tick keeps its work for later.
    f.Globals->Scheduler.Schedule(&w);
    f.Globals->Scheduler.Tick();
    EXPECT_TRUE(f.Globals->Scheduler.Pending);
  }
  // The job ended: the hand-over was browsed, then the window closed.
  EXPECT_EQ(f.Globals->Observer.SrcPath, other + "/");
  EXPECT_FALSE(w.isVisible());
  EXPECT_TRUE(w.MainClosing);
}

// Progress reported outside a file job (the import preview rebuilt inside a settings
// announcement) runs no event loop: a key the user typed meanwhile is neither handled half-way
// nor dropped, but reaches its edit afterwards.
TEST(MainForm, ProgressOutsideAFileJobNeitherHandlesNorDropsTyping) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  QApplication::setActiveWindow(&w);
  w.ui->Edit_subject->setFocus();
  w.ui->Edit_subject->setText("Coast");
  w.ui->Edit_subject->end(false);
  QCoreApplication::postEvent(w.ui->Edit_subject,
                              new QKeyEvent(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier, "s"));
  w.ReportProgress(nullptr, 50);
  w.ReportProgress(nullptr, 100);
  EXPECT_EQ(w.ui->Edit_subject->text(), "Coast") << "handled inside the report";
  EXPECT_FALSE(w.IsProgressVisible());
  QCoreApplication::processEvents();
  EXPECT_EQ(w.ui->Edit_subject->text(), "Coasts") << "the key was lost";
}

TEST(MainForm, DroppedFilesAreBrowsedAfterTheDropTimerAndADragFromTheGridIsIgnored) {
  MainFormFixture setup;
  const QString folder = MakePictures(setup.Dir.path() + "/drop", 2);
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  f.WaitUntilLoaded();
  const QString before = f.Globals->Observer.SrcPath;
  w.DragStartedHere = true;
  w.FilesDropped({folder + "/p000.jpg"});
  EXPECT_EQ(f.Globals->Observer.SrcPath, before);
  EXPECT_FALSE(w.DragStartedHere);

  w.FilesDropped({folder + "/p000.jpg", folder + "/p001.jpg"});
  EXPECT_EQ(f.Globals->Observer.SrcPath, kTW_DroppedSourceText);
  EXPECT_TRUE(w.Timer_DropFiles.isActive());
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Grid()->Lists().ItemCount() == 2; }, 10000));
  // The dropped files stay where they were.
  EXPECT_TRUE(QFile::exists(folder + "/p000.jpg"));
  EXPECT_TRUE(QFile::exists(folder + "/p001.jpg"));
}

TEST(MainForm, ChoosingASourceInCameraModeSwitchesToFoldersAndBrowsesOneLevel) {
  MainFormFixture setup;
  const QString folder = MakePictures(setup.Dir.path() + "/src", 2);
  MakePictures(folder + "/sub", 3);
  MainFormFixture f;
  f.ShowAndStart();
  f.Globals->Observer.SetBrowseMode(1);
  f.Ui.chosenPaths << folder;
  f.Window->ui->Act_ChooseSourcePath->trigger();
  ASSERT_EQ(f.Ui.folderChoices.size(), 1);
  EXPECT_EQ(f.Ui.folderChoices[0].Title, "Choose Source Folder");
  EXPECT_TRUE(f.Ui.folderChoices[0].ReadOnly);
  EXPECT_EQ(f.Globals->Observer.BrowseMode, 0);
  ASSERT_TRUE(f.WaitUntilLoaded());
  EXPECT_EQ(f.Window->Grid()->Lists().ItemCount(), 2);
  // Cancelled: nothing changes.
  f.Window->ui->Act_ChooseDestPath->trigger();
  EXPECT_EQ(f.Ui.folderChoices.last().Title, "Choose Destination Folder");
  EXPECT_FALSE(f.Ui.folderChoices.last().ReadOnly);
}

}  // namespace
