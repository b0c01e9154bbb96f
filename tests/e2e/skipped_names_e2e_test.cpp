// The real program in a private X server, started on a memory card that holds a picture whose
// name is not valid text (written by a camera or computer with another code page): the program
// cannot list it, and says so in one message box, once, instead of showing the other pictures
// as if they were all. The card keeps every file.
#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/x_session.h"

namespace {

// The ids of the shown windows titled exactly "Tarnwick": the main window and its message boxes.
QStringList TarnwickWindows(const XSession& X) {
  QProcess p;
  p.setProcessEnvironment(X.Environment(QProcessEnvironment::systemEnvironment()));
  p.start(QStringLiteral("xdotool"),
          {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--name"),
           QStringLiteral("^Tarnwick$")});
  if (!p.waitForFinished(5000)) p.kill();
  return QString::fromLocal8Bit(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

TEST(SkippedNamesE2E, ACardPictureThatCannotBeListedIsSaidOnce) {
  XSession x;
  if (!x.Available()) GTEST_SKIP() << x.WhyNot().toStdString();
  QTemporaryDir dir;
  const QString root = dir.path();
  struct RemoveRawAtExit {
    QString path;
    ~RemoveRawAtExit() { testfiles::RemoveAllRaw(path); }
  } removeAtExit{root};
  const QString card = root + "/card/DCIM/100TEST";
  for (const char* d : {"/home", "/cache", "/config", "/data", "/runtime"})
    ASSERT_TRUE(QDir().mkpath(root + QString::fromLatin1(d)));
  QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  ASSERT_TRUE(QDir().mkpath(card));
  for (int i = 52; i <= 54; ++i)
    fixtures::WriteJpeg(card + QStringLiteral("/IMG_00%1.JPG").arg(i), fixtures::Sized(320, 240));
  testfiles::WriteRawName(card, "Caf\xe9_0055.JPG", fixtures::ReadBytes(card + "/IMG_0054.JPG"));

  QProcessEnvironment env = x.Environment(QProcessEnvironment::systemEnvironment());
  env.insert("HOME", root + "/home");
  env.insert("XDG_CACHE_HOME", root + "/cache");
  env.insert("XDG_CONFIG_HOME", root + "/config");
  env.insert("XDG_DATA_HOME", root + "/data");
  env.insert("XDG_RUNTIME_DIR", root + "/runtime");
  QProcess app;
  app.setProcessEnvironment(env);
  app.setProcessChannelMode(QProcess::MergedChannels);
  app.start(QStringLiteral(TW_TARNWICK_PATH), {root + "/card"});
  ASSERT_TRUE(app.waitForStarted());
  const QString main = x.WaitForWindow("^Tarnwick$");
  ASSERT_FALSE(main.isEmpty()) << app.readAll().toStdString();

  // The card is browsed at start-up; its listing brings the message.
  ASSERT_TRUE(QTest::qWaitFor([&] { return TarnwickWindows(x).size() == 2; }, 15000))
      << "no message about the picture that was left out";
  const QString out = qEnvironmentVariable("TW_TEST_OUTPUT", QDir::currentPath());
  x.Screenshot(out + "/skipped_names_e2e_message.png");
  QStringList boxes = TarnwickWindows(x);
  boxes.removeAll(main);
  ASSERT_EQ(boxes.size(), 1);
  ASSERT_TRUE(x.Keys(boxes.first(), "Return"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return TarnwickWindows(x).size() == 1; }, 5000));
  QTest::qWait(2000);  // the load ends, the settings are announced: no second message
  EXPECT_EQ(TarnwickWindows(x), QStringList{main});

  ASSERT_TRUE(x.Keys(main, "ctrl+q"));
  ASSERT_TRUE(app.waitForFinished(15000)) << "the program did not end";
  EXPECT_EQ(app.exitCode(), 0);
  EXPECT_TRUE(testfiles::RawNameExists(card, "Caf\xe9_0055.JPG"));
  EXPECT_EQ(QDir(card).entryList(QDir::Files).size(), 3);
}

}  // namespace
