// The drive-sense switch over a real autostart entry in a temporary config folder: on, off,
// removed or edited by hand, a missing watcher and an entry that cannot be written.
#include "app/helpers/drive_sense.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "common/file_bytes.h"
#include "platform/autostart.h"

namespace {

// Each test gets a fresh temporary tree: an executable watcher script in a "My $Apps" folder and
// an entry path under "config". StartDetached is replaced by a recorder that returns true, so no
// process is ever run.
class DriveSenseSwitch : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // A folder with a blank and a "$", as an installation path may have.
    const QString bin = dir.filePath("My $Apps");
    QDir().mkpath(bin);
    watcher = bin + "/tarnwick-drivesense";
    testfiles::Write(watcher, "#!/bin/sh\n");
    QFile::setPermissions(watcher, QFile::permissions(watcher) | QFile::ExeOwner);
    entry = tw::AutostartEntryPath(dir.filePath("config"));
    sense = std::make_unique<TW_DriveSense>(entry, bin + "/tarnwick", watcher);
    // The program goes first in each recorded list, so started[i].mid(1) is exactly its arguments.
    sense->StartDetached = [this](const QString& program, const QStringList& args) {
      started.push_back(QStringList{program} + args);
      return true;
    };
  }

  QTemporaryDir dir;
  QString watcher, entry;
  std::unique_ptr<TW_DriveSense> sense;
  std::vector<QStringList> started;
};

TEST_F(DriveSenseSwitch, OnStartsTheWatcherAndWritesTheEntryOffHidesIt) {
  EXPECT_EQ(sense->State(), TW_DriveSenseState::Off);
  EXPECT_FALSE(sense->Checked());

  ASSERT_TRUE(sense->SetEnabled(true).ok());
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0], sense->WatcherArguments());
  EXPECT_EQ(started[0].mid(1), (QStringList{"--program", dir.filePath("My $Apps/tarnwick")}))
      << "the watcher is told which program to open";
  EXPECT_EQ(sense->State(), TW_DriveSenseState::On);
  EXPECT_TRUE(sense->Checked());
  // In the C++ source the four backslashes stand for two in the file, so the entry must read
  // Exec="<dir>/My \\$Apps, with the opening quote right after the equals sign.
  EXPECT_TRUE(testfiles::ReadOrEmpty(entry).contains("Exec=\"" + dir.filePath("My \\\\$Apps").toUtf8()))
      << "the path is quoted and its $ escaped";

  ASSERT_TRUE(sense->SetEnabled(false).ok());
  EXPECT_EQ(sense->State(), TW_DriveSenseState::Off);
  EXPECT_TRUE(QFile::exists(entry)) << "switched off, not deleted";
  EXPECT_EQ(started.size(), 1u) << "switching off starts nothing";

  ASSERT_TRUE(sense->SetEnabled(true).ok());
  EXPECT_EQ(sense->State(), TW_DriveSenseState::On) << "on again after off";
}

// The state is read from the entry file on every call: each case rewrites or deletes the file and
// expects the new state at once. Checked is true for On and EditedByHand and false only for Off.
TEST_F(DriveSenseSwitch, TheCheckMarkFollowsTheEntryAsEditedByHand) {
  ASSERT_TRUE(sense->SetEnabled(true).ok());
  struct Case {
    const char* what;
    QByteArray text;  // empty: the file is deleted
    TW_DriveSenseState state;
  };
  // A foreign command alone counts as EditedByHand, but Hidden=true,
  // X-GNOME-Autostart-enabled=false or an empty Exec all read as Off whatever the command.
  const Case cases[] = {
      {"deleted", {}, TW_DriveSenseState::Off},
      {"another command", "[Desktop Entry]\nExec=/usr/bin/other --x\n",
       TW_DriveSenseState::EditedByHand},
      {"hidden", "[Desktop Entry]\nExec=/usr/bin/other\nHidden=true\n", TW_DriveSenseState::Off},
      {"switched off in GNOME", "[Desktop Entry]\nExec=/usr/bin/other\nX-GNOME-Autostart-enabled=false\n",
       TW_DriveSenseState::Off},
      {"no command", "[Desktop Entry]\nExec=\n", TW_DriveSenseState::Off},
  };
  for (const Case& c : cases) {
    if (c.text.isEmpty())
      QFile::remove(entry);
    else
      testfiles::Write(entry, c.text);
    EXPECT_EQ(sense->State(), c.state) << c.what;
    EXPECT_EQ(sense->Checked(), c.state != TW_DriveSenseState::Off) << c.what;
  }
  // The tip names both the state and the exact foreign command line.
  testfiles::Write(entry, "[Desktop Entry]\nExec=/usr/bin/other --x\n");
  EXPECT_TRUE(sense->Tip().contains("edited by hand")) << sense->Tip().toStdString();
  EXPECT_TRUE(sense->Tip().contains("/usr/bin/other --x"));
  // Off keeps the hand-written command but disables it; on restores our own entry.
  ASSERT_TRUE(sense->SetEnabled(false).ok());
  EXPECT_EQ(sense->State(), TW_DriveSenseState::Off);
  EXPECT_TRUE(testfiles::ReadOrEmpty(entry).contains("Exec=/usr/bin/other --x\n"));
  ASSERT_TRUE(sense->SetEnabled(true).ok());
  EXPECT_EQ(sense->State(), TW_DriveSenseState::On);
}

// Two refusals: a missing watcher program and an entry that is a symbolic link.
TEST_F(DriveSenseSwitch, FailuresAreToldAndLeaveTheEntryAsItWas) {
  // No watcher program: no entry that would only pretend to watch.
  ASSERT_TRUE(QFile::remove(watcher));
  const tw::Status missing = sense->SetEnabled(true);
  EXPECT_FALSE(missing.ok());
  EXPECT_EQ(missing.message(), "Drive sense could not be switched on: the drive-watch program \"" +
                                   watcher + "\" is missing.");
  // The refused switch-on wrote no entry and started no watcher.
  EXPECT_FALSE(QFile::exists(entry));
  EXPECT_TRUE(started.empty());
  // The watcher is put back, so the link below is the only reason left for a refusal.
  testfiles::Write(watcher, "#!/bin/sh\n");
  QFile::setPermissions(watcher, QFile::permissions(watcher) | QFile::ExeOwner);

  // The entry replaced by a link to another file: never written through.
  const QString other = dir.filePath("other.desktop");
  testfiles::Write(other, "[Desktop Entry]\nExec=/usr/bin/other\n");
  // Nothing has written the entry yet, so its config folder may not exist; the link can only be
  // made inside an existing folder.
  QDir().mkpath(QFileInfo(entry).path());
  // Both directions are refused with their own message prefix, and the linked file keeps its text.
  // Reading goes through the link and finds that file's foreign command, hence EditedByHand.
  ASSERT_TRUE(QFile::link(other, entry));
  for (bool on : {true, false}) {
    const tw::Status refused = sense->SetEnabled(on);
    EXPECT_FALSE(refused.ok()) << on;
    EXPECT_TRUE(refused.message().startsWith(on ? "Drive sense could not be switched on: "
                                                : "Drive sense could not be switched off: "))
        << refused.message().toStdString();
  }
  EXPECT_EQ(testfiles::ReadOrEmpty(other), "[Desktop Entry]\nExec=/usr/bin/other\n");
  EXPECT_EQ(sense->State(), TW_DriveSenseState::EditedByHand) << "the mark shows the real entry";
}

}  // namespace
