// The real program in a private X server copies a card of large pictures from another device:
// its progress window must be on screen while the pictures are still being copied, not only
// (or never) at the end. Screenshots of the window during the import are left in the test's
// output folder (TW_TEST_OUTPUT, or the working folder).
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings/registry_upgrade.h"
#include "app/startup/global_objects.h"
#include "common/scripted_prompter.h"
#include "common/x_session.h"
#include "thumbs/core/shell_rename_formats.h"

namespace {

constexpr int kPictures = 100;
constexpr int kPictureBytes = 8 << 20;

// The window's place on the screen (xdotool), empty when it cannot be read.
QRect WindowArea(const QString& Id) {
  QProcess xdotool;
  xdotool.start(QStringLiteral("xdotool"), {"getwindowgeometry", "--shell", Id});
  if (!xdotool.waitForFinished(5000)) return {};
  QMap<QString, int> values;
  for (const QString& line : QString::fromUtf8(xdotool.readAllStandardOutput()).split(u'\n')) {
    const qsizetype eq = line.indexOf(u'=');
    if (eq > 0) values[line.left(eq)] = line.mid(eq + 1).toInt();
  }
  return QRect(values.value("X"), values.value("Y"), values.value("WIDTH"), values.value("HEIGHT"));
}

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
  QTemporaryDir dir;
  // The card on another file system (shared memory), as a memory card is.
  QTemporaryDir card(QStringLiteral("/dev/shm/tw-e2e-card-XXXXXX"));
  ASSERT_TRUE(dir.isValid() && card.isValid());
  const QString root = dir.path();
  for (const char* d : {"/home", "/cache", "/config", "/data", "/photos", "/runtime"})
    ASSERT_TRUE(QDir().mkpath(root + QString::fromLatin1(d)));
  QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const QString out = qEnvironmentVariable("TW_TEST_OUTPUT", QDir::currentPath());
  QDir().mkpath(out);

  // Pictures as large as a camera's RAW files (their content does not matter to the copy).
  const QString pictures = card.path() + "/DCIM/100TEST";
  ASSERT_TRUE(QDir().mkpath(pictures));
  QByteArray bytes(kPictureBytes, '\0');
  for (int i = 0; i < kPictures; ++i) {
    for (int j = 0; j < bytes.size(); j += 4096) bytes[j] = char(i + j / 4096);
    QFile file(pictures + QStringLiteral("/IMG_%1.JPG").arg(i, 4, 10, QChar('0')));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
  }
  {
    ScriptedPrompter prompter;
    TTW_GlobalObjects globals("/usr/bin/tarnwick", root + "/cache",
                              root + "/config/tarnwick/registry.sqlite", prompter);
    ASSERT_TRUE(UpgradeRegistry(globals.Registry).ok());
    globals.Engine.Params.SetFolderFormat(FactoryFolderRenameFormat());
    globals.Engine.Params.SetFileFormat(FactoryFileRenameFormat());
    globals.Observer.SetDestPath(root + "/photos");
    globals.Observer.SetImportMode(1);  // copy
    globals.Observer.SetFolderSubject("Coast");
    globals.Observer.SaveToRegistry();
  }

  QProcessEnvironment env = x.Environment(QProcessEnvironment::systemEnvironment());
  env.insert("HOME", root + "/home");
  env.insert("XDG_CACHE_HOME", root + "/cache");
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("XDG_DATA_HOME", root + "/data");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start(QStringLiteral(TW_TARNWICK_PATH), {card.path()});
  ASSERT_TRUE(app.waitForStarted());
  const QString main = x.WaitForWindow("^Tarnwick");
  ASSERT_FALSE(main.isEmpty()) << app.readAll().toStdString();
  QTest::qWait(2000);  // the card is listed

  ASSERT_TRUE(x.Keys(main, "ctrl+Return"));
  const QString confirm = x.WaitForWindow("^Confirm$");
  ASSERT_FALSE(confirm.isEmpty()) << "no confirmation";
  QTest::qWait(700);
  ASSERT_TRUE(x.Keys(confirm, "Return"));
  // The progress window (its title is its text) while the pictures are still on their way,
  // photographed as long as it shows: its bar must be seen to move, not stand still (or stay
  // blank) while the pictures are copied.
  const QString progress = x.WaitForWindow("^Press Esc to Abort$", 20000);
  ASSERT_FALSE(progress.isEmpty()) << "no progress window during the import";
  const QRect area = WindowArea(progress);
  QList<QImage> seen;  // the window's pixels in each screenshot while pictures were on their way
  for (int shot = 0; shot < 40; ++shot) {
    const int landed = FilesUnder(root + "/photos");
    const QString file = out + QStringLiteral("/import_progress_e2e_%1.png").arg(shot);
    if (landed >= kPictures || !x.Screenshot(file)) break;
    const QImage window = QImage(file).copy(area);
    if (seen.isEmpty() || window != seen.last()) seen << window;
  }
  EXPECT_GE(seen.size(), 2) << "the progress window did not change while the pictures were copied";
  ASSERT_TRUE(QTest::qWaitFor([&] { return FilesUnder(root + "/photos") == kPictures; }, 60000))
      << "the import did not finish";
  EXPECT_TRUE(QTest::qWaitFor([&] { return x.WaitForWindow("^Press Esc to Abort$", 1).isEmpty(); },
                              10000))
      << "the progress window stayed after the import";

  ASSERT_TRUE(x.Keys(main, "ctrl+q"));
  ASSERT_TRUE(app.waitForFinished(15000)) << "the program did not end";
  EXPECT_EQ(app.exitCode(), 0);
}

}  // namespace
