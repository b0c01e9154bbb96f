// The real program in a private X server: its import runs exactly what the user confirmed.
// Keys typed ahead of the confirmation, or held down since before it, never answer it; a second
// card handed over by a second process while the confirmation is open changes nothing under it
// and is browsed once the run is over.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "common/image_fixtures.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"

namespace {

// SHA-256 of every file below Root, sorted: the pictures' contents, wherever they are.
QList<QByteArray> Contents(const QString& Root) {
  QList<QByteArray> result;
  QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    QFile file(it.next());
    if (file.open(QIODevice::ReadOnly))
      result << QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
  }
  std::sort(result.begin(), result.end());
  return result;
}

class ConfirmedImportE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    root_ = dir_.path();
    for (const char* d : {"/home", "/cache", "/config", "/data", "/photos"})
      ASSERT_TRUE(QDir().mkpath(root_ + QString::fromLatin1(d)));
    ASSERT_TRUE(QDir().mkpath(root_ + "/runtime"));
    QFile::setPermissions(root_ + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "The program said:\n%s\n", app_.readAll().constData());
    for (QProcess* p : {&app_, &second_}) {
      if (p->state() == QProcess::NotRunning) continue;
      p->kill();
      p->waitForFinished(3000);
    }
  }

  QString Photos() const { return root_ + "/photos"; }

  // A folder of Count pictures, each unlike those of any other folder made here.
  QString MakePictures(const QString& Name, int Count) {
    const QString folder = root_ + "/pics/" + Name;
    EXPECT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < Count; ++i) {
      fixtures::JpegRecipe r = fixtures::Sized(200 + 8 * pictures_++, 150);
      r.dateTimeOriginal = QStringLiteral("2024:05:0%1 10:00:00").arg(i + 1);
      fixtures::WriteJpeg(folder + QStringLiteral("/IMG_%1.JPG").arg(i + 1), r);
    }
    return folder;
  }

  QProcessEnvironment Environment() const {
    QProcessEnvironment env = x_.Environment(QProcessEnvironment::systemEnvironment());
    env.insert("HOME", root_ + "/home");
    env.insert("XDG_CACHE_HOME", root_ + "/cache");
    env.insert("XDG_CONFIG_HOME", root_ + "/config");
    env.insert("XDG_DATA_HOME", root_ + "/data");
    env.insert("XDG_RUNTIME_DIR", root_ + "/runtime");
    return env;
  }

  QString RegistryFile() const { return root_ + "/config/tarnwick/registry.sqlite"; }

  // The user's settings before the start: the destination and the import mode.
  void PrepareSettings(int ImportMode) {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root_ + "/cache", RegistryFile(), prompter);
    ASSERT_TRUE(UpgradeRegistry(globals.Registry).ok());
    globals.Observer.SetDestPath(Photos());
    globals.Observer.SetImportMode(std::uint8_t(ImportMode));
    globals.Observer.SetFolderSubject("Coast");
    globals.Observer.SaveToRegistry();
  }

  QString SavedSource() {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root_ + "/cache", RegistryFile(), prompter);
    globals.Observer.LoadFromRegistry();
    return QDir::cleanPath(globals.Observer.SrcPath);
  }

  // Starts the program on Folder and waits for its window and thumbnails.
  QString Start(const QString& Folder) {
    app_.setProcessEnvironment(Environment());
    app_.setProcessChannelMode(QProcess::MergedChannels);
    app_.start(QStringLiteral(TW_TARNWICK_PATH), {Folder});
    if (!app_.waitForStarted()) return {};
    const QString main = x_.WaitForWindow("^Tarnwick");
    QTest::qWait(2000);  // the thumbnails load
    return main;
  }

  void Quit(const QString& Main) {
    ASSERT_TRUE(x_.Keys(Main, "ctrl+q"));
    ASSERT_TRUE(app_.waitForFinished(15000)) << "the program did not end";
    EXPECT_EQ(app_.exitCode(), 0);
  }

  XSession x_;
  QTemporaryDir dir_;
  QString root_;
  QProcess app_, second_;
  int pictures_ = 0;
};

