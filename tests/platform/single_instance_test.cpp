#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using State = tw::HandOverFrameReader::State;

TEST(HandOverFrame, ReadsOneFrameInPiecesAndRefusesBadOnes) {
  const QByteArray frame = tw::EncodeHandOverFrame("/media/card;x;");
  {
    tw::HandOverFrameReader reader;  // one byte at a time
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) EXPECT_EQ(reader.Add(frame.mid(i, 1)), State::NeedMore);
    EXPECT_EQ(reader.Add(frame.right(1)), State::Complete);
    EXPECT_EQ(reader.Payload(), "/media/card;x;");
    EXPECT_EQ(reader.Finish(), State::Complete);
  }
  struct Case {
    const char* what;
    QByteArray bytes;
    State finished;
  };
  QByteArray huge(4, '\0');
  qToBigEndian<quint32>(quint32(tw::kHandOverMaxBytes + 1), huge.data());
  const Case cases[] = {
      {"empty text", tw::EncodeHandOverFrame(""), State::Complete},
      {"truncated payload", frame.left(frame.size() - 2), State::Invalid},
      {"truncated length", frame.left(2), State::Invalid},
      {"bytes after the frame", frame + "x", State::Invalid},
      {"length over the cap", huge + QByteArray(100, 'a'), State::Invalid},
  };
  for (const Case& c : cases) {
    tw::HandOverFrameReader reader;
    reader.Add(c.bytes);
    EXPECT_EQ(reader.Finish(), c.finished) << c.what;
  }
}

TEST(HandOverFrame, TextMustBeValidUtf8WithoutNul) {
  EXPECT_EQ(tw::DecodeHandOverText("/home/ä/Bilder;"), QString::fromUtf8("/home/ä/Bilder;"));
  EXPECT_FALSE(tw::DecodeHandOverText("/home/\xff;").has_value());
  EXPECT_FALSE(tw::DecodeHandOverText(QByteArray("/a\0b;", 5)).has_value());
}

// The other instance runs as a child process: this test program again, running only the
// disabled peer test below, told what to do by its environment.
class SingleInstanceTest : public ::testing::Test {
 protected:
  QString Folder() const { return dir_.path() + "/runtime/tarnwick"; }

  QProcess* StartPeer(const QString& role, const QString& text = {}) {
    auto* peer = new QProcess();
    peers_.emplace_back(peer);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TW_PEER_ROLE", role);
    env.insert("TW_PEER_FOLDER", Folder());
    env.insert("TW_PEER_TEXT", text);
    peer->setProcessEnvironment(env);
    peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer->start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstancePeer.DISABLED_Run"});
    EXPECT_TRUE(peer->waitForStarted());
    return peer;
  }

  // Waits for the peer to print Line (among the test runner's own lines).
  static bool WaitForLine(QProcess* peer, const QString& Line) {
    for (;;) {
      while (!peer->canReadLine()) {
        if (!peer->waitForReadyRead(10000)) return false;
      }
      if (QString::fromUtf8(peer->readLine()).trimmed() == Line) return true;
    }
  }

  void TearDown() override {
    for (auto& peer : peers_) {
      if (peer->state() != QProcess::NotRunning) {
        peer->kill();
        peer->waitForFinished();
      }
    }
  }

  QTemporaryDir dir_;
  std::vector<std::unique_ptr<QProcess>> peers_;
};

