// The main window's sources: the word on pictures a browse left out (folder, card, drop,
// camera), switching the source page with the keyboard, the popup's browse commands after a
// drop, and the camera tab over libgphoto2's folder-backed camera driver (added by
// TARNWICK_CAMERA): the device list, retrieving the camera's pictures, a list that changed
// behind the tab.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include "app/dialogs/confirm_dialog.h"
#include "app/helpers/thumb_menu_rules.h"
#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "common/sandbox_home.h"
#include "platform/camera/camera_device.h"
#include "platform/file_names.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

const QString kOneSkipped = tw::fs::SkippedNamesMessage(1);

// A folder with one picture and a copy of it under a name that is not valid text (written by
// a camera or computer with another code page).
QString FolderWithASkippedName(const QString& Folder) {
  QDir().mkpath(Folder);
  fixtures::WriteJpeg(Folder + "/IMG_0054.JPG", fixtures::Sized(160, 120));
  testfiles::WriteRawName(Folder, "Caf\xe9_0055.JPG", fixtures::ReadBytes(Folder + "/IMG_0054.JPG"));
  return Folder;
}

// Removes the test's folders by bytes: QTemporaryDir cannot remove names that are not text.
struct RemoveRawAtExit {
  QString path;
  ~RemoveRawAtExit() { testfiles::RemoveAllRaw(path); }
};

// Waits until Count messages were shown, then a little longer to see that no more follow.
bool MessagesSettleAt(FakeUiServices& Ui, int Count) {
  if (!QTest::qWaitFor([&] { return Ui.messages.size() >= Count; }, 20000)) return false;
  QTest::qWait(100);
  return Ui.messages.size() == Count;
}

TEST(MainFormSources, APictureLeftOutForItsNameIsSaidOncePerBrowse) {
  QTemporaryDir root;
  RemoveRawAtExit removeAtExit{root.path()};
  // A card on the command line: its camera folder is browsed with its sub-folders.
  FolderWithASkippedName(root.path() + "/card/DCIM/100TEST");
  {
    MainFormFixture f({root.path() + "/card"});
    f.ShowAndStart();
    ASSERT_TRUE(f.Window->AutoBrowse);
    ASSERT_TRUE(f.WaitUntilLoaded());
    EXPECT_EQ(f.Window->Grid()->Lists().ItemCount(), 1);
    EXPECT_TRUE(MessagesSettleAt(f.Ui, 1)) << f.Ui.messages.join("\n").toStdString();
    EXPECT_EQ(f.Ui.messages.value(0), kOneSkipped);
  }
  const QString folder = FolderWithASkippedName(root.path() + "/folder");
  MainFormFixture f;
  f.ShowAndStart();
  ASSERT_TRUE(f.WaitUntilLoaded());
  const int before = int(f.Ui.messages.size());
  // A chosen source folder.
  f.Ui.chosenPaths << folder;
  f.Window->ui->Act_ChooseSourcePath->trigger();
  ASSERT_TRUE(f.WaitUntilLoaded());
  EXPECT_EQ(f.Window->Grid()->Lists().ItemCount(), 1);
  EXPECT_TRUE(MessagesSettleAt(f.Ui, before + 1));
  // The same folder dropped on the grid.
  f.Window->FilesDropped({folder});
  EXPECT_TRUE(MessagesSettleAt(f.Ui, before + 2));
  EXPECT_EQ(f.Ui.messages.mid(before), (QStringList{kOneSkipped, kOneSkipped}));
}

// Ctrl+Tab on the source pages switches the source mode as a click on the tab does; during a
// file job the page stays with the mode in force.
TEST(MainFormSources, SwitchingTheSourcePageWithTheKeyboardSwitchesTheMode) {
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  ASSERT_TRUE(f.WaitUntilLoaded());
  QTabWidget* pages = w.ui->PageControl_BrowseMode;
  ASSERT_EQ(f.Globals->Observer.BrowseMode, 0);
  QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->currentIndex(), 1);
  EXPECT_EQ(f.Globals->Observer.BrowseMode, 1);
  QTest::keyClick(pages, Qt::Key_Tab, Qt::ControlModifier);
  EXPECT_EQ(pages->currentIndex(), 0);
  EXPECT_EQ(f.Globals->Observer.BrowseMode, 0);
  {
    TW_FileJobGuard::Scope job(w.JobGuard);
    pages->setCurrentIndex(1);
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(f.Globals->Observer.BrowseMode, 0);
  }
  EXPECT_TRUE(f.Ui.messages.isEmpty());
}

