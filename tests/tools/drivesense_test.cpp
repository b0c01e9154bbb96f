// The drive-watch program as a process: a fake mount table gains a card, and the program
// starts the given "tarnwick" (here a script that writes down its arguments) on it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

#include "common/file_bytes.h"
#include "common/sandbox_home.h"

namespace {

// The mount table replaced at once, as the kernel's changes: the watcher never reads half of it.
void ReplaceTable(const QString& Path, const QByteArray& Table) {
  testfiles::Write(Path + ".new", Table);
  ASSERT_EQ(::rename(QFile::encodeName(Path + ".new").constData(), QFile::encodeName(Path).constData()), 0);
}

TEST(DriveSense, StartsTheProgramOnANewlyMountedCardOnceAndOnlyOnce) {
  QTemporaryDir tmp;
  const QString base = QFileInfo(tmp.path()).canonicalFilePath();
  SandboxHome home(base + "/sandbox");
  // Two optical drives in a fake sysfs, and their mount points in a media folder, one with a
  // blank.
  ASSERT_TRUE(QDir().mkpath(base + "/sys/dev/block"));
  for (const char* drive : {"0", "1"}) {
    const QString disk = base + "/sys/devices/pci0000:00/ata2/host1/block/sr" + drive;
    ASSERT_TRUE(QDir().mkpath(disk));
    ASSERT_TRUE(QFile::link(disk, base + "/sys/dev/block/11:" + drive));
  }
  const QString card = base + "/media/anna/MY CARD";
  const QString other = base + "/media/anna/OTHER";
  ASSERT_TRUE(QDir().mkpath(card));
  ASSERT_TRUE(QDir().mkpath(other));
  const QString mountinfo = base + "/mountinfo";
  const QByteArray root = "21 1 259:2 / / rw - ext4 /dev/nvme0n1p2 rw\n";
  testfiles::Write(mountinfo, root);
  // The stand-in for tarnwick records each argument list on a line of its own.
  const QString record = base + "/started.txt";
  const QString program = base + "/fake tarnwick";
  testfiles::Write(program, "#!/bin/sh\nprintf '%s|' \"$@\" >> \"" + QFile::encodeName(record) +
                                "\"\necho >> \"" + QFile::encodeName(record) + "\"\n");
  QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

  QProcess watcher;
  watcher.start(TW_DRIVESENSE, {"--program", program, "--mountinfo", mountinfo, "--sysfs",
                                base + "/sys", "--media-root", base + "/media/anna"});
  ASSERT_TRUE(watcher.waitForStarted());
  // It has read the table as it was once it holds its lock.
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return QFile::exists(home.Runtime() + "/tarnwick/drivesense.lock"); }, 30000))
      << "the watcher did not begin";
  {
    QProcess second;  // a second watcher for the same user ends at once
    second.start(TW_DRIVESENSE, {"--mountinfo", mountinfo});
    EXPECT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0);
  }
  const QByteArray withCard = root + "40 21 11:0 / " + QFile::encodeName(base) +
                              "/media/anna/MY\\040CARD ro - iso9660 /dev/sr0 ro\n";
  ReplaceTable(mountinfo, withCard);
  const QByteArray started = QFile::encodeName(card) + "|\n";
  EXPECT_TRUE(QTest::qWaitFor([&] { return testfiles::ReadOrEmpty(record) == started; }, 30000))
      << testfiles::ReadOrEmpty(record).toStdString();
  // The same mount seen again starts nothing more: by the time a second card, mounted later,
  // has been started, the first has been seen again and again.
  ReplaceTable(mountinfo, withCard + "41 21 11:1 / " + QFile::encodeName(other) +
                                  " ro - iso9660 /dev/sr1 ro\n");
  const QByteArray both = started + QFile::encodeName(other) + "|\n";
  EXPECT_TRUE(QTest::qWaitFor([&] { return testfiles::ReadOrEmpty(record).size() >= both.size(); },
                              30000));
  EXPECT_EQ(testfiles::ReadOrEmpty(record).toStdString(), both.toStdString());
  watcher.kill();
  watcher.waitForFinished();
}

}  // namespace