TEST_F(ConfirmedImportE2E, KeysGivenBeforeTheConfirmationShowedNeverAnswerIt) {
  const QString card = MakePictures("card", 3);
  const QList<QByteArray> onCard = Contents(card);
  PrepareSettings(0);  // move: pictures would leave the card
  const QString main = Start(card);
  ASSERT_FALSE(main.isEmpty()) << app_.readAll().toStdString();

  // Typed ahead: Ctrl+Return and Return together.
  ASSERT_TRUE(x_.Keys(main, "ctrl+Return Return", 12));
  const QString confirm = x_.WaitForWindow("^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation";
  QTest::qWait(1000);
  EXPECT_EQ(Contents(card), onCard) << "pictures left the card unconfirmed";
  EXPECT_TRUE(Contents(Photos()).isEmpty());
  ASSERT_FALSE(x_.WaitForWindow("^Confirm$", 500).isEmpty()) << "the confirmation closed by itself";
  x_.Keys(confirm, "Escape");
  ASSERT_TRUE(QTest::qWaitFor([&] { return x_.WaitForWindow("^Confirm$", 200).isEmpty(); }, 5000));

  // Held down since before the confirmation: Return held in the window, then Ctrl; a repeat of
  // Return, now Ctrl+Return, starts the import; Ctrl is let go and the plain Return repeats
  // reach the open dialog.
  ASSERT_TRUE(x_.XDoTool({"windowfocus", "--sync", main, "keydown", "Return", "keydown", "ctrl",
                          "sleep", "1.2", "keyup", "ctrl", "sleep", "1.5", "keyup", "Return"}));
  ASSERT_FALSE(x_.WaitForWindow("^Confirm$", 3000).isEmpty()) << "the confirmation closed by itself";
  EXPECT_EQ(Contents(card), onCard) << "pictures left the card unconfirmed";
  EXPECT_TRUE(Contents(Photos()).isEmpty());

  // A Return given now, to the dialog on screen, confirms.
  const QString open = x_.WaitForWindow("^Confirm$");
  ASSERT_TRUE(x_.Keys(open, "Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Contents(Photos()).size() == 3; }, 30000))
      << "a fresh Return did not confirm";
  EXPECT_EQ(Contents(Photos()), onCard);
  EXPECT_TRUE(Contents(card).isEmpty());

  // The undo's question likewise: Ctrl+Z and Alt+U ("Undo") typed together undo nothing.
  QTest::qWait(1000);
  ASSERT_TRUE(x_.Keys(main, "ctrl+z alt+u", 12));
  const QString undo = x_.WaitForWindow("^Undo Import$");
  ASSERT_FALSE(undo.isEmpty()) << "no undo dialog, or it was answered at once";
  QTest::qWait(1000);
  EXPECT_TRUE(Contents(card).isEmpty()) << "the undo ran unconfirmed";
  EXPECT_EQ(Contents(Photos()), onCard);
  x_.Keys(undo, "Escape");
  ASSERT_TRUE(QTest::qWaitFor([&] { return x_.WaitForWindow("^Undo Import$", 200).isEmpty(); }, 5000));
  EXPECT_TRUE(Contents(card).isEmpty()) << "a cancelled undo moved pictures back";
  Quit(main);
}

TEST_F(ConfirmedImportE2E, ASecondCardHandedOverDuringTheConfirmationWaitsForTheRun) {
  const QString a = MakePictures("A", 3);
  const QString b = MakePictures("B", 3);
  const QList<QByteArray> picturesOfA = Contents(a), picturesOfB = Contents(b);
  PrepareSettings(1);  // copy
  const QString main = Start(a);
  ASSERT_FALSE(main.isEmpty()) << app_.readAll().toStdString();

  ASSERT_TRUE(x_.Keys(main, "ctrl+Return"));
  const QString confirm = x_.WaitForWindow("^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation";

  // The second start hands B over to the running program and ends.
  second_.setProcessEnvironment(Environment());
  second_.setProcessChannelMode(QProcess::MergedChannels);
  second_.start(QStringLiteral(TW_TARNWICK_PATH), {b});
  ASSERT_TRUE(second_.waitForFinished(15000));
  EXPECT_EQ(second_.exitCode(), 0) << second_.readAll().toStdString();
  QTest::qWait(700);

  ASSERT_TRUE(x_.Keys(confirm, "Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return Contents(Photos()).size() >= 3; }, 30000))
      << "the import did not finish";
  QTest::qWait(1500);  // whatever else would come
  EXPECT_EQ(Contents(Photos()), picturesOfA) << "not exactly the confirmed pictures were copied";
  EXPECT_EQ(Contents(a), picturesOfA);
  EXPECT_EQ(Contents(b), picturesOfB);
  Quit(main);
  EXPECT_EQ(SavedSource(), QDir::cleanPath(b)) << "the hand-over was not browsed after the run";
}

}  // namespace