// After a drop the source path names no folder: the popup's "Browse Source Recursively" browses
// every folder the grid already browses, with its sub-folders.
TEST(MainFormSources, ThePopupBrowsesTheDroppedFoldersRecursively) {
  QTemporaryDir root;
  const QString dropped = root.path() + "/dropped";
  QDir().mkpath(dropped + "/sub");
  fixtures::WriteJpeg(dropped + "/a.jpg", fixtures::Sized(160, 120));
  fixtures::WriteJpeg(dropped + "/sub/b.jpg", fixtures::Sized(160, 120));
  fixtures::WriteJpeg(dropped + "/sub/c.jpg", fixtures::Sized(160, 120));
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  ASSERT_TRUE(f.WaitUntilLoaded());
  w.Grid()->ClearItems(true);
  w.FilesDropped({dropped});
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Grid()->Lists().ItemCount() == 1; }, 10000));
  ASSERT_TRUE(f.WaitUntilLoaded());
  ASSERT_EQ(f.Globals->Observer.SrcPath, kTW_DroppedSourceText);

  w.ThumbCommandAction(TW_ThumbCommand::BrowseSourceRecursively)->trigger();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.Grid()->Lists().ItemCount() == 3; }, 10000))
      << w.Grid()->Lists().ItemCount();
  ASSERT_TRUE(f.WaitUntilLoaded());
  w.ThumbCommandAction(TW_ThumbCommand::BrowseSource)->trigger();
  ASSERT_TRUE(f.WaitUntilLoaded());
  EXPECT_EQ(w.Grid()->Lists().ItemCount(), 3);
  EXPECT_EQ(w.Grid()->Lists().CheckInvariants(), QString());
}

// The camera's file whose name is not text is left out and said, as a folder's is; what is
// listed can be read.
TEST(MainFormCameraTab, APictureLeftOutForItsNameIsSaid) {
  QTemporaryDir card;
  RemoveRawAtExit removeAtExit{card.path()};
  FolderWithASkippedName(card.path() + "/DCIM/100TEST");
  ScopedEnvironment env{{tw::kCameraEnvVar, ("Directory Browse@disk:" + card.path()).toUtf8()}};
  if (tw::ListCameras().empty()) GTEST_SKIP() << "libgphoto2's folder driver is not available";
  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  w.Grid()->CameraPause = [](int) {};
  ASSERT_TRUE(f.WaitUntilLoaded());
  const int before = int(f.Ui.messages.size());
  w.ui->PageControl_BrowseMode->setCurrentIndex(1);  // the tab clicked
  w.ui->ComboBox_WIADevices->setCurrentIndex(w.ui->ComboBox_WIADevices->count() - 1);
  w.ui->Act_RetrieveThumbs->trigger();
  ASSERT_TRUE(f.WaitUntilLoaded());
  ASSERT_EQ(w.Grid()->Lists().ItemCount(), 1);
  EXPECT_GT(w.Grid()->GetItem(0)->FileSize, 0);
  EXPECT_TRUE(MessagesSettleAt(f.Ui, before + 1));
  EXPECT_EQ(f.Ui.messages.value(before), kOneSkipped);
}

