// The thumbnail commands that change or open picture files, on a real grid of generated JPEGs in
// a sandboxed home (its own trash): the questions and what No leaves alone, the trash that
// refuses a file, copies that never replace a file, a picture that disappears after the
// thumbnails were listed, the pauses between opened pictures, the loading restarted after the
// files changed, and the jobs run under the window's file-job guard.
#include "app/import/thumb_file_commands.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "common/fake_ui_services.h"
#include "common/image_fixtures.h"
#include "common/picture_grid.h"
#include "platform/imaging/imaging.h"
#include "platform/thumb_cache_db.h"

namespace {

using Answer = TW_UserPrompter::Answer;

// The commands over a grid of four pictures, with the window's hooks counted.
struct CommandsHarness {
  // The grid holds four pictures named p0.jpg to p3.jpg, which the tests read through Pic.
  PictureGrid pictures{4};
  FakeUiServices ui;
  // Members start in declaration order, so the grid and the fake services already exist when the
  // commands take them by reference.
  TW_ThumbFileCommands commands{*pictures.Grid().ShellProcessor(), ui};
  int loadingRestarts = 0;
  int jobs = 0;
  bool inJob = false;
  QList<bool> progressInJob;
  QList<int> pauses;

  CommandsHarness() {
    // Restarts are only counted, so a test sees how often a command asked for reloading without
    // running a loader.
    commands.StartLoading = [this] { ++loadingRestarts; };
    // The job runs at once, with inJob set around it, so every progress report can be checked to
    // come from inside a job.
    commands.RunFileJob = [this](const std::function<void()>& Job) {
      ++jobs;
      inJob = true;
      Job();
      inJob = false;
    };
    // The pause is only recorded, and the continuation runs straight away, so tests never wait.
    commands.After = [this](int Ms, const std::function<void()>& Then) {
      pauses.append(Ms);
      Then();
    };
    // Each progress report records whether a file job was running at that moment.
    pictures.Grid().ShellProcessor()->OnProgress = [this](TLumigridShellProcessor*, int) {
      progressInJob.append(inJob);
    };
  }

