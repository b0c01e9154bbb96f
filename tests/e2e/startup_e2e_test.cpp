// The real program's start-up in a private X server: with a window manager, the main window
// comes back where it was left, restart after restart; and with one value of its settings store
// written with another type, the program says so once and starts whole (it browses its source
// and imports into its stored destination with its stored subject).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QTest>

#include "app/settings/registry.h"
#include "card_program_fixture.h"
#include "common/image_fixtures.h"
#include "platform/registry_store.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

// The files under Root, hidden ones (a copy's temporaries) included.
int CountFiles(const QString& Root) {
  int count = 0;
  QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++count;
  }
  return count;
}

class StartupE2E : public CardProgramTest {
 protected:
  // The shown windows titled as the program (the main window and its message boxes).
  QStringList ProgramWindows() const { return x_.Windows("^Tarnwick$"); }
};

TEST_F(StartupE2E, UnderAWindowManagerTheWindowKeepsItsPlaceAcrossRestarts) {
  QString whyNot;
  if (!program_.StartWindowManager(&whyNot)) GTEST_SKIP() << whyNot.toStdString();
  // A picture in the source the program browses at the end of its start-up: its thumbnail in
  // the cache tells that the start-up has run.
  const QString pictures = program_.Home() + "/Pictures";
  ASSERT_TRUE(QDir().mkpath(pictures));
  fixtures::WriteJpeg(pictures + "/IMG_0001.JPG", fixtures::Sized(160, 120));
  QList<QRect> shown;
  QList<QPoint> saved;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run + 1);
    ASSERT_TRUE(program_.ForgetThumbnails());
    ASSERT_TRUE(program_.Start());
    const QString main = x_.WaitForWindow("^Tarnwick$", 30000);
    ASSERT_FALSE(main.isEmpty()) << program_.Output();
    ASSERT_TRUE(program_.WaitForThumbnails(1, pictures)) << "the start-up did not browse";
    ASSERT_TRUE(x_.WaitUntilManaged(main)) << "the window manager did not frame the window";
    if (run == 0) {
      // The user moves the window: the program learns its place from the window manager.
      ASSERT_TRUE(x_.XDoTool({"windowmove", "--sync", main, "60", "70"}));
    }
    shown << x_.Geometry(main);
    ASSERT_FALSE(shown.last().isNull());
    ASSERT_NO_FATAL_FAILURE(program_.Quit(main));
    tw::RegistryStore store(program_.Store());
    TW_Registry registry(store);
    saved << QPoint(registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_L", -1),
                    registry.RegReadInteger("TTW_FormLayout", "MainFormLayout_T", -1));
  }
  // The second and third runs put the window where the user left it in the first, and each
  // saves the same place again. (xdotool counts a framed window's place from its frame's
  // corner twice, so its numbers are compared only with each other.)
  EXPECT_EQ(shown[1], shown[0]);
  EXPECT_EQ(shown[2], shown[0]);
  EXPECT_EQ(saved[1], saved[0]);
  EXPECT_EQ(saved[2], saved[0]);
}

TEST_F(StartupE2E, AValueStoredWithAnotherTypeIsToldOnceAndTheProgramStartsWhole) {
  for (int i = 0; i < 3; ++i)
    fixtures::WriteJpeg(QStringLiteral("%1/IMG_%2.JPG").arg(Card()).arg(i + 1, 4, 10, QLatin1Char('0')),
                        fixtures::Sized(320, 240));
  ASSERT_TRUE(program_.Seed([&](TTW_GlobalObjects& globals) {
    globals.Engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
    globals.Engine.Params.SetFileFormat(FactoryFileRenameFormat());
    globals.Observer.SetDestPath(Photos());
    globals.Observer.SetFolderSubject("Coast");
    globals.Observer.SetImportMode(0);
  }));
  {
    // The import mode, stored as text: unreadable, so the program keeps its own (copy).
    tw::RegistryStore store(program_.Store());
    TW_Registry registry(store);
    registry.RegWriteString("TTW_Observer", "ImportMode", "a");
  }

  ASSERT_TRUE(program_.Start({program_.Path("/card")}));
  ASSERT_TRUE(QTest::qWaitFor([&] { return ProgramWindows().size() == 2; }, 30000))
      << "no message beside the window\n" << program_.Output();
  const QStringList windows = ProgramWindows();
  // The message box is the smaller of the two.
  QRect first, second;
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        first = x_.Geometry(windows[0]);
        second = x_.Geometry(windows[1]);
        return !first.isEmpty() && !second.isEmpty();
      },
      30000))
      << "the windows' places could not be read";
  const bool firstIsBox = first.width() < second.width();
  const QString box = firstIsBox ? windows[0] : windows[1];
  const QString main = firstIsBox ? windows[1] : windows[0];
  ASSERT_TRUE(x_.Answer(box, "Return")) << "the message stayed";
  // The card was listed before the message; its thumbnails load once it is closed.
  ASSERT_TRUE(program_.WaitForThumbnails(3, Card())) << "the start-up did not browse the card";

  // The source was browsed: the import has pictures to copy into the stored destination. (A
  // second message would hold the window, and no confirmation would come.)
  const QString confirm = x_.KeysUntilWindow(main, "ctrl+Return", "^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation: the start-up did not browse the card";
  ASSERT_TRUE(x_.Answer(confirm, "Return")) << "the confirmation took no Return";
  // Three pictures in place and no temporary left: the copy has ended.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        return CountFiles(Photos()) == 3 &&
               !QDirIterator(Photos(), {".tarnwick-*"}, QDir::Files | QDir::Hidden,
                             QDirIterator::Subdirectories)
                    .hasNext();
      },
      60000))
      << "the import did not finish";
  // Told once: long after the load and the settings' announcement, no second message came.
  EXPECT_EQ(ProgramWindows(), QStringList{main});
  EXPECT_EQ(CountFiles(Card()), 3) << "a copy keeps the pictures on the card";
  QDirIterator it(Photos(), QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) EXPECT_TRUE(it.next().contains("/Coast/")) << "the stored subject";
  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));

  // The save at exit wrote the mode with its own type.
  tw::RegistryStore store(program_.Store());
  TW_Registry registry(store);
  EXPECT_EQ(registry.RegReadInteger("TTW_Observer", "ImportMode", -1), 1);
}

}  // namespace