TEST(MainFormCameraTab, ListsTheCameraRetrievesItsPicturesAndRefreshesAStaleList) {
  QTemporaryDir card;
  QDir().mkpath(card.path() + "/DCIM/100TEST");
  for (int i = 0; i < 3; ++i)
    fixtures::WriteJpeg(card.path() + QStringLiteral("/DCIM/100TEST/IMG_%1.JPG").arg(i),
                        fixtures::Sized(160, 120));
  ScopedEnvironment env{{tw::kCameraEnvVar, ("Directory Browse@disk:" + card.path()).toUtf8()}};
  const std::vector<tw::CameraInfo> cameras = tw::ListCameras();
  if (cameras.empty()) GTEST_SKIP() << "libgphoto2's folder driver is not available";

  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  w.Grid()->CameraPause = [](int) {};
  // The user switches to the camera tab: the list is refreshed, nothing is opened.
  w.ui->PageControl_BrowseMode->setCurrentIndex(1);  // the tab clicked
  EXPECT_EQ(f.Globals->Observer.BrowseMode, 1);
  ASSERT_EQ(w.ui->ComboBox_WIADevices->count(), int(cameras.size()));
  EXPECT_EQ(w.ui->ComboBox_WIADevices->currentIndex(), 0);
  EXPECT_TRUE(w.ui->Label_WIA_Device->text().contains(cameras[0].model));
  EXPECT_EQ(w.Grid()->Lists().ItemCount(), 0);

  w.ui->ComboBox_WIADevices->setCurrentIndex(int(cameras.size()) - 1);  // the folder camera
  w.ui->Act_RetrieveThumbs->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Grid()->Lists().ItemCount() == 3; }, 20000))
      << w.Grid()->WiaError.toStdString();
  EXPECT_TRUE(f.Ui.messages.isEmpty());

  // The same name on another port: the list is shown again instead of opening a camera.
  QTemporaryDir other;
  env.Set(tw::kCameraEnvVar, ("Directory Browse@disk:" + other.path()).toUtf8());
  w.Grid()->ClearItems(true);
  w.ui->Act_RetrieveThumbs->trigger();
  QTest::qWait(50);
  EXPECT_EQ(w.Grid()->Lists().ItemCount(), 0);
  EXPECT_EQ(w.ListedCameras.back().port, "disk:" + other.path());
}

// The camera tab's pictures are imported through the confirmation as a folder's are: each
// arrives whole in the destination tree, and the camera keeps its own (a copy).
TEST(MainFormCameraTab, ImportsTheCamerasPicturesIntoTheDestination) {
  QTemporaryDir card, dest;
  QDir().mkpath(card.path() + "/DCIM/100TEST");
  QList<QByteArray> cardBytes;
  for (int i = 0; i < 3; ++i) {
    fixtures::JpegRecipe r = fixtures::Sized(200 + 8 * i, 150);
    r.dateTimeOriginal = QStringLiteral("2024:0%1:10 12:00:00").arg(i + 1);
    const QString path = card.path() + QStringLiteral("/DCIM/100TEST/IMG_%1.JPG").arg(i);
    fixtures::WriteJpeg(path, r);
    cardBytes << fixtures::ReadBytes(path);
  }
  ScopedEnvironment env{{tw::kCameraEnvVar, ("Directory Browse@disk:" + card.path()).toUtf8()}};
  if (tw::ListCameras().empty()) GTEST_SKIP() << "libgphoto2's folder driver is not available";

  MainFormFixture f;
  f.ShowAndStart();
  TTW_MainForm& w = *f.Window;
  w.Grid()->CameraPause = [](int) {};
  f.Globals->Observer.SetDestPath(dest.path());
  f.Globals->Observer.SetImportMode(1);
  w.ui->PageControl_BrowseMode->setCurrentIndex(1);  // the tab clicked
  w.ui->ComboBox_WIADevices->setCurrentIndex(w.ui->ComboBox_WIADevices->count() - 1);
  w.ui->Act_RetrieveThumbs->trigger();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w.Grid()->Lists().ItemCount() == 3; }, 20000));
  ASSERT_TRUE(f.WaitUntilLoaded());

  int confirmations = 0;
  w.ConfirmRunner = [&](QDialog& d) {
    ++confirmations;
    auto& dialog = static_cast<TTW_ConfirmDLG_form&>(d);
    QTest::mouseClick(dialog.Button_Undo, Qt::LeftButton);  // "CONFIRM"
    return dialog.result();
  };
  w.ui->Act_DoImport->trigger();
  EXPECT_EQ(confirmations, 1);
  EXPECT_TRUE(f.Ui.messages.isEmpty()) << f.Ui.messages.join("\n").toStdString();

  QList<QByteArray> imported;
  QDirIterator it(dest.path(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) imported << fixtures::ReadBytes(it.next());
  std::sort(imported.begin(), imported.end());
  std::sort(cardBytes.begin(), cardBytes.end());
  EXPECT_EQ(imported.size(), 3);
  EXPECT_TRUE(imported == cardBytes) << "a picture changed on its way from the camera";
  EXPECT_EQ(QDir(card.path() + "/DCIM/100TEST").entryList(QDir::Files).size(), 3);
}

}  // namespace
