// The camera tab over libgphoto2's folder-backed camera driver (added by TARNWICK_CAMERA): the
// device list, retrieving the camera's pictures, and a list that changed behind the tab.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QTabWidget>
#include <QTest>

#include "app/dialogs/confirm_dialog.h"
#include "common/image_fixtures.h"
#include "common/main_form_fixture.h"
#include "common/sandbox_home.h"
#include "platform/camera/camera_device.h"
#include "thumbs/ui/lumigrid.h"
#include "ui_tw_mainform.h"

namespace {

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
  w.BrowseModeTabClicked(1);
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
  w.BrowseModeTabClicked(1);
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
