// The real program in a private X server copies a card of large pictures from another device:
// its progress window must be on screen while the pictures are still being copied, not only
// (or never) at the end. Screenshots of the window during the import are left in the test's
// output folder (TW_TEST_OUTPUT, or the build folder).
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include "common/image_fixtures.h"
#include "common/real_program.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

constexpr int kPictures = 100;
constexpr int kPictureBytes = 8 << 20;

int FilesUnder(const QString& Root) {
  int n = 0;
  QDirIterator it(Root, QDir::Files, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    it.next();
    ++n;
  }
  return n;
}

TEST(ImportProgressE2E, TheProgressWindowShowsWhileACardIsCopied) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  // The card on another file system (shared memory), as a memory card is.
  QTemporaryDir card(QStringLiteral("/dev/shm/tw-e2e-card-XXXXXX"));
  RealProgram program(x, QStringLiteral(TW_TARNWICK_PATH));
  ASSERT_TRUE(program.Valid() && card.isValid());
  const QString root = program.Root();
  ASSERT_TRUE(program.MakeFolders({"/photos"}));

  // Pictures as large as a camera's RAW files: a small JPEG, so that the program makes a
  // thumbnail of each (the cached thumbnails tell that the card has been listed), followed by
  // bytes that differ from picture to picture (they do not matter to the copy).
  const QString pictures = card.path() + "/DCIM/100TEST";
  ASSERT_TRUE(QDir().mkpath(pictures));
  const QByteArray head =
      fixtures::ReadBytes(fixtures::WriteJpeg(card.path() + "/head.jpg", fixtures::Sized(64, 48)));
  ASSERT_FALSE(head.isEmpty());
  ASSERT_TRUE(QFile::remove(card.path() + "/head.jpg"));
  QByteArray bytes(kPictureBytes, '\0');
  bytes.replace(0, head.size(), head);
  for (int i = 0; i < kPictures; ++i) {
    for (int j = 4096; j < bytes.size(); j += 4096) bytes[j] = char(i + j / 4096);
    QFile file(pictures + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QChar('0')));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  ASSERT_TRUE(program.Seed([&](TTW_GlobalObjects& globals) {
    globals.Engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
    globals.Engine.Params.SetFileFormat(FactoryFileRenameFormat());
    globals.Observer.SetDestPath(root + "/photos");
    globals.Observer.SetImportMode(1);  // copy
    globals.Observer.SetFolderSubject("Coast");
  }));

  ASSERT_TRUE(program.Start({card.path()}));
  const QString main = x.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << program.Output();
  ASSERT_TRUE(program.WaitForThumbnails(kPictures, pictures, 120000)) << "the card was not listed";

  const QString confirm = x.KeysUntilWindow(main, "ctrl+Return", "^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation";
  ASSERT_TRUE(x.Answer(confirm, "Return")) << "the confirmation took no Return";
  // The progress window (its title is its text) while the pictures are still on their way,
  // photographed as long as it shows: its bar must be seen to move, not stand still (or stay
  // blank) while the pictures are copied.
  const QString progress = x.WaitForWindow("^Press Esc to Abort$", 30000);
  ASSERT_FALSE(progress.isEmpty()) << "no progress window during the import";
  const QRect area = x.Geometry(progress);
  ASSERT_FALSE(area.isEmpty()) << "the progress window's place could not be read";
  QList<QImage> seen;  // the window's pixels in each screenshot while pictures were on their way
  for (int shot = 0; shot < 40; ++shot) {
    const int landed = FilesUnder(root + "/photos");
    const QString file =
        RealProgram::OutputFile(QStringLiteral("import_progress_e2e_%1.png").arg(shot));
    if (landed >= kPictures || !x.Screenshot(file)) break;
    const QImage window = QImage(file).copy(area);
    if (seen.isEmpty() || window != seen.last()) seen << window;
  }
  EXPECT_GE(seen.size(), 2) << "the progress window did not change while the pictures were copied";
  ASSERT_TRUE(QTest::qWaitFor([&] { return FilesUnder(root + "/photos") == kPictures; }, 120000))
      << "the import did not finish";
  EXPECT_TRUE(QTest::qWaitFor([&] { return x.WaitForWindow("^Press Esc to Abort$", 1).isEmpty(); },
                              30000))
      << "the progress window stayed after the import";

  ASSERT_NO_FATAL_FAILURE(program.Quit(main));
}

}  // namespace
