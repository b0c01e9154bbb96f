// The real program in a private X server: its import runs exactly what the user confirmed.
// Keys typed ahead of the confirmation, or held down since before it, never answer it; a second
// card handed over by a second process while the confirmation is open changes nothing under it
// and is browsed once the run is over.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <algorithm>
#include <cstdio>

#include "common/image_fixtures.h"
#include "common/real_program.h"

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
    ASSERT_TRUE(program_.Valid());
    ASSERT_TRUE(program_.MakeFolders({"/photos"}));
  }
  void TearDown() override {
    if (HasFailure()) std::fprintf(stderr, "The program said:\n%s\n", program_.Output().c_str());
  }

  QString Photos() const { return program_.Path("/photos"); }

  // A folder of Count pictures, each unlike those of any other folder made here.
  QString MakePictures(const QString& Name, int Count) {
    const QString folder = program_.Path("/pics/" + Name);
    EXPECT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < Count; ++i) {
      fixtures::JpegRecipe r = fixtures::Sized(200 + 8 * pictures_++, 150);
      r.dateTimeOriginal = QStringLiteral("2024:05:0%1 10:00:00").arg(i + 1);
      fixtures::WriteJpeg(folder + QStringLiteral("/IMG_%1.JPG").arg(i + 1), r);
    }
    return folder;
  }

  // The user's settings before the start: the destination and the import mode.
  void PrepareSettings(int ImportMode) {
    ASSERT_TRUE(program_.Seed([&](TTW_GlobalObjects& globals) {
      globals.Observer.SetDestPath(Photos());
      globals.Observer.SetImportMode(std::uint8_t(ImportMode));
      globals.Observer.SetFolderSubject("Coast");
    }));
  }

  QString SavedSource() const {
    return program_.Stored(
        [](TTW_GlobalObjects& globals) { return QDir::cleanPath(globals.Observer.SrcPath); });
  }

  // Starts the program on Folder and waits for its window and thumbnails.
  QString Start(const QString& Folder) {
    if (!program_.Start({Folder})) return {};
    const QString main = x_.WaitForWindow("^Tarnwick", 30000);
    // The thumbnails load (cached, they tell that the folder has been listed).
    if (!program_.WaitForThumbnails(QDir(Folder).entryList(QDir::Files).size(), Folder)) return {};
    return main;
  }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
  QProcess& second_ = program_.Second();
  int pictures_ = 0;
};

TEST_F(ConfirmedImportE2E, KeysGivenBeforeTheConfirmationShowedNeverAnswerIt) {
  const QString card = MakePictures("card", 3);
  const QList<QByteArray> onCard = Contents(card);
  PrepareSettings(0);  // move: pictures would leave the card
  const QString main = Start(card);
  ASSERT_FALSE(main.isEmpty()) << program_.Output();

  // Typed ahead: Ctrl+Return and Return together.
  ASSERT_TRUE(x_.Keys(main, "ctrl+Return Return", 12));
  const QString confirm = x_.WaitForWindow("^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation";
  // A look of a moment at a confirmation that must stay: on a busy machine it can only miss a
  // wrong answer, never fail a right dialog.
  QTest::qWait(1000);
  EXPECT_EQ(Contents(card), onCard) << "pictures left the card unconfirmed";
  EXPECT_TRUE(Contents(Photos()).isEmpty());
  ASSERT_FALSE(x_.WaitForWindow("^Confirm$", 500).isEmpty()) << "the confirmation closed by itself";
  ASSERT_TRUE(x_.Answer(confirm, "Escape")) << "Esc never closed the confirmation";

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
  ASSERT_TRUE(x_.Answer(open, "Return")) << "a fresh Return never answered the confirmation";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Contents(Photos()).size() == 3; }, 30000))
      << "a fresh Return did not confirm";
  EXPECT_EQ(Contents(Photos()), onCard);
  EXPECT_TRUE(Contents(card).isEmpty());

  // The undo's question likewise: Ctrl+Z and Alt+U ("Undo") typed together undo nothing. They
  // must reach the window once the run has ended (until then it drops every key but Esc): a
  // harmless dialog the window opens on a key says it has.
  const QString chooser = x_.KeysUntilWindow(main, "ctrl+d", "^Choose Destination Folder$");
  ASSERT_FALSE(chooser.isEmpty()) << "the window never took keys again after the import";
  ASSERT_TRUE(x_.Answer(chooser, "Escape"));
  ASSERT_TRUE(x_.Keys(main, "ctrl+z alt+u", 12));
  const QString undo = x_.WaitForWindow("^Undo Import$");
  ASSERT_FALSE(undo.isEmpty()) << "no undo dialog, or it was answered at once";
  // A look of a moment, as at the confirmation: it can only miss a wrong answer.
  QTest::qWait(1000);
  EXPECT_TRUE(Contents(card).isEmpty()) << "the undo ran unconfirmed";
  EXPECT_EQ(Contents(Photos()), onCard);
  ASSERT_TRUE(x_.Answer(undo, "Escape")) << "Esc never closed the undo dialog";
  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));
  // Nothing more can happen once the program has ended.
  EXPECT_TRUE(Contents(card).isEmpty()) << "a cancelled undo moved pictures back";
  EXPECT_EQ(Contents(Photos()), onCard);
}

TEST_F(ConfirmedImportE2E, ASecondCardHandedOverDuringTheConfirmationWaitsForTheRun) {
  const QString a = MakePictures("A", 3);
  const QString b = MakePictures("B", 3);
  const QList<QByteArray> picturesOfA = Contents(a), picturesOfB = Contents(b);
  PrepareSettings(1);  // copy
  const QString main = Start(a);
  ASSERT_FALSE(main.isEmpty()) << program_.Output();

  ASSERT_TRUE(x_.Keys(main, "ctrl+Return"));
  const QString confirm = x_.WaitForWindow("^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation";

  // The second start hands B over to the running program and ends.
  ASSERT_TRUE(program_.Start(second_, {b}));
  ASSERT_TRUE(second_.waitForFinished(15000));
  EXPECT_EQ(second_.exitCode(), 0) << second_.readAll().toStdString();

  ASSERT_TRUE(x_.Answer(confirm, "Return")) << "the confirmation took no Return";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Contents(Photos()).size() >= 3; }, 30000))
      << "the import did not finish";
  // Whatever else would come has come once the program has ended.
  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));
  EXPECT_EQ(Contents(Photos()), picturesOfA) << "not exactly the confirmed pictures were copied";
  EXPECT_EQ(Contents(a), picturesOfA);
  EXPECT_EQ(Contents(b), picturesOfB);
  EXPECT_EQ(SavedSource(), QDir::cleanPath(b)) << "the hand-over was not browsed after the run";
}

}  // namespace