TEST_F(SingleInstanceTest, SecondInstanceHandsItsTextToTheFirstAndEnds) {
  tw::SingleInstance first(Folder());
  ASSERT_FALSE(first.IsAnotherInstanceRunning());
  QStringList received;
  first.OnHandOver = [&](const QString& text) { received << text; };
  ASSERT_TRUE(first.Listen());
  EXPECT_EQ(QFileInfo(Folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

  QProcess* second = StartPeer("second", QString::fromUtf8("/media/Kärtchen;/tmp/x;"));
  EXPECT_TRUE(WaitForLine(second, "handed over"));
  ASSERT_TRUE(second->waitForFinished());
  EXPECT_EQ(second->exitCode(), 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
  EXPECT_EQ(received[0], QString::fromUtf8("/media/Kärtchen;/tmp/x;"));
}

TEST_F(SingleInstanceTest, BadFramesAreDroppedAndTheNextGoodOneArrives) {
  tw::SingleInstance first(Folder());
  ASSERT_FALSE(first.IsAnotherInstanceRunning());
  QStringList received;
  first.OnHandOver = [&](const QString& text) { received << text; };
  ASSERT_TRUE(first.Listen());

  QByteArray huge(4, '\0');
  qToBigEndian<quint32>(quint32(tw::kHandOverMaxBytes * 4), huge.data());
  const QByteArray bad[] = {tw::EncodeHandOverFrame("/a\xff;"), tw::EncodeHandOverFrame("/b;").left(5),
                            huge + QByteArray(tw::kHandOverMaxBytes, 'x'),
                            tw::EncodeHandOverFrame("/c;") + "trailing"};
  for (const QByteArray& bytes : bad) {
    QLocalSocket socket;
    socket.connectToServer(first.SocketPath());
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    QTest::qWait(20);
  }
  tw::SingleInstance second(Folder());
  EXPECT_TRUE(second.IsAnotherInstanceRunning());  // same process, but the lock is held
  EXPECT_TRUE(second.HandOver("/good;"));
  ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }, 5000));
  EXPECT_EQ(received[0], "/good;");
}

TEST_F(SingleInstanceTest, ALiveHoldersLockIsKeptHoweverOldAndADeadOnesIsTakenOver) {
  QProcess* holder = StartPeer("hold");
  ASSERT_TRUE(WaitForLine(holder, "locked"));
  {
    // A lock file touched an hour ago still belongs to the live holder.
    QFile lock(tw::SingleInstance(Folder()).LockPath());
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    ASSERT_TRUE(lock.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                 QFileDevice::FileModificationTime));
  }
  tw::SingleInstance me(Folder());
  EXPECT_TRUE(me.IsAnotherInstanceRunning());

  ::kill(pid_t(holder->processId()), SIGKILL);  // the holder dies without unlocking
  ASSERT_TRUE(holder->waitForFinished());
  EXPECT_FALSE(me.IsAnotherInstanceRunning());
  EXPECT_TRUE(me.Listen());  // the dead holder's socket file does not stand in the way
}

TEST_F(SingleInstanceTest, WithNobodyListeningTheHandOverSendsNothing) {
  tw::SingleInstance lonely(Folder());
  EXPECT_FALSE(lonely.HandOver("/x;", 200));
}

// A peer of another user is refused. Needs root to become another user.
TEST(SingleInstancePeerCheck, AnotherUsersConnectionIsRefused) {
  if (::getuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  const int server = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(server, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string name = "tarnwick-peer-test-" + std::to_string(::getpid());
  std::memcpy(addr.sun_path + 1, name.data(), name.size());  // abstract: no file to clean up
  const socklen_t len = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr*>(&addr), len), 0);
  ASSERT_EQ(::listen(server, 2), 0);

  for (const bool otherUser : {false, true}) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (otherUser && ::setuid(65534) != 0) ::_exit(2);
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      ::_exit(fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 ? 0 : 1);
    }
    const int conn = ::accept(server, nullptr, nullptr);
    ASSERT_GE(conn, 0);
    EXPECT_EQ(tw::PeerIsSameUser(conn), !otherUser);
    ::close(conn);
    int status = 0;
    ::waitpid(child, &status, 0);
  }
  ::close(server);
}

// The child side of the tests above; runs only when started by them.
TEST(SingleInstancePeer, DISABLED_Run) {
  const QString role = qEnvironmentVariable("TW_PEER_ROLE");
  tw::SingleInstance instance(qEnvironmentVariable("TW_PEER_FOLDER"));
  if (role == "second") {
    ASSERT_TRUE(instance.IsAnotherInstanceRunning());
    ASSERT_TRUE(instance.HandOver(qEnvironmentVariable("TW_PEER_TEXT")));
    std::printf("handed over\n");
  } else if (role == "hold") {
    ASSERT_FALSE(instance.IsAnotherInstanceRunning());
    std::printf("locked\n");
    std::fflush(stdout);
    QThread::sleep(60);
  }
  std::fflush(stdout);
}

}  // namespace
