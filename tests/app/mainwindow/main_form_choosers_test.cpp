// The main window's choosers open in their setting's folder, else in the user's Pictures
// folder (else home), never in the program's working folder: the destination, the source,
// "Copy To Folder.." (the last copy's folder, else the destination) and "Print to PDF".
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include "app/dialogs/print_options_dialog.h"
#include "app/helpers/thumb_menu_rules.h"
#include "app/mainwindow/tw_mainform.h"
#include "common/main_form_fixture.h"
#include "common/scoped_home.h"
#include "ui_tw_mainform.h"

namespace {

// Each case puts one value into both the destination and the source setting, so both choosers must
// start in the same folder. An existing folder is expected with a trailing slash. An empty,
// missing or relative setting must fall back to the Pictures folder of the scoped home.
TEST(MainFormChoosers, DestinationAndSourceStartInTheirSettingElseInPictures) {
  ScopedHome home(true);
  MainFormFixture f;
  f.ShowAndStart();
  TTW_Observer& o = f.Globals->Observer;
  const QString dest = f.Dir.path() + "/dest";
  ASSERT_TRUE(QDir().mkpath(dest));
  struct Case {
    QString setting;
    QString expected;
  };
  // The four cases are an existing folder, an empty setting, a path under the fixture folder that
  // was never created, and a bare relative name that must not resolve against the working folder.
  for (const Case& c : {Case{dest, dest + "/"}, Case{"", home.Pictures()},
                        Case{f.Dir.path() + "/gone", home.Pictures()}, Case{"relative", home.Pictures()}}) {
    o.DestPath = c.setting;
    o.SrcPath = c.setting;
    // Each chooser adds one entry to folderChoices in call order, so index 0 is the destination
    // and index 1 is the source.
    f.Window->ui->Act_ChooseDestPath->trigger();
    f.Window->ChooseSourcePath();
    ASSERT_EQ(f.Ui.folderChoices.size(), 2);
    EXPECT_EQ(f.Ui.folderChoices[0].Title, "Choose Destination Folder");
    // Both sides go through cleanPath, so the trailing slash on the expected existing folder does
    // not count.
    EXPECT_EQ(QDir::cleanPath(f.Ui.folderChoices[0].StartFolder), QDir::cleanPath(c.expected))
        << c.setting.toStdString();
    EXPECT_EQ(f.Ui.folderChoices[1].Title, "Choose Source Folder");
    EXPECT_EQ(QDir::cleanPath(f.Ui.folderChoices[1].StartFolder), QDir::cleanPath(c.expected));
    // Clearing the list lets the next case again find exactly two entries.
    f.Ui.folderChoices.clear();
  }
}

// The five calls must start in Pictures, dest, dest, copies, dest. A missing destination falls
// back to Pictures. A valid destination is used until a copy folder is chosen, the chosen folder
// starts the next chooser, and once that folder is removed the start falls back to the
// destination.
TEST(MainFormChoosers, CopyToFolderStartsInTheLastCopysFolderElseTheDestinationElsePictures) {
  ScopedHome home(true);
  MainFormFixture f;
  f.ShowAndStart();
  TTW_Observer& o = f.Globals->Observer;
  const QString dest = f.Dir.path() + "/dest";
  const QString copies = f.Dir.path() + "/copies";
  ASSERT_TRUE(QDir().mkpath(dest));
  ASSERT_TRUE(QDir().mkpath(copies));
  o.DestPath = f.Dir.path() + "/gone";
  // Nothing is queued in chosenPaths, so this chooser returns no folder and nothing is remembered.
  f.Window->RunThumbCommand(TW_ThumbCommand::CopyToFolder);  // cancelled
  o.DestPath = dest;
  f.Window->RunThumbCommand(TW_ThumbCommand::CopyToFolder);
  f.Ui.chosenPaths = {copies};
  f.Window->RunThumbCommand(TW_ThumbCommand::CopyToFolder);  // chosen: the next one starts there
  f.Window->RunThumbCommand(TW_ThumbCommand::CopyToFolder);
  ASSERT_TRUE(QDir(copies).removeRecursively());
  f.Window->RunThumbCommand(TW_ThumbCommand::CopyToFolder);  // that folder is gone
  QStringList starts;
  for (const TW_FolderChoice& c : f.Ui.folderChoices) starts << c.StartFolder;
  EXPECT_EQ(starts, (QStringList{home.Pictures(), dest, dest, copies, dest}));
}

TEST(MainFormChoosers, PrintToPdfProposesItsFileInPictures) {
  ScopedHome home(true);
  MainFormFixture f;
  f.ShowAndStart();
  // PrintThumbnails blocks in the modal print dialog. A zero-delay timer therefore runs this
  // lambda inside the dialog's own event loop, where it picks the last printer entry and presses
  // Print.
  QTimer::singleShot(0, [] {
    auto* dialog = dynamic_cast<TTW_PrintPrev_DLG_form*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    dialog->ComboBox_Printer->setCurrentIndex(dialog->ComboBox_Printer->count() - 1);  // PDF
    dialog->Button_Print->click();
  });
  f.Window->PrintThumbnails();
  // Choosing the PDF entry must lead to exactly one save-file chooser, proposing thumbnails.pdf in
  // Pictures.
  ASSERT_EQ(f.Ui.fileChoices.size(), 1);
  EXPECT_EQ(f.Ui.fileChoices[0].Title, "Print to PDF File");
  EXPECT_TRUE(f.Ui.fileChoices[0].Save);
  EXPECT_EQ(f.Ui.fileChoices[0].Path, home.Pictures() + "/thumbnails.pdf");
}

}  // namespace
