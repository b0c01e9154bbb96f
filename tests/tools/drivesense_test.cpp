// The drive-watch program as a process: a fake mount table gains a card, and the program
// starts the given "tarnwick" (here a script that writes down its arguments) on it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/file_bytes.h"
#include "common/sandbox_home.h"

namespace {

TEST(DriveSense, StartsTheProgramOnANewlyMountedCardOnceAndOnlyOnce) {
  QTemporaryDir tmp;
  const QString base = QFileInfo(tmp.path()).canonicalFilePath();
  SandboxHome home(base + "/sandbox");
  // An optical drive in a fake sysfs, and its mount point in a media folder with a blank.
  const QString disk = base + "/sys/devices/pci0000:00/ata2/host1/block/sr0";
  ASSERT_TRUE(QDir().mkpath(disk));
  ASSERT_TRUE(QDir().mkpath(base + "/sys/dev/block"));
  ASSERT_TRUE(QFile::link(disk, base + "/sys/dev/block/11:0"));
  const QString card = base + "/media/anna/MY CARD";
  ASSERT_TRUE(QDir().mkpath(card));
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
  QTest::qWait(400);  // it has read the table as it was
  {
    QProcess second;  // a second watcher for the same user ends at once
    second.start(TW_DRIVESENSE, {"--mountinfo", mountinfo});
    EXPECT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 0);
  }
  testfiles::Write(mountinfo, root + "40 21 11:0 / " + QFile::encodeName(base) +
                                  "/media/anna/MY\\040CARD ro - iso9660 /dev/sr0 ro\n");
  EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(record); }, 5000));
  QTest::qWait(100);  // the stand-in has written its line
  EXPECT_EQ(testfiles::ReadOrEmpty(record), QFile::encodeName(card) + "|\n");
  QTest::qWait(600);  // the same mount seen again starts nothing more
  EXPECT_EQ(testfiles::ReadOrEmpty(record), QFile::encodeName(card) + "|\n");
  watcher.kill();
  watcher.waitForFinished();
}

}  // namespace
