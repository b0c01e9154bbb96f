// The real program in a private X server, given a path that names nothing: handed over by a
// later start, it says "Path ... does not exist!" (or, for a name that is not valid text, that
// the path cannot be opened) and keeps its source, instead of browsing the
// folder above the typo (for "/typo", the whole disk); at the first start such a path is ignored
// and the stored source is shown.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTest>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "common/file_bytes.h"
#include "common/image_fixtures.h"
#include "common/real_program.h"

namespace {

// A later start whose arguments are raw bytes (a name that is not valid text cannot pass
// through QProcess, which takes text), run with the program's environment in WorkingFolder.
// Its exit code, or -1 when it did not end within Milliseconds (it is killed then).
int RunWithRawArguments(const RealProgram& Program, const QByteArray& Binary,
                        const QList<QByteArray>& Arguments, int Milliseconds) {
  std::vector<QByteArray> env;
  for (const QString& entry : Program.Environment().toStringList()) env.push_back(entry.toUtf8());
  std::vector<char*> envp;
  for (QByteArray& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  QList<QByteArray> args{Binary};
  args += Arguments;
  std::vector<char*> argv;
  for (QByteArray& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, Binary.constData(), nullptr, nullptr, argv.data(), envp.data()) != 0)
    return -1;
  const QDeadlineTimer deadline(Milliseconds);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (deadline.hasExpired()) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class MissingArgumentE2E : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!x_.Available()) GTEST_SKIP() << x_.WhyNot().toStdString();
    ASSERT_TRUE(program_.Valid());
    ASSERT_TRUE(program_.MakeFolders({"/start/sub", "/elsewhere/sub", "/cards"}));
    // Pictures in every folder a wrong fallback would browse.
    for (const char* folder : {"/start", "/start/sub", "/elsewhere", "/elsewhere/sub", "/cards"})
      fixtures::WriteJpeg(program_.Path(folder) + "/p0.jpg", fixtures::Sized(160, 120));
    // A card folder whose name is not valid text, beside an ordinary one.
    ASSERT_EQ(::mkdir((QFile::encodeName(program_.Path("/cards")) + "/bad\xff").constData(), 0700),
              0);
    testfiles::WriteRawName(program_.Path("/cards"), "bad\xff/p1.jpg",
                            fixtures::ReadBytes(program_.Path("/cards/p0.jpg")));
  }
  void TearDown() override {
    if (program_.Valid()) testfiles::RemoveAllRaw(program_.Path("/cards"));
  }

  QString StoredSource() const {
    return program_.Stored([](TTW_GlobalObjects& globals) { return globals.Observer.SrcPath; });
  }
  // The shown windows titled as the program: the main window and its message boxes.
  QStringList ProgramWindows() const { return x_.Windows("^Tarnwick$"); }

  XSession x_;
  RealProgram program_{x_, QStringLiteral(TW_TARNWICK_PATH)};
  QProcess& second_ = program_.Second();
  const QString root_ = program_.Root();
};

TEST_F(MissingArgumentE2E, AHandedOverPathThatNamesNothingIsSaidAndTheSourceStays) {
  ASSERT_TRUE(program_.Start({root_ + "/start"}));
  const QString main = x_.WaitForWindow("^Tarnwick$");
  ASSERT_FALSE(main.isEmpty()) << program_.Output();

  // Each is handed over by a later start, which ends as soon as the window took it; the
  // window then says the path does not exist, in a box of its own.
  // The box names the whole path and says what is true of it: a folder whose name is not valid
  // text exists, and is not called missing.
  struct Case {
    const char* why;
    QList<QByteArray> argument;
    QString path, says;
  };
  const QByteArray root = QFile::encodeName(root_);
  const QString missing = QStringLiteral("does not exist!");
  const Case cases[] = {
      {"a missing path at the top: its parent is the whole root", {root + "/nowhere_typo"},
       root_ + "/nowhere_typo", missing},
      {"a missing path in an existing folder", {root + "/elsewhere/Pictrues"},
       root_ + "/elsewhere/Pictrues", missing},
      {"a folder name that is not valid text", {root + "/cards/bad\xff"},
       root_ + "/cards/bad" + QChar::ReplacementCharacter,
       QStringLiteral("cannot be opened: a name in it is not valid text")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(RunWithRawArguments(program_, QByteArray(TW_TARNWICK_PATH), c.argument, 30000), 0)
        << "the later start did not hand its argument over";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ProgramWindows().size() == 2; }, 15000))
        << "no message about the path";
    x_.Screenshot(RealProgram::OutputFile("missing_argument_e2e_message.png"));
    QStringList boxes = ProgramWindows();
    boxes.removeAll(main);
    ASSERT_EQ(boxes.size(), 1);
    const QString text = x_.CopiedText(boxes.first(), c.path);
    EXPECT_TRUE(text.contains(c.path)) << "copied from the box:\n" << text.toStdString();
    EXPECT_TRUE(text.contains(c.says)) << "copied from the box:\n" << text.toStdString();
    if (c.says != missing) EXPECT_FALSE(text.contains(missing)) << text.toStdString();
    ASSERT_TRUE(x_.Answer(boxes.first(), "Return")) << "the message stayed";
    ASSERT_EQ(ProgramWindows(), QStringList{main});
  }

  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));
  EXPECT_EQ(StoredSource().toStdString(), (root_ + "/start/").toStdString())
      << "a path that names nothing changed the source";
}

TEST_F(MissingArgumentE2E, AFirstStartWithAPathThatNamesNothingShowsTheStoredSource) {
  ASSERT_TRUE(program_.Seed([&](TTW_GlobalObjects& globals) {
    globals.Observer.SetSrcPath(root_ + "/start/");
  }));
  ASSERT_TRUE(program_.Start({root_ + "/elsewhere/Pictrues"}));
  const QString main = x_.WaitForWindow("^Tarnwick$");
  ASSERT_FALSE(main.isEmpty()) << program_.Output();
  EXPECT_EQ(ProgramWindows(), QStringList{main}) << "a path ignored at the start is not told";
  ASSERT_NO_FATAL_FAILURE(program_.Quit(main));
  EXPECT_EQ(StoredSource().toStdString(), (root_ + "/start/").toStdString())
      << "the start browsed the folder above the typo";
}

}  // namespace
