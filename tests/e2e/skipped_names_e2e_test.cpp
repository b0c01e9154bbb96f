// The real program in a private X server, started on a memory card that holds a picture whose
// name is not valid text (written by a camera or computer with another code page): the program
// cannot list it, and says so in one message box, once, instead of showing the other pictures
// as if they were all. The card keeps every file.
#include <gtest/gtest.h>

#include <QDir>
#include <QTest>

#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/real_program.h"

namespace {

// The ids of the shown windows titled exactly "Tarnwick": the main window and its message boxes.
QStringList TarnwickWindows(const XSession& X) { return X.Windows("^Tarnwick$"); }

TEST(SkippedNamesE2E, ACardPictureThatCannotBeListedIsSaidOnce) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  RealProgram program(x, QStringLiteral(TW_TARNWICK_PATH));
  ASSERT_TRUE(program.Valid());
  const QString root = program.Root();
  struct RemoveRawAtExit {
    QString path;
    ~RemoveRawAtExit() { testfiles::RemoveAllRaw(path); }
  } removeAtExit{root};
  const QString card = root + "/card/DCIM/100TEST";
  ASSERT_TRUE(QDir().mkpath(card));
  for (int i = 52; i <= 54; ++i)
    fixtures::WriteJpeg(card + QStringLiteral("/IMG_00%1.JPG").arg(i), fixtures::Sized(320, 240));
  testfiles::WriteRawName(card, "Caf\xe9_0055.JPG", fixtures::ReadBytes(card + "/IMG_0054.JPG"));

  ASSERT_TRUE(program.Start({root + "/card"}));
  const QString main = x.WaitForWindow("^Tarnwick$");
  ASSERT_FALSE(main.isEmpty()) << program.Output();

  // The card is browsed at start-up; its listing brings the message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return TarnwickWindows(x).size() == 2; }, 30000))
      << "no message about the picture that was left out";
  x.Screenshot(RealProgram::OutputFile("skipped_names_e2e_message.png"));
  QStringList boxes = TarnwickWindows(x);
  boxes.removeAll(main);
  ASSERT_EQ(boxes.size(), 1);
  ASSERT_TRUE(x.Answer(boxes.first(), "Return")) << "the message stayed";
  // The load ends (its thumbnails are cached) and the settings are announced: no second
  // message. The short look after the end is what is tested: nothing more comes. On a busy
  // machine it can only miss a late second message, never fail a right run.
  ASSERT_TRUE(program.WaitForThumbnails(3, card)) << "the card's thumbnails did not load";
  QTest::qWait(500);
  EXPECT_EQ(TarnwickWindows(x), QStringList{main});

  ASSERT_NO_FATAL_FAILURE(program.Quit(main));
  EXPECT_TRUE(testfiles::RawNameExists(card, "Caf\xe9_0055.JPG"));
  EXPECT_EQ(QDir(card).entryList(QDir::Files).size(), 3);
}

}  // namespace
