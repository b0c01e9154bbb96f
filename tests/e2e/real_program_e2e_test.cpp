// The real program in a private X server, driven by the keyboard as a user would: it starts on a
// generated memory card (a DCIM tree of pictures, most with EXIF dates), imports them by moving
// into a dated tree through its confirmation, undoes the import through its undo dialog, and
// ends. Every file is checked by its bytes after each step; screenshots of each step are left in
// the test's output folder (TW_TEST_OUTPUT, or the build folder).
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include "card_program_fixture.h"
#include "common/image_fixtures.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

// Relative path (below Root) -> SHA-256 of every file under Root.
QMap<QString, QByteArray> Hashes(const QString& Root) {
  QMap<QString, QByteArray> result;
  QDirIterator it(Root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) continue;
    result.insert(QDir(Root).relativeFilePath(path),
                  QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256));
  }
  return result;
}

QList<QByteArray> SortedValues(const QMap<QString, QByteArray>& Map) {
  QList<QByteArray> values = Map.values();
  std::sort(values.begin(), values.end());
  return values;
}

void SetFileDate(const QString& Path, const QDateTime& When) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(When, QFileDevice::FileModificationTime));
}

class RealProgramE2E : public CardProgramTest {
 protected:
  void MakeCard() {
    struct Picture {
      const char* name;
      const char* exifDate;  // empty: no EXIF
      QDateTime fileDate;
    };
    const QDateTime someDay(QDate(2023, 3, 4), QTime(12, 0));
    const Picture pictures[] = {
        {"IMG_0001.JPG", "2024:05:01 10:00:00", someDay},
        {"IMG_0002.JPG", "2024:05:01 11:30:00", someDay},
        {"IMG_0003.JPG", "2025:01:02 08:00:00", someDay},
        {"IMG_0004.JPG", "", QDateTime(QDate(2023, 3, 4), QTime(12, 0))},
        {"IMG_0005.JPG", "1950:06:01 09:00:00", QDateTime(QDate(2022, 7, 8), QTime(9, 0))},
    };
    int i = 0;
    for (const Picture& p : pictures) {
      fixtures::JpegRecipe r = fixtures::Sized(320 + 16 * i, 240);
      r.dateTimeOriginal = QString::fromLatin1(p.exifDate);
      const QString path = Card() + u'/' + QString::fromLatin1(p.name);
      fixtures::WriteJpeg(path, r);
      SetFileDate(path, p.fileDate);
      ++i;
    }
  }

  // The settings a user would have chosen before: destination, move, subject.
  void PrepareSettings() {
    ASSERT_TRUE(program_.Seed([&](TTW_GlobalObjects& globals) {
      // The program's own naming: folders by subject and date, files by date and time.
      globals.Engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
      globals.Engine.Params.SetFileFormat(FactoryFileRenameFormat());
      globals.Observer.SetDestPath(Photos());
      globals.Observer.SetImportMode(0);
      globals.Observer.SetFolderSubject("Coast");
    }));
  }

  void Shot(const QString& Step) {
    x_.Screenshot(RealProgram::OutputFile("real_program_e2e_" + Step + ".png"));
  }
};

TEST_F(RealProgramE2E, ImportsACardByMovingAndUndoesIt) {
  MakeCard();
  PrepareSettings();
  const QMap<QString, QByteArray> card = Hashes(Card());
  ASSERT_EQ(card.size(), 5);

  ASSERT_TRUE(program_.Start({program_.Path("/card")}));
  const QString main = x_.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << program_.Output();
  ASSERT_TRUE(program_.WaitForThumbnails(5, Card())) << "the card's thumbnails did not load";
  Shot("1_browsed");

  // Import: the confirmation comes, CONFIRM is its default button.
  const QString confirm = x_.KeysUntilWindow(main, "ctrl+Return", "^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation";
  Shot("2_confirm");
  ASSERT_TRUE(x_.Answer(confirm, "Return")) << "the confirmation took no Return";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Hashes(Photos()).size() == 5; }, 60000))
      << "the import did not finish";
  Shot("3_imported");

  const QMap<QString, QByteArray> imported = Hashes(Photos());
  EXPECT_TRUE(Hashes(Card()).isEmpty()) << "moved pictures stay on the card";
  EXPECT_EQ(SortedValues(imported), SortedValues(card)) << "a picture changed on its way";
  // Year/month/day folders, then the subject; each picture under its own name. The EXIF date
  // decides, except for the picture without EXIF and the one dated before the minimum year,
  // which go by their file dates.
  const std::pair<const char*, const char*> expected[] = {
      {"2024/05/01/Coast/IMG_0001.JPG", "IMG_0001.JPG"},
      {"2024/05/01/Coast/IMG_0002.JPG", "IMG_0002.JPG"},
      {"2025/01/02/Coast/IMG_0003.JPG", "IMG_0003.JPG"},
      {"2023/03/04/Coast/IMG_0004.JPG", "IMG_0004.JPG"},
      {"2022/07/08/Coast/IMG_0005.JPG", "IMG_0005.JPG"},
  };
  EXPECT_EQ(imported.size(), 5) << QStringList(imported.keys()).join("\n").toStdString();
  for (auto [target, source] : expected)
    EXPECT_EQ(imported.value(QString::fromLatin1(target)), card.value(QString::fromLatin1(source)))
        << target << " is not the bytes of " << source;

  // Undo: the undo dialog lists the moves; Cancel is its default button, Alt+U undoes.
  // (Ctrl+Z again while the import's end still holds the window's input.)
  const QString undo = x_.KeysUntilWindow(main, "ctrl+z", "^Undo Import$");
  ASSERT_FALSE(undo.isEmpty()) << "no undo dialog";
  Shot("4_undo");
  ASSERT_TRUE(x_.Answer(undo, "alt+u")) << "the undo dialog took no Alt+U";
  ASSERT_TRUE(QTest::qWaitFor([&] { return Hashes(Card()).size() == 5; }, 60000))
      << "the undo did not finish";
  EXPECT_EQ(Hashes(Card()), card) << "every picture is back under its own name and bytes";
  EXPECT_TRUE(Hashes(Photos()).isEmpty());
  Shot("5_undone");

  program_.Quit(main);
}

}  // namespace