  QString Pic(int I) const { return pictures.Pic(I); }
  // This is false when no progress arrived at all, so a command that reports nothing cannot pass.
  bool ProgressOnlyInJobs() const {
    return !progressInJob.isEmpty() && !progressInJob.contains(false);
  }
};

class ThumbFileCommandsTest : public ::testing::Test, public CommandsHarness {};

TEST_F(ThumbFileCommandsTest, RecycleAnsweredNoLeavesFilesAndThumbnails) {
  pictures.Select({0, 2});
  const QByteArray before = fixtures::ReadBytes(Pic(0));
  // The answers are given to the command's questions in order. Here the only question gets No.
  ui.answers = {Answer::No};
  EXPECT_FALSE(commands.RecycleSelected());
  EXPECT_EQ(ui.questions, QStringList{"Are you sure you want to Send 2 files to Recycle Bin?"});
  EXPECT_EQ(fixtures::ReadBytes(Pic(0)), before);
  EXPECT_TRUE(QFileInfo::exists(Pic(2)));
  EXPECT_EQ(pictures.Grid().ItemCount(), 4);
  EXPECT_EQ(pictures.Grid().SelectedCount(), 2);
  // A declined command neither runs a job nor asks for reloading.
  EXPECT_EQ(loadingRestarts + jobs, 0);
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ThumbFileCommandsTest, RecycleAnsweredYesMovesTheSelectedPicturesIntoTheTrash) {
  // The selection order does not matter: both selected pictures go, and 1 and 3 stay.
  pictures.Select({2, 0});
  const QByteArray bytes = fixtures::ReadBytes(Pic(2));
  ui.answers = {Answer::Yes};
  EXPECT_TRUE(commands.RecycleSelected());
  EXPECT_FALSE(QFileInfo::exists(Pic(0)));
  EXPECT_FALSE(QFileInfo::exists(Pic(2)));
  // The sandboxed home has its own trash, which keeps the file's bytes and an info entry for each
  // trashed picture.
  EXPECT_EQ(fixtures::ReadBytes(pictures.Home().TrashedFile("p2.jpg")), bytes);
  EXPECT_TRUE(QFileInfo::exists(pictures.Home().TrashInfo("p0.jpg")));
  EXPECT_TRUE(QFileInfo::exists(Pic(1)) && QFileInfo::exists(Pic(3)));
  EXPECT_EQ(loadingRestarts, 1);
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(ProgressOnlyInJobs());
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
}

TEST_F(ThumbFileCommandsTest, APictureTheTrashRefusesStaysWhereItIsAndIsReported) {
  // A trash that cannot be made: a plain file stands where its folder would be.
  const QString trash = pictures.Home().Data() + QStringLiteral("/Trash");
  // A plain file where the trash folder would be makes every move to the trash fail.
  fixtures::WriteBytes(trash, "not a folder");
  pictures.Select({1, 3});
  const QByteArray one = fixtures::ReadBytes(Pic(1));
  const QByteArray three = fixtures::ReadBytes(Pic(3));
  ui.answers = {Answer::Yes};
  // After Yes the command returns true even though nothing moved. The failures come in one message
  // that counts them, names the files and mentions the trash.
  EXPECT_TRUE(commands.RecycleSelected());
  EXPECT_EQ(fixtures::ReadBytes(Pic(1)), one);
  EXPECT_EQ(fixtures::ReadBytes(Pic(3)), three);
  ASSERT_EQ(ui.messages.size(), 1);
  EXPECT_TRUE(ui.messages[0].startsWith("2 files could not be moved to the trash.\n"))
      << ui.messages[0].toStdString();
  EXPECT_TRUE(ui.messages[0].contains(Pic(3))) << ui.messages[0].toStdString();
  EXPECT_TRUE(ui.messages[0].contains("Trash")) << "says why: " << ui.messages[0].toStdString();
  // Loading restarts even when every file stayed.
  EXPECT_EQ(loadingRestarts, 1);
}

TEST_F(ThumbFileCommandsTest, CopyToFolderNeverReplacesAFileAndOpensTheFolder) {
  const QString target = pictures.Root() + QStringLiteral("/copies");
  QDir().mkpath(target);
  // A different file already named p1.jpg sits in the target, so the copy of p1 must take the name
  // p1_1.jpg.
  fixtures::WriteBytes(target + "/p1.jpg", "someone else's picture");
  pictures.Select({1, 0});
  ui.chosenPaths = {target};
  // The start folder and the hidden-files flag are passed on to the folder dialog unchanged.
  TW_FolderChoice lastSet;
  lastSet.StartFolder = "/start";
  lastSet.ShowHidden = true;
  EXPECT_EQ(commands.CopySelectedToFolder(lastSet), target);
  ASSERT_EQ(ui.folderChoices.size(), 1);
  EXPECT_EQ(ui.folderChoices[0].Title, "Choose Destination Folder");
  EXPECT_EQ(ui.folderChoices[0].StartFolder, "/start");
  EXPECT_TRUE(ui.folderChoices[0].ShowHidden);
  EXPECT_EQ(fixtures::ReadBytes(target + "/p1.jpg"), "someone else's picture");
  EXPECT_EQ(fixtures::ReadBytes(target + "/p1_1.jpg"), fixtures::ReadBytes(Pic(1)));
  EXPECT_EQ(fixtures::ReadBytes(target + "/p0.jpg"), fixtures::ReadBytes(Pic(0)));
  EXPECT_EQ(ui.explored, QStringList{target});
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(ProgressOnlyInJobs());
  // This copy leaves the browsed folder alone, so the loading is not restarted.
  EXPECT_EQ(loadingRestarts, 0) << "copies do not change the shown pictures";
  EXPECT_TRUE(ui.messages.isEmpty());

  // Cancelled: nothing copied, nothing opened.
  EXPECT_EQ(commands.CopySelectedToFolder({}), QString());
  EXPECT_EQ(ui.explored.size(), 1);
  EXPECT_EQ(jobs, 1);
}

TEST_F(ThumbFileCommandsTest, DuplicateAndConvertWritesCopiesBesideTheSelectedPictures) {
  pictures.Select({0, 2});
  const QByteArray original = fixtures::ReadBytes(Pic(0));
  // Only the selected pictures 0 and 2 get PNG copies beside them. The widths 64 and 80 show each
  // copy comes from its own picture, and p0.jpg stays byte for byte.
  commands.DuplicateAndConvert(".png");
  EXPECT_EQ(tw::ReadImageInfo(pictures.Folder() + "/p0.png").width, 64);
  EXPECT_EQ(tw::ReadImageInfo(pictures.Folder() + "/p2.png").width, 80);
  EXPECT_FALSE(QFileInfo::exists(pictures.Folder() + "/p1.png"));
  EXPECT_EQ(fixtures::ReadBytes(Pic(0)), original);
  EXPECT_EQ(loadingRestarts, 1);
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(ProgressOnlyInJobs());
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
}

TEST_F(ThumbFileCommandsTest, RotateNowTurnsTheMarkedPictures) {
  // Only item 1 is marked, so pictures 0, 2 and 3 must stay untouched.
  pictures.Grid().SetItemRotation(1, rotClockwise);
  const QByteArray untouched = fixtures::ReadBytes(Pic(0));
  commands.RotateMarkedNow();
  const tw::ImageInfo turned = tw::ReadImageInfo(Pic(1));
  EXPECT_GT(turned.height, turned.width) << "72 x 48 turned upright";
  EXPECT_EQ(fixtures::ReadBytes(Pic(0)), untouched);
  // The marks are cleared once the files are turned.
  EXPECT_EQ(pictures.Grid().RotationMarkedCount(), 0);
  EXPECT_EQ(loadingRestarts, 1);
  EXPECT_EQ(jobs, 1);
  EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join('\n').toStdString();
}

// A picture deleted by another program after the thumbnails were listed: every command goes
// on with the others, names the missing one in its message and does not crash.
TEST(ThumbFileCommandsGone, APictureGoneSinceTheListingIsNamedAndTheOthersAreHandled) {
  struct Row {
    const char* Name;
    std::function<void(CommandsHarness&)> Run;
    std::function<bool(CommandsHarness&)> OthersHandled;  // picture 0 handled
  };
  const Row rows[] = {
      {"recycle",
       [](CommandsHarness& t) {
         t.ui.answers = {Answer::Yes};
         t.commands.RecycleSelected();
       },
       [](CommandsHarness& t) { return !QFileInfo::exists(t.Pic(0)); }},
      {"copy to folder",
       [](CommandsHarness& t) {
         QDir().mkpath(t.pictures.Root() + "/out");
         t.ui.chosenPaths = {t.pictures.Root() + "/out"};
         t.commands.CopySelectedToFolder({});
       },
       [](CommandsHarness& t) { return QFileInfo::exists(t.pictures.Root() + "/out/p0.jpg"); }},
      {"rotate now",
       [](CommandsHarness& t) {
         // SetAllRotations also marks the unselected pictures. The check asks only that p0, 64 by
         // 48, now stands taller than wide.
         t.pictures.Grid().SetAllRotations(rotCounterClockwise);
         t.commands.RotateMarkedNow();
       },
       [](CommandsHarness& t) {
         const tw::ImageInfo info = tw::ReadImageInfo(t.Pic(0));
         return info.height > info.width;
       }},
      {"convert",
       [](CommandsHarness& t) { t.commands.DuplicateAndConvert(".bmp"); },
       [](CommandsHarness& t) { return QFileInfo::exists(t.pictures.Folder() + "/p0.bmp"); }},
      {"open",
       [](CommandsHarness& t) { t.commands.OpenSelected(); },
       [](CommandsHarness& t) { return t.ui.openedFiles == QStringList{t.Pic(0)}; }},
  };
  for (const Row& row : rows) {
    CommandsHarness t;
    t.pictures.Select({0, 2});
    // Deleting p2 after it is selected makes the grid still list a picture that no longer exists.
    ASSERT_TRUE(QFile::remove(t.Pic(2)));
    row.Run(t);
    EXPECT_TRUE(row.OthersHandled(t)) << row.Name;
    // Each command gives exactly one message, which names p2.jpg and not the handled p0.jpg.
    ASSERT_EQ(t.ui.messages.size(), 1) << row.Name;
    EXPECT_TRUE(t.ui.messages[0].contains("p2.jpg")) << row.Name << ": " << t.ui.messages[0].toStdString();
    EXPECT_FALSE(t.ui.messages[0].contains("p0.jpg")) << row.Name << ": " << t.ui.messages[0].toStdString();
  }
}

TEST_F(ThumbFileCommandsTest, OpenPausesBetweenPicturesOnlyWhenThereAreSeveral) {
  pictures.Select({3});
  commands.OpenSelected();
  EXPECT_EQ(ui.openedFiles, QStringList{Pic(3)});
  EXPECT_EQ(pauses, QList<int>());

  ui.openedFiles.clear();
  pictures.Select({2, 0, 1});
  commands.OpenSelected();
  EXPECT_EQ(ui.openedFiles, (QStringList{Pic(2), Pic(0), Pic(1)}));
  // Three pictures give one pause each, 1600 ms for the first and 800 ms for the others. A single
  // picture gets no pause.
  EXPECT_EQ(pauses, (QList<int>{1600, 800, 800}));
  // Opening pictures changes no file, so there is no job and no reload.
  EXPECT_EQ(jobs + loadingRestarts, 0);
  EXPECT_TRUE(ui.messages.isEmpty());
}

TEST_F(ThumbFileCommandsTest, CleaningTheCacheAsksFirstAndRestartsTheLoading) {
  int cleans = 0;
  // The first CleanDatabase call gets No and the second gets Yes.
  ui.answers = {Answer::No, Answer::Yes};
  EXPECT_FALSE(commands.CleanDatabase([&] { ++cleans; }));
  EXPECT_EQ(ui.questions, QStringList{"This will clean database from thumbs whose files no "
                                      "longer exist, do you want to continue?"});
  EXPECT_EQ(cleans + loadingRestarts, 0);
  EXPECT_TRUE(commands.CleanDatabase([&] {
    // The cleaning callback runs before the loading restarts, so the reload sees the cleaned
    // cache.
    EXPECT_EQ(loadingRestarts, 0) << "cleaned before the loading restarts";
    ++cleans;
  }));
  EXPECT_EQ(cleans, 1);
  EXPECT_EQ(loadingRestarts, 1);
}

// The whole way with the grid's real cache and loader: a picture deleted outside the program
// loses its cache record, and the restarted loading drops its thumbnail.
TEST(ThumbFileCommandsCache, CleaningDropsTheRecordsOfDeletedPictures) {
  PictureGrid pictures(0);
  for (int i = 0; i < 3; ++i) fixtures::WriteJpeg(pictures.Pic(i), fixtures::Sized(64, 48));
  TLumigrid& grid = pictures.Grid();
  ASSERT_TRUE(pictures.BrowseWithCache("CleanTest"));
  // Browsing with the cache gives each of the three pictures a record.
  ASSERT_EQ(grid.Cache().Database()->RecordCount(), 3);

  ASSERT_TRUE(QFile::remove(pictures.Pic(1)));
  FakeUiServices ui;
  ui.answers = {Answer::Yes};
  TW_ThumbFileCommands commands(*grid.ShellProcessor(), ui);
  commands.StartLoading = [&] { grid.StartLoading(); };
  // The command leaves the real cleaning to this callback, which stops the loader and cleans the
  // cache, and then restarts the loading itself.
  EXPECT_TRUE(commands.CleanDatabase([&] {
    grid.StopLoading();
    grid.CleanCache(true, false);
  }));
  EXPECT_EQ(grid.Cache().Database()->RecordCount(), 2);
  ASSERT_TRUE(pictures.WaitForLoads(2));
  grid.StopLoading();
  EXPECT_EQ(grid.ItemCount(), 2);
  EXPECT_EQ(grid.FindVisibleItem(pictures.Pic(1)), nullptr);
}

TEST(ThumbJobMessage, FailuresFirstThenVanishedPicturesCameraPicturesNotMentioned) {
  tw::FileJobReport report;
  report.AddDone("/gone/a.jpg");
  // The failure line comes first under the counted heading. The vanished picture follows in its
  // own block, and the camera entry marked ***WIA*** is not mentioned at all.
  report.AddFailed("/gone/b.jpg", {}, "Cannot move \"/gone/b.jpg\" to the trash");
  report.Add("/gone/c.jpg", {}, tw::FileOutcome::Skipped, "\"/gone/c.jpg\" no longer exists");
  report.Add("***WIA***3", {}, tw::FileOutcome::Skipped, "A camera picture");
  EXPECT_EQ(TW_ThumbJobMessage(report, "%1 files could not be moved to the trash."),
            "1 files could not be moved to the trash.\nCannot move \"/gone/b.jpg\" to the trash"
            "\n\n1 pictures no longer exist and were left alone:\n/gone/c.jpg");
  // With no heading given, the default counts every entry, done and camera ones included: 1
  // failure of 4.
  EXPECT_TRUE(TW_ThumbJobMessage(report).startsWith("1 of 4 files could not be processed"));

  tw::FileJobReport fine;
  fine.AddDone("/x.jpg");
  fine.Add("***WIA***0", {}, tw::FileOutcome::Skipped, "A camera picture");
  // A report with only done and camera entries gives an empty message, so no message is shown.
  EXPECT_EQ(TW_ThumbJobMessage(fine), QString());
}

}  // namespace
