/*
 * Tests the desktop autostart entry end to end. DesktopExecArgument and DesktopExecValue turn a
 * command line into an Exec value, WriteAutostartEntry writes the entry, DisableAutostartEntry
 * switches it off, and AutostartEntryEnabled and AutostartEntryExec read it back. Each test works
 * on an entry under a temporary folder found through AutostartEntryPath. It overwrites that file
 * by hand with testfiles::Write to check how files the program did not write are read. A refused
 * write, or a link in the entry's place, must leave every file as it was.
 */
#include "platform/autostart.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "common/file_bytes.h"

namespace {

// Each written form is a C++ literal of the file text, so backslashes double twice. For example,
// "\"/a\\\\$HOME/b\"" is the file text "/a\\$HOME/b" in quotes: a \$ whose backslash is escaped
// again. A % is doubled without quotes, and an empty argument becomes a pair of quotes.
TEST(DesktopExec, ArgumentsAreQuotedAndEscapedAsTheRulesSay) {
  struct Case {
    const char* argument;
    const char* written;  // as it stands in the file
  };
  const Case cases[] = {
      {"/usr/bin/tarnwick-drivesense", "/usr/bin/tarnwick-drivesense"},
      {"/opt/My Apps/tw", "\"/opt/My Apps/tw\""},
      {"/opt/100%/tw", "/opt/100%%/tw"},
      {"/a$HOME/b", "\"/a\\\\$HOME/b\""},          // \$ inside quotes, the \ escaped again
      {"/a\"b", "\"/a\\\\\"b\""},
      {"/back\\slash", "\"/back\\\\\\\\slash\""},  // four backslashes for one
      {"/x`y`;z", "\"/x\\\\`y\\\\`;z\""},
      {"", "\"\""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(tw::DesktopExecArgument(QString::fromUtf8(c.argument)), QString::fromUtf8(c.written))
        << c.argument;
  // A line break or a tab cannot stand in an Exec value, so both functions give a null string
  // instead of an escaped one.
  EXPECT_TRUE(tw::DesktopExecArgument("/a\nb").isNull());
  EXPECT_TRUE(tw::DesktopExecValue({"/bin/x", "/a\tb"}).isNull());
  EXPECT_EQ(tw::DesktopExecValue({"/bin/w", "--program", "/opt/T W/tarnwick"}),
            "/bin/w --program \"/opt/T W/tarnwick\"");
}

TEST(Autostart, WrittenEnabledDisabledByHiddenAndReadBackAfterHandEdits) {
  QTemporaryDir dir;
  const QString path = tw::AutostartEntryPath(dir.path() + "/config");
  // A missing file reads as off, and disabling it succeeds without creating the file.
  EXPECT_FALSE(tw::AutostartEntryEnabled(path));
  EXPECT_TRUE(tw::DisableAutostartEntry(path).ok());  // nothing to disable
  EXPECT_FALSE(QFile::exists(path));

  ASSERT_TRUE(tw::WriteAutostartEntry(path, {"/opt/T W/drivesense", "--program", "/opt/T W/tarnwick"}).ok());
  EXPECT_TRUE(testfiles::ReadOrEmpty(path).contains(
      "\nExec=\"/opt/T W/drivesense\" --program \"/opt/T W/tarnwick\"\n"));
  EXPECT_TRUE(tw::AutostartEntryEnabled(path));
  ASSERT_TRUE(tw::DisableAutostartEntry(path).ok());
  EXPECT_FALSE(tw::AutostartEntryEnabled(path));
  ASSERT_TRUE(tw::WriteAutostartEntry(path, {"/bin/w"}).ok());  // on again replaces the file
  EXPECT_TRUE(tw::AutostartEntryEnabled(path));
  // This argument holds a line break that would start a new group in the file, so the write is
  // refused and the earlier entry stays.
  EXPECT_FALSE(tw::WriteAutostartEntry(path, {"/bin/w\n[Evil]"}).ok());
  EXPECT_TRUE(tw::AutostartEntryEnabled(path));  // the refused write changed nothing

  // Edited by hand: another group after ours, Hidden given in another group only.
  testfiles::Write(path, "[Desktop Entry]\nExec=/bin/w\n\n[Other]\nHidden=true\n");
  // Hidden=true in the [Other] group does not count; only the [Desktop Entry] group switches the
  // entry.
  EXPECT_TRUE(tw::AutostartEntryEnabled(path));
  ASSERT_TRUE(tw::DisableAutostartEntry(path).ok());
  EXPECT_FALSE(tw::AutostartEntryEnabled(path));
  // Disabling leaves the hand-written [Other] group untouched.
  EXPECT_TRUE(testfiles::ReadOrEmpty(path).contains("[Other]\nHidden=true\n"));
  testfiles::Write(path, "[Desktop Entry]\nExec=\n");
  EXPECT_FALSE(tw::AutostartEntryEnabled(path));  // an empty command counts as off

  // A link in the entry's place is never written through.
  const QString elsewhere = dir.path() + "/system-wide.desktop";
  testfiles::Write(elsewhere, "[Desktop Entry]\nExec=/usr/bin/other\n");
  ASSERT_TRUE(QFile::remove(path));
  ASSERT_TRUE(QFile::link(elsewhere, path));
  // Both writing and disabling fail on a link, so the file it points at keeps its text.
  EXPECT_FALSE(tw::WriteAutostartEntry(path, {"/bin/w"}).ok());
  EXPECT_FALSE(tw::DisableAutostartEntry(path).ok());
  EXPECT_EQ(testfiles::ReadOrEmpty(elsewhere), "[Desktop Entry]\nExec=/usr/bin/other\n");
}

TEST(Autostart, HandEditedSwitchesReadAsTheDesktopSessionReadsThem) {
  QTemporaryDir dir;
  const QString path = tw::AutostartEntryPath(dir.path() + "/config");
  ASSERT_TRUE(tw::WriteAutostartEntry(path, {"/bin/w"}).ok());
  struct Case {
    const char* text;
    bool enabled;
  };
  // Hidden=1 and X-GNOME-Autostart-enabled set to false or 0 read as off; Hidden=false,
  // enabled=true, or neither key reads as on.
  const Case cases[] = {
      {"[Desktop Entry]\nExec=/bin/w\nHidden=1\n", false},
      {"[Desktop Entry]\nExec=/bin/w\nHidden=false\n", true},
      {"[Desktop Entry]\nExec=/bin/w\nX-GNOME-Autostart-enabled=false\n", false},
      {"[Desktop Entry]\nExec=/bin/w\nX-GNOME-Autostart-enabled=0\n", false},
      {"[Desktop Entry]\nExec=/bin/w\nX-GNOME-Autostart-enabled=true\n", true},
      {"[Desktop Entry]\nExec=/bin/w --x\n", true},
  };
  for (const Case& c : cases) {
    testfiles::Write(path, c.text);
    EXPECT_EQ(tw::AutostartEntryEnabled(path), c.enabled) << c.text;
  }
  // AutostartEntryExec returns the Exec value of the last case written, and a null string for a
  // file that does not exist.
  EXPECT_EQ(tw::AutostartEntryExec(path), "/bin/w --x");
  EXPECT_TRUE(tw::AutostartEntryExec(dir.path() + "/missing.desktop").isNull());
}

}  // namespace
