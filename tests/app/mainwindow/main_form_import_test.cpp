// The import driven through the main window, offscreen: a browsed folder of pictures with EXIF
// dates (one without EXIF, one dated before the minimum year), confirmed through the dialog,
// moved or copied into the exact dated tree, and the move undone again.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <map>

#include "app/dialogs/confirm_dialog.h"
#include "app/dialogs/undo_dialog.h"
#include "app/helpers/thumb_menu_rules.h"
#include "app/mainwindow/tw_mainform.h"
#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "import_window_fixture.h"
#include "platform/datetime.h"
#include "platform/file_system.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

QStringList FilesUnder(const QString& Root) {
  QStringList files;
  QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(Root).relativeFilePath(it.next());
  files.sort();
  return files;
}

void SetModificationTime(const QString& Path, int Year, int Month, int Day) {
  QFile f(Path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  ASSERT_TRUE(f.setFileTime(QDateTime(QDate(Year, Month, Day), QTime(12, 0)),
                            QFileDevice::FileModificationTime));
}

// The pictures of the card and their hashes by name.
struct Card {
  explicit Card(const QString& Folder) : folder(Folder) {
    QDir().mkpath(Folder);
    Add("a.jpg", "2008:05:03 10:00:00");
    Add("b.jpg", "2008:05:09 11:00:00");
    Add("c.jpg", "2008:06:01 09:00:00");
    Add("noexif.jpg", QString());           // no EXIF: the file date, January 2009
    Add("old.jpg", "1965:07:01 08:00:00");  // below the minimum year: the file date as well
    for (const auto& [name, hash] : hashes) SetModificationTime(folder + '/' + name, 2009, 1, 2);
  }
  void Add(const QString& Name, const QString& ExifDate) {
    fixtures::JpegRecipe recipe = fixtures::Sized(64 + int(hashes.size()), 48);
    recipe.dateTimeOriginal = ExifDate;
    fixtures::WriteJpeg(folder + '/' + Name, recipe);
    hashes[Name] = testfiles::Sha256Hex(folder + '/' + Name);
  }
  QString folder;
  std::map<QString, QByteArray> hashes;
};

// Where each picture lands with the folder style "Subject | Date" by EXIF month, divided.
const std::map<QString, QString> kTargets = {
    {"a.jpg", "Trip/2008/05/a.jpg"},          {"b.jpg", "Trip/2008/05/b.jpg"},
    {"c.jpg", "Trip/2008/06/c.jpg"},          {"noexif.jpg", "Trip/2009/01/noexif.jpg"},
    {"old.jpg", "Trip/2009/01/old.jpg"},
};

struct ImportWindow {
  MainFormFixture setup;
  Card card{setup.Dir.path() + "/card"};
  QString dest = setup.Dir.path() + "/photos";
  MainFormFixture f{{card.folder}};
  QStringList confirmations;  // the memo of each confirmation shown

  ImportWindow() {
    f.ShowAndStart();
    EXPECT_TRUE(f.WaitUntilLoaded());
    SetImportSettings(f.Globals->Observer, {.dest = dest,
                                            .pickMode = 14,
                                            .folders = FoldersBySubjectAndExifMonth,
                                            .divideTree = true});
    Answer(true);
  }

  // The next confirmations are answered with CONFIRM (or Cancel).
  void Answer(bool Confirm) { AnswerConfirmations(*f.Window, Confirm, &confirmations); }

  void ExpectImported(bool Move) {
    QStringList expected;
    for (const auto& [name, target] : kTargets) expected << target;
    expected.sort();
    EXPECT_EQ(FilesUnder(dest), expected);
    for (const auto& [name, target] : kTargets) {
      EXPECT_EQ(testfiles::Sha256Hex(dest + '/' + target), card.hashes.at(name)) << target.toStdString();
      EXPECT_EQ(QFile::exists(card.folder + '/' + name), !Move) << name.toStdString();
    }
  }

  void ExpectAllOnTheCard() {
    EXPECT_EQ(FilesUnder(card.folder).size(), kTargets.size());
    for (const auto& [name, hash] : card.hashes)
      EXPECT_EQ(testfiles::Sha256Hex(card.folder + '/' + name), hash) << name.toStdString();
  }
};

TEST(MainFormImport, MoveIntoTheDatedTreeThenUndo) {
  ImportWindow t;
  TTW_MainForm& w = *t.f.Window;
  EXPECT_FALSE(w.ui->Button_Undo->isEnabled());
  w.ui->Act_DoMove->trigger();

  ASSERT_EQ(t.confirmations.size(), 1);
  EXPECT_TRUE(t.confirmations[0].startsWith(" You will MOVE 5 (of 5) files\n\n3 folders will be created under: "))
      << t.confirmations[0].toStdString();
  t.ExpectImported(true);
  EXPECT_EQ(t.f.Ui.explored, QStringList({t.dest}));
  EXPECT_EQ(t.f.Ui.messages, QStringList());
  EXPECT_EQ(w.UndoTargets().size(), 5);
  EXPECT_TRUE(w.ui->Button_Undo->isEnabled());
  EXPECT_TRUE(w.ui->MenuItem_UndoImport->isEnabled());
  EXPECT_FALSE(w.IsProgressVisible());
  EXPECT_FALSE(w.JobGuard.Running());

  // Undo: the dialog lists the new paths; Cancel keeps everything, Undo puts it all back.
  QStringList listed;
  bool confirmUndo = false;
  w.UndoRunner = [&](QDialog& d) {
    auto& dialog = static_cast<TTW_UndoDLG_form&>(d);
    for (int i = 0; i < dialog.ListBox1->count(); ++i) listed << dialog.ListBox1->item(i)->text();
    QTest::mouseClick(confirmUndo ? dialog.Button_Undo : dialog.btn_Close, Qt::LeftButton);
    return dialog.result();
  };
  w.ui->Button_Undo->click();
  EXPECT_EQ(listed.size(), 5);
  t.ExpectImported(true);
  EXPECT_TRUE(w.ui->Button_Undo->isEnabled());

  confirmUndo = true;
  w.ui->MenuItem_UndoImport->trigger();
  t.ExpectAllOnTheCard();
  EXPECT_EQ(FilesUnder(t.dest), QStringList());
  EXPECT_FALSE(w.ui->Button_Undo->isEnabled());
  EXPECT_FALSE(w.ui->MenuItem_UndoImport->isEnabled());
  EXPECT_TRUE(w.UndoSources().isEmpty());
  EXPECT_EQ(t.f.Ui.messages, QStringList());
  ASSERT_TRUE(t.f.WaitUntilLoaded());
  EXPECT_EQ(w.Grid()->Lists().ItemCount(), 5) << "the pictures put back are shown again";
}

TEST(MainFormImport, CopyKeepsTheCardAndLeavesNothingToUndo) {
  ImportWindow t;
  TTW_MainForm& w = *t.f.Window;
  w.ui->Act_DoCopy->trigger();
  ASSERT_EQ(t.confirmations.size(), 1);
  EXPECT_TRUE(t.confirmations[0].startsWith(" You will COPY 5 (of 5) files"));
  t.ExpectImported(false);
  t.ExpectAllOnTheCard();
  EXPECT_EQ(t.f.Globals->Observer.ImportMode, 1);
  EXPECT_EQ(w.ui->Button_ok->text(), "COPY..");
  EXPECT_FALSE(w.ui->Button_Undo->isEnabled());
  EXPECT_EQ(t.f.Ui.explored, QStringList({t.dest}));
}

// A JPEG stored sideways (640 x 480, tagged 6) with an upright EXIF thumbnail is shown with a
// turn mark. Shown again after "Clear Thumbs > All", now from the thumbnail cache, it keeps the
// mark, so a copy import turns the copy upright (480 x 640, orientation 1) whether or not the
// program had seen the picture before.
TEST(MainFormImport, ACopyOfAPictureShownFromTheCacheIsTurnedByItsMark) {
  QTemporaryDir root;
  const QString card = root.filePath("card"), dest = root.filePath("photos");
  ASSERT_TRUE(QDir().mkpath(card));
  fixtures::JpegRecipe recipe = fixtures::Sized(640, 480);
  recipe.thumbnail = fixtures::QuadrantPicture(120, 160);
  recipe.orientation = 6;
  recipe.dateTimeOriginal = "2008:05:03 10:00:00";
  const QString picture = fixtures::WriteJpeg(card + "/side.jpg", recipe);
  const QByteArray hash = testfiles::Sha256Hex(picture);

  MainFormFixture f{{card}};
  f.ShowAndStart();
  ASSERT_TRUE(f.WaitUntilLoaded());
  TTW_MainForm& w = *f.Window;
  TLumigrid& grid = *w.Grid();
  ASSERT_EQ(grid.ItemCount(), 1);
  ASSERT_EQ(grid.GetVisibleItem(0)->Rotation, rotClockwise);  // loaded from the file
  w.RunThumbCommand(TW_ThumbCommand::ClearAll);
  ASSERT_EQ(grid.ItemCount(), 0);
  grid.BrowseFolder(card);
  ASSERT_TRUE(f.WaitUntilLoaded());
  ASSERT_EQ(grid.ItemCount(), 1);

  SetImportSettings(f.Globals->Observer, {.dest = dest, .pickMode = 14});
  AnswerConfirmations(w);
  w.ui->Act_DoCopy->trigger();
  const tw::ImageInfo copy = tw::ReadImageInfo(dest + "/Trip/side.jpg");
  EXPECT_EQ(QSize(copy.width, copy.height), QSize(480, 640));
  EXPECT_EQ(copy.orientation, 1);
  EXPECT_EQ(testfiles::Sha256Hex(picture), hash);  // the card keeps its picture as it was
  EXPECT_EQ(f.Ui.messages, QStringList());
}

TEST(MainFormImport, WithCheckBoxesOnlyTheCheckedPicturesMove) {
  ImportWindow t;
  TTW_MainForm& w = *t.f.Window;
  t.f.Globals->Observer.ShowCheckBoxes = true;
  w.Grid()->CheckAll(true);
  TThumbEx* c = w.Grid()->FindVisibleItem(t.card.folder + "/c.jpg");
  ASSERT_NE(c, nullptr);
  c->SetChecked(false);
  w.ui->Act_DoMove->trigger();
  ASSERT_EQ(t.confirmations.size(), 1);
  EXPECT_TRUE(t.confirmations[0].startsWith(" You will MOVE 4 (of 5) files\n\n2 folders"))
      << t.confirmations[0].toStdString();
  QStringList expected;
  for (const auto& [name, target] : kTargets)
    if (name != "c.jpg") expected << target;
  expected.sort();
  EXPECT_EQ(FilesUnder(t.dest), expected);
  EXPECT_EQ(FilesUnder(t.card.folder), QStringList({"c.jpg"}));
  EXPECT_EQ(testfiles::Sha256Hex(t.card.folder + "/c.jpg"), t.card.hashes.at("c.jpg"));
  EXPECT_EQ(w.UndoTargets().size(), 4);
}

TEST(MainFormImport, NothingChosenOrCancelledChangesNoFile) {
  {
    SCOPED_TRACE("check boxes shown, nothing checked");
    ImportWindow t;
    t.f.Globals->Observer.ShowCheckBoxes = true;
    t.f.Window->Grid()->CheckAll(false);
    t.f.Window->ui->Button_ok->click();
    EXPECT_EQ(t.f.Ui.messages, QStringList({"You did not choose any file to import"}));
    EXPECT_TRUE(t.confirmations.isEmpty());
    t.ExpectAllOnTheCard();
  }
  {
    SCOPED_TRACE("cancelled");
    ImportWindow t;
    TTW_MainForm& w = *t.f.Window;
    w.RecordMovedFile("/earlier/x.jpg", "/photos/x.jpg");
    w.UpdateUndoControls();
    t.Answer(false);
    w.ui->Act_DoMove->trigger();
    EXPECT_EQ(t.confirmations.size(), 1);
    t.ExpectAllOnTheCard();
    EXPECT_FALSE(QDir(t.dest).exists());
    EXPECT_EQ(w.Grid()->SelectedCount(), 0);
    EXPECT_EQ(w.UndoTargets(), QStringList({"/photos/x.jpg"})) << "the last import stays undoable";
    EXPECT_TRUE(w.ui->Button_Undo->isEnabled());
    EXPECT_TRUE(t.f.Ui.explored.isEmpty());
  }
}

// Esc pressed while the first folder's pictures move: the run stops before the next folder,
// every picture is whole at one place, the progress window is gone and the guard released.
TEST(MainFormImport, EscDuringTheFirstFolderStopsBeforeTheNext) {
  ImportWindow t;
  TTW_MainForm& w = *t.f.Window;
  TLumigridShellProcessor& shell = *w.Grid()->ShellProcessor();
  auto report = shell.OnProgress;
  int reports = 0;
  shell.OnProgress = [&](TLumigridShellProcessor* Sender, int Percent) {
    report(Sender, Percent);
    if (++reports == 1) {
      QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(w.Grid(), &esc);
    }
  };
  w.ui->Act_DoMove->trigger();
  shell.OnProgress = report;

  EXPECT_TRUE(w.Aborted);
  int folders = 0;
  for (const char* month : {"/Trip/2008/05", "/Trip/2008/06", "/Trip/2009/01"})
    folders += QDir(t.dest + month).exists();
  EXPECT_EQ(folders, 1) << "a folder after the abort was made";
  int moved = 0;
  for (const auto& [name, target] : kTargets) {
    const bool atCard = QFile::exists(t.card.folder + '/' + name);
    const bool atTarget = QFile::exists(t.dest + '/' + target);
    EXPECT_NE(atCard, atTarget) << name.toStdString();
    EXPECT_EQ(testfiles::Sha256Hex(atCard ? t.card.folder + '/' + name : t.dest + '/' + target),
              t.card.hashes.at(name));
    moved += atTarget;
  }
  EXPECT_EQ(moved, 1) << "Esc after the first picture";
  EXPECT_EQ(w.UndoTargets().size(), moved);
  EXPECT_FALSE(w.IsProgressVisible());
  EXPECT_FALSE(w.JobGuard.Running());
  EXPECT_EQ(t.f.Ui.messages, QStringList({"aborted"})) << "told once, after the job";
}

// Closing the window while the progress window shows: the job stops between files, every
// picture is whole on the card or at its target, and the window closes once the job is over.
TEST(MainFormImport, ACloseDuringTheJobAbortsItAndClosesAfterwards) {
  ImportWindow t;
  TTW_MainForm& w = *t.f.Window;
  TLumigridShellProcessor& shell = *w.Grid()->ShellProcessor();
  auto report = shell.OnProgress;
  int reports = 0;
  bool visibleAfterClose = false;
  shell.OnProgress = [&](TLumigridShellProcessor* Sender, int Percent) {
    report(Sender, Percent);
    if (++reports == 1) {
      ASSERT_TRUE(w.IsProgressVisible());
      EXPECT_FALSE(w.close());
      visibleAfterClose = w.isVisible();
    }
  };
  w.ui->Act_DoMove->trigger();
  shell.OnProgress = report;

  EXPECT_TRUE(visibleAfterClose) << "closed in the middle of the job";
  EXPECT_TRUE(w.Aborted);
  EXPECT_FALSE(w.isVisible()) << "the close was dropped instead of put off";
  EXPECT_TRUE(w.MainClosing);
  for (const auto& [name, target] : kTargets) {
    const bool atCard = QFile::exists(t.card.folder + '/' + name);
    const bool atTarget = QFile::exists(t.dest + '/' + target);
    EXPECT_NE(atCard, atTarget) << name.toStdString();
    EXPECT_EQ(testfiles::Sha256Hex(atCard ? t.card.folder + '/' + name : t.dest + '/' + target),
              t.card.hashes.at(name));
  }
}

// A close asked for while the question is open (the window's close button, the session
// ending) cancels what was asked, even if the dialog is then answered: no file moves, and the
// window closes once the question is gone. The same for the undo.
TEST(MainFormImport, ACloseWhileTheQuestionIsOpenCancelsTheImportAndTheUndo) {
  {
    ImportWindow t;
    TTW_MainForm& w = *t.f.Window;
    w.ConfirmRunner = [&](QDialog& d) {
      auto& dialog = static_cast<TTW_ConfirmDLG_form&>(d);
      EXPECT_FALSE(w.close());  // put off while the question is open
      QTest::mouseClick(dialog.Button_Undo, Qt::LeftButton);
      return dialog.result();
    };
    w.ui->Act_DoMove->trigger();
    t.ExpectAllOnTheCard();
    EXPECT_EQ(FilesUnder(t.dest), QStringList());
    EXPECT_TRUE(t.f.Ui.explored.isEmpty()) << "a cancelled import opened the destination";
    EXPECT_FALSE(w.isVisible()) << "the close was dropped instead of put off";
  }
  {
    ImportWindow t;
    TTW_MainForm& w = *t.f.Window;
    w.ui->Act_DoMove->trigger();
    t.ExpectImported(true);
    w.UndoRunner = [&](QDialog& d) {
      auto& dialog = static_cast<TTW_UndoDLG_form&>(d);
      EXPECT_FALSE(w.close());
      QTest::mouseClick(dialog.Button_Undo, Qt::LeftButton);
      return dialog.result();
    };
    w.ui->Button_Undo->click();
    t.ExpectImported(true);  // nothing went back
    EXPECT_FALSE(w.isVisible()) << "the close was dropped instead of put off";
  }
}

// A destination that takes no file: nothing leaves the card, nothing is undoable, and the one
// message says so once the job is over.
TEST(MainFormImport, ADestinationThatRefusesEveryFileIsReportedOnce) {
  ImportWindow t;
  TTW_MainForm& w = *t.f.Window;
  const QString dest = t.dest;
  {
    tw::fs::ScopedFaultHook hook([dest](tw::fs::Operation op, const QString& path) {
      if (op == tw::fs::Operation::MoveRename) return EROFS;
      return path.startsWith(dest) ? EROFS : 0;
    });
    w.ui->Act_DoMove->trigger();
  }
  t.ExpectAllOnTheCard();
  EXPECT_EQ(FilesUnder(t.dest), QStringList());
  ASSERT_EQ(t.f.Ui.messages.size(), 1);
  EXPECT_TRUE(t.f.Ui.messages[0].startsWith("5 of 5 files could not be imported."))
      << t.f.Ui.messages[0].toStdString();
  EXPECT_FALSE(w.ui->Button_Undo->isEnabled());
  EXPECT_FALSE(w.JobGuard.Running());
}

// A second card handed over (or a browse asked for) while the confirmation is open changes
// nothing under it: exactly the confirmed pictures are imported, and the other card is browsed
// once the run, or the cancel, is over.
TEST(MainFormImport, AHandOverWhileTheQuestionIsOpenWaitsForTheEndOfTheRun) {
  for (const bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "confirmed" : "cancelled");
    ImportWindow t;
    TTW_MainForm& w = *t.f.Window;
    const QString other = t.setup.Dir.path() + "/other";
    QDir().mkpath(other);
    for (const char* name : {"x.jpg", "y.jpg"})
      fixtures::WriteJpeg(other + '/' + name, fixtures::Sized(200, 150));

    int itemsUnderTheDialog = 0;
    QString sourceUnderTheDialog;
    w.ConfirmRunner = [&](QDialog& d) {
      auto& dialog = static_cast<TTW_ConfirmDLG_form&>(d);
      w.OpenHandedOverSource({other});
      w.StartBrowse(false, 1);
      itemsUnderTheDialog = w.Grid()->Lists().ItemCount();
      sourceUnderTheDialog = t.f.Globals->Observer.SrcPath;
      QTest::mouseClick(confirm ? dialog.Button_Undo : dialog.btn_Close, Qt::LeftButton);
      return dialog.result();
    };
    w.ui->Act_DoCopy->trigger();

    EXPECT_EQ(itemsUnderTheDialog, 5) << "the grid changed under the confirmation";
    EXPECT_EQ(QDir::cleanPath(sourceUnderTheDialog), QDir::cleanPath(t.card.folder));
    if (confirm) {
      t.ExpectImported(false);
    } else {
      EXPECT_EQ(FilesUnder(t.dest), QStringList());
    }
    t.ExpectAllOnTheCard();
    EXPECT_FALSE(w.JobGuard.Running());
    EXPECT_EQ(QDir::cleanPath(t.f.Globals->Observer.SrcPath), QDir::cleanPath(other))
        << "the hand-over was lost";
    ASSERT_TRUE(t.f.WaitUntilLoaded());
    QStringList shown;
    for (TThumbEx* item : w.Grid()->Lists().AllItems()) shown << QFileInfo(item->FileName_Full).fileName();
    shown.sort();
    EXPECT_EQ(shown, QStringList({"x.jpg", "y.jpg"})) << "the handed-over card is browsed afterwards";
  }
}

TEST(MainFormImport, TheModePopupSetsTheMode) {
  ImportWindow t;
  TTW_MainForm& w = *t.f.Window;
  w.ui->MenuItem_ImportMode_Copy->trigger();
  EXPECT_EQ(t.f.Globals->Observer.ImportMode, 1);
  w.ui->MenuItem_ImportMode_Move->trigger();
  EXPECT_EQ(t.f.Globals->Observer.ImportMode, 0);
  EXPECT_EQ(w.ui->Button_ok->text(), "MOVE..");  // as the mirroring shows the mode
  EXPECT_TRUE(t.confirmations.isEmpty()) << "choosing the mode imports nothing";
}

}  // namespace
