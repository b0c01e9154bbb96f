// The undo through the main window after pictures were changed in the program since the
// import: one turned with "Rotate Now", one given a title in the grid's information window.
// Both are still the pictures the import moved, so both go back to the card as they are now,
// keeping their file dates, with no message; a file swapped in by another program would stay.
#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include "app/dialogs/undo_dialog.h"
#include "app/helpers/thumb_menu_rules.h"
#include "app/mainwindow/tw_mainform.h"
#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "import_window_fixture.h"
#include "platform/imaging/imaging.h"
#include "thumbs/core/lumigrid_info_texts.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_infoform.h"
#include "ui_tw_mainform.h"

namespace {

QStringList FilesUnder(const QString& Root) {
  QStringList files;
  QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << it.next();
  return files;
}

TEST(MainFormUndo, PicturesTurnedAndAnnotatedSinceTheImportGoBackAsTheyAreNow) {
  MainFormFixture setup;
  const QString card = setup.Dir.path() + "/card";
  const QString dest = setup.Dir.path() + "/photos";
  const QDateTime taken(QDate(2009, 1, 2), QTime(12, 0));
  QDir().mkpath(card);
  for (const char* name : {"a", "b", "c"}) {
    fixtures::JpegRecipe recipe = fixtures::Sized(64, 48);
    recipe.dateTimeOriginal = "2008:05:03 10:00:00";
    const QString path = fixtures::WriteJpeg(card + "/" + name + ".jpg", recipe);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(taken, QFileDevice::FileModificationTime));
  }
  const QByteArray untouched = testfiles::Sha256Hex(card + "/c.jpg");

  MainFormFixture f{{card}};
  f.ShowAndStart();
  ASSERT_TRUE(f.WaitUntilLoaded());
  TTW_MainForm& w = *f.Window;
  SetImportSettings(f.Globals->Observer,
                    {.dest = dest, .pickMode = 14, .folders = FoldersBySubjectAndExifMonth});
  AnswerConfirmations(w);
  w.ui->Act_DoMove->trigger();
  ASSERT_EQ(w.UndoTargets().size(), 3);
  ASSERT_TRUE(f.WaitUntilLoaded());
  auto target = [&](const char* Name) {
    for (const QString& t : w.UndoTargets())
      if (QFileInfo(t).completeBaseName() == QLatin1String(Name)) return t;
    return QString();
  };

  // The user browses the imported pictures: a is turned with "Rotate Now".
  TLumigrid& grid = *w.Grid();
  grid.BrowseFolder(QFileInfo(target("a")).path());
  ASSERT_TRUE(f.WaitUntilLoaded());
  const int a = grid.FindVisibleIndex(target("a"));
  ASSERT_GE(a, 0);
  grid.SetItemRotation(a, rotClockwise);
  w.RunThumbCommand(TW_ThumbCommand::RotateNow);
  ASSERT_EQ(tw::ReadImageInfo(target("a")).width, 48);
  ASSERT_TRUE(f.WaitUntilLoaded());
  // b gets a title in the information window.
  TThumbEx* b = grid.FindVisibleItem(target("b"));
  ASSERT_NE(b, nullptr);
  grid.ShowItemInfo(b);
  ASSERT_NE(grid.InfoForm, nullptr);
  grid.InfoForm->SG2->item(irTitle, 0)->setText("Harbour");
  grid.InfoForm->Button_save->click();
  ASSERT_EQ(tw::ReadImageInfo(target("b")).xpTitle, "Harbour");

  w.UndoRunner = [](QDialog& d) {
    QTest::mouseClick(static_cast<TTW_UndoDLG_form&>(d).Button_Undo, Qt::LeftButton);
    return d.result();
  };
  w.ui->Button_Undo->click();

  EXPECT_EQ(f.Ui.messages, QStringList());
  EXPECT_EQ(FilesUnder(dest), QStringList());
  EXPECT_TRUE(w.UndoTargets().isEmpty());
  EXPECT_EQ(tw::ReadImageInfo(card + "/a.jpg").width, 48) << "back, turned";
  EXPECT_EQ(tw::ReadImageInfo(card + "/b.jpg").xpTitle, "Harbour") << "back, with its title";
  EXPECT_EQ(testfiles::Sha256Hex(card + "/c.jpg"), untouched);
  for (const char* name : {"a", "b", "c"})
    EXPECT_EQ(QFileInfo(card + "/" + name + ".jpg").lastModified(), taken) << name;
}

}  // namespace
