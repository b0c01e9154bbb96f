// The undo moves back only the files the import moved: another file put under an imported
// name (even one of the same size and date) and a symbolic link left there stay where they are
// and are named in the one message, on one file system and across two (a card is another
// device). A picture the import turned after its move is still its own and goes back turned.
#include "app/import/undo_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

#include <cstdio>

#include <sys/stat.h>

#include "common/image_fixtures.h"
#include "import_run_fixture.h"
#include "platform/imaging/imaging.h"

namespace {

using testfiles::ReadOrEmpty;

// An import of a, b, c and d from a card folder (on /dev/shm when across devices) into
// dest/Trip_2010-03/.
struct ImportedCard {
  explicit ImportedCard(bool AcrossDevices)
      : cardRoot(AcrossDevices ? std::make_unique<QTemporaryDir>(
                                     QStringLiteral("/dev/shm/tw-undo-id-XXXXXX"))
                               : nullptr),
        card((cardRoot ? cardRoot->path() : root.path()) + "/card"),
        f(root.path() + "/dest") {}

  void Import(const QStringList& Names) {
    for (const QString& name : Names) {
      const QString file = Card(name);
      contents[file] = "picture " + name.toUtf8();
      f.AddPicture(file, contents[file], RunDay(2010, 3, 4));
    }
    f.Run();
  }
  QString Card(const QString& Name) const { return card + "/" + Name + ".jpg"; }
  QString Target(const QString& Name) const {
    return root.path() + "/dest/Trip_2010-03/" + Name + ".jpg";
  }
  bool DifferentDevices() const {
    struct stat a {}, b {};
    return cardRoot && ::stat(QFile::encodeName(cardRoot->path()).constData(), &a) == 0 &&
           ::stat(QFile::encodeName(root.path()).constData(), &b) == 0 && a.st_dev != b.st_dev;
  }

  QTemporaryDir root;
  std::unique_ptr<QTemporaryDir> cardRoot;
  QString card;
  ImportRunFixture f;
  std::map<QString, QByteArray> contents;
};

void SetModified(const QString& Path, const QDateTime& When) {
  QFile file(Path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_TRUE(file.setFileTime(When, QFileDevice::FileModificationTime));
}

TEST(UndoIdentity, OnlyTheMovedFilesGoBackASwappedFileAndALinkStayAndAreNamed) {
  for (const bool across : {false, true}) {
    SCOPED_TRACE(across ? "across devices" : "one file system");
    ImportedCard s(across);
    if (across && !s.DifferentDevices()) GTEST_SKIP() << "/dev/shm is on the same device";
    s.Import({"a", "b", "c", "d"});
    ASSERT_EQ(s.f.undo.Entries().size(), 4u);

    // b: another file of the same size and date now stands under its imported name, saved
    // over it the way editors save (a new file renamed over the name).
    const QString saved = s.root.path() + "/saved.jpg";
    testfiles::Write(saved, "picture B");
    SetModified(saved, QFileInfo(s.Target("b")).lastModified());
    ASSERT_EQ(::rename(QFile::encodeName(saved).constData(),
                       QFile::encodeName(s.Target("b")).constData()), 0);
    // c: a symbolic link to a file outside the import.
    const QString outside = s.root.path() + "/outside.jpg";
    testfiles::Write(outside, "not imported");
    ASSERT_TRUE(QFile::remove(s.Target("c")));
    ASSERT_TRUE(QFile::link(outside, s.Target("c")));

    const TTW_UndoRunResult result =
        RunUndoImport(s.f.undo, s.f.prompter, [](int) {}, {});

    EXPECT_EQ(ReadOrEmpty(s.Card("a")), s.contents[s.Card("a")]);
    EXPECT_EQ(ReadOrEmpty(s.Card("d")), s.contents[s.Card("d")]);
    EXPECT_FALSE(QFileInfo::exists(s.Target("a")));
    EXPECT_FALSE(QFileInfo::exists(s.Target("d")));
    // The card gets nothing under the names of b and c.
    EXPECT_FALSE(QFileInfo::exists(s.Card("b")));
    EXPECT_FALSE(QFileInfo(s.Card("c")).exists() || QFileInfo(s.Card("c")).isSymLink());
    // What stood there stays, the link a link to its untouched file.
    EXPECT_EQ(ReadOrEmpty(s.Target("b")), "picture B");
    EXPECT_TRUE(QFileInfo(s.Target("c")).isSymLink());
    EXPECT_EQ(ReadOrEmpty(outside), "not imported");
    // Both stay recorded and are named in the one message.
    ASSERT_EQ(s.f.undo.Entries().size(), 2u);
    EXPECT_EQ(s.f.undo.Targets(), QStringList({s.Target("b"), s.Target("c")}));
    ASSERT_EQ(s.f.prompter.messages.size(), 1);
    const QString message = s.f.prompter.messages[0];
    EXPECT_TRUE(message.startsWith("2 files could not be moved back.")) << message.toStdString();
    EXPECT_TRUE(message.contains(s.Target("b"))) << message.toStdString();
    EXPECT_TRUE(message.contains(s.Target("c") + "\" is now a symbolic link"))
        << message.toStdString();
    EXPECT_EQ(result.Report.Count(tw::FileOutcome::Failed), 2);
  }
}

TEST(UndoIdentity, APictureTurnedByTheImportGoesBackTurnedWithItsDate) {
  for (const bool across : {false, true}) {
    SCOPED_TRACE(across ? "across devices" : "one file system");
    ImportedCard s(across);
    if (across && !s.DifferentDevices()) GTEST_SKIP() << "/dev/shm is on the same device";
    QDir().mkpath(s.card);
    const QString card = fixtures::WriteJpeg(s.Card("t"), fixtures::Sized(64, 32));
    SetModified(card, tw::ToQDateTime(RunDay(2010, 3, 4)));
    const QDateTime taken = QFileInfo(card).lastModified();
    TThumbEx* item = s.f.grid.AddFileItem(card);
    ++s.f.items.Count;
    s.f.grid.Mark(item, rotClockwise);
    s.f.Run();
    ASSERT_EQ(tw::ReadImageInfo(s.Target("t")).width, 32) << "turned at its new place";

    RunUndoImport(s.f.undo, s.f.prompter, [](int) {}, {});

    EXPECT_TRUE(s.f.prompter.messages.isEmpty()) << s.f.prompter.messages.join('\n').toStdString();
    EXPECT_FALSE(QFileInfo::exists(s.Target("t")));
    EXPECT_EQ(tw::ReadImageInfo(card).width, 32);
    EXPECT_EQ(QFileInfo(card).lastModified(), taken);
    EXPECT_TRUE(s.f.undo.IsEmpty());
  }
}

}  // namespace
