#include "platform/single_instance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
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
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/spin_until.h"

namespace {

using State = tw::HandOverFrameReader::State;
using Result = tw::SingleInstance::HandOverResult;

TEST(HandOverFrame, ReadsOneFrameInPiecesAndRefusesBadOnes) {
  const QByteArray frame = tw::EncodeHandOverFrame(QByteArray("/media/card\0x\0", 14));
  {
    tw::HandOverFrameReader reader;  // one byte at a time
    for (qsizetype i = 0; i + 1 < frame.size(); ++i) EXPECT_EQ(reader.Add(frame.mid(i, 1)), State::NeedMore);
    EXPECT_EQ(reader.Add(frame.right(1)), State::Complete);
    EXPECT_EQ(reader.Payload(), QByteArray("/media/card\0x\0", 14));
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
      {"empty payload", tw::EncodeHandOverFrame(""), State::Complete},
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

TEST(HandOverArguments, EachArgumentArrivesWholeAndBadPayloadsAreRefused) {
  const QStringList lists[] = {
      {},
      {""},
      {"/media/u/A;B", "", QString::fromUtf8("/home/ä/Bilder"), "/a;;b;"},
  };
  for (const QStringList& arguments : lists) {
    const std::optional<QByteArray> payload = tw::EncodeHandOverArguments(arguments);
    ASSERT_TRUE(payload.has_value());
    EXPECT_EQ(tw::DecodeHandOverArguments(*payload), arguments) << arguments.join('|').toStdString();
  }
  EXPECT_FALSE(tw::EncodeHandOverArguments({QStringLiteral("/a") + QChar(0) + "b"}).has_value());
  struct Bad {
    const char* what;
    QByteArray payload;
  };
  const Bad bad[] = {
      {"not UTF-8", QByteArray("/home/\xff\0", 8)},
      {"last argument not terminated", QByteArray("/a\0/b", 5)},
      {"no terminator at all", "/a;"},
  };
  for (const Bad& b : bad) EXPECT_FALSE(tw::DecodeHandOverArguments(b.payload).has_value()) << b.what;
}

// Descriptors this process has open.
int OpenDescriptors() { return int(QDir("/proc/self/fd").entryList(QDir::Files | QDir::System).size()); }

// A raw connection to the socket at Path that sends Bytes and then nothing; -1 when it failed.
int HalfOpenConnection(const QString& Path, const QByteArray& Bytes) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(Path);
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      (!Bytes.isEmpty() && ::send(fd, Bytes.constData(), size_t(Bytes.size()), MSG_NOSIGNAL) != Bytes.size())) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True once the other end has closed the connection Fd.
bool ClosedByPeer(int Fd) {
  pollfd p{Fd, POLLIN, 0};
  if (::poll(&p, 1, 0) != 1) return false;
  char c;
  return ::recv(Fd, &c, 1, MSG_DONTWAIT) == 0 || (p.revents & POLLHUP);
}

// The other instance runs as a child process: this test program again, running only the
// disabled peer test below, told what to do by its environment.
class SingleInstanceTest : public ::testing::Test {
 protected:
  QString Folder() const { return dir_.path() + "/runtime/tarnwick"; }

  QProcess* StartPeer(const QString& role, const QStringList& arguments = {},
                      const QStringList& extraEnvironment = {}) {
    auto* peer = new QProcess();
    peers_.emplace_back(peer);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TW_PEER_ROLE", role);
    env.insert("TW_PEER_FOLDER", Folder());
    env.insert("TW_PEER_ARGS", arguments.join('\n'));
    for (const QString& pair : extraEnvironment) env.insert(pair.section('=', 0, 0), pair.section('=', 1));
    peer->setProcessEnvironment(env);
    peer->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    peer->start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=SingleInstancePeer.DISABLED_Run"});
    EXPECT_TRUE(peer->waitForStarted());
    return peer;
  }

  // Waits for the peer to print Line (among the test runner's own lines).
  static bool WaitForLine(QProcess* peer, const QString& Line, int Milliseconds = 10000) {
    for (;;) {
      while (!peer->canReadLine()) {
        if (!peer->waitForReadyRead(Milliseconds)) return false;
      }
      if (QString::fromUtf8(peer->readLine()).trimmed() == Line) return true;
    }
  }

  // A second instance in a child process hands Arguments over and ends.
  void HandOverFromAnotherProcess(const QStringList& Arguments) {
    QProcess* second = StartPeer("second", Arguments);
    // The first instance is in this process, so its events run while the child waits.
    ASSERT_TRUE(SpinUntil([&] { return second->state() == QProcess::NotRunning; }, 15000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(WaitForLine(second, "handed over", 0));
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

TEST_F(SingleInstanceTest, SecondInstanceHandsItsArgumentsWholeToTheFirstAndEnds) {
  tw::SingleInstance first(Folder());
  ASSERT_FALSE(first.IsAnotherInstanceRunning());
  QList<QStringList> received;
  first.OnHandOver = [&](const QStringList& arguments) { received << arguments; };
  ASSERT_TRUE(first.Listen());
  EXPECT_EQ(QFileInfo(Folder()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
  EXPECT_EQ(QFileInfo(first.SocketPath()).permissions() & (QFile::ReadGroup | QFile::WriteOther), 0);

  const QStringList arguments = {QString::fromUtf8("/media/Kärtchen"), "/media/u/A;B", ""};
  HandOverFromAnotherProcess(arguments);
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0], arguments);
}

TEST_F(SingleInstanceTest, BadFramesAreDroppedUnansweredAndTheNextGoodOneArrives) {
  tw::SingleInstance first(Folder());
  ASSERT_FALSE(first.IsAnotherInstanceRunning());
  QList<QStringList> received;
  first.OnHandOver = [&](const QStringList& arguments) { received << arguments; };
  ASSERT_TRUE(first.Listen());

  QByteArray huge(4, '\0');
  qToBigEndian<quint32>(quint32(tw::kHandOverMaxBytes * 4), huge.data());
  const QByteArray bad[] = {tw::EncodeHandOverFrame(QByteArray("/a\xff\0", 4)),
                            tw::EncodeHandOverFrame("/a;b;"),  // no terminator: an old sender
                            tw::EncodeHandOverFrame(QByteArray("/b\0", 3)).left(5),
                            huge + QByteArray(tw::kHandOverMaxBytes, 'x'),
                            tw::EncodeHandOverFrame(QByteArray("/c\0", 3)) + "trailing"};
  for (const QByteArray& bytes : bad) {
    QLocalSocket socket;
    socket.connectToServer(first.SocketPath());
    ASSERT_TRUE(socket.waitForConnected(1000));
    socket.write(bytes);
    socket.waitForBytesWritten(1000);
    if (bytes.size() < 10) socket.disconnectFromServer();  // the truncated one ends there
    // The receiver closes the connection without taking the frame.
    ASSERT_TRUE(SpinUntil([&] { return socket.state() == QLocalSocket::UnconnectedState; }, 5000));
    EXPECT_TRUE(socket.readAll().isEmpty());
  }
  EXPECT_TRUE(received.isEmpty());
  HandOverFromAnotherProcess({"/good"});
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0], QStringList{"/good"});
}

// A sender that gave up waiting for the answer has told its user that nothing was opened: its
// frame, complete but no longer answerable, is not taken. Once the program stops listening (it
// is closing), the socket is gone and a later start finds no listener.
TEST_F(SingleInstanceTest, AFrameWhoseSenderHasGoneIsNotTakenAndStoppingEndsListening) {
  tw::SingleInstance first(Folder());
  ASSERT_FALSE(first.IsAnotherInstanceRunning());
  QList<QStringList> received;
  first.OnHandOver = [&](const QStringList& arguments) { received << arguments; };
  ASSERT_TRUE(first.Listen());
  const int gone = HalfOpenConnection(
      first.SocketPath(), tw::EncodeHandOverFrame(*tw::EncodeHandOverArguments({"/gave-up"})));
  ASSERT_GE(gone, 0);
  ::close(gone);
  QTest::qWait(200);
  EXPECT_TRUE(received.isEmpty()) << "a hand-over its sender gave up on was opened";
  HandOverFromAnotherProcess({"/good"});
  ASSERT_EQ(received.size(), 1);

  first.StopListening();
  EXPECT_FALSE(QFile::exists(first.SocketPath()));
  EXPECT_LT(HalfOpenConnection(first.SocketPath(), {}), 0);
}

TEST_F(SingleInstanceTest, SilentConnectionsAreCutOffAndKeepNoHandOverOut) {
  tw::SingleInstance first(Folder());
  ASSERT_FALSE(first.IsAnotherInstanceRunning());
  first.ReceiveTimeoutMs = 800;
  QList<QStringList> received;
  first.OnHandOver = [&](const QStringList& arguments) { received << arguments; };
  ASSERT_TRUE(first.Listen());
  const int before = OpenDescriptors();

  // Connections that never send a whole frame: nothing, part of the length, part of a payload.
  const QByteArray partial[] = {{}, QByteArray(2, '\0'), tw::EncodeHandOverFrame("/never/ends").left(8)};
  std::vector<int> silent;
  for (int i = 0; i < 200; ++i) {
    const int fd = HalfOpenConnection(first.SocketPath(), partial[i % 3]);
    ASSERT_GE(fd, 0) << "connection " << i;
    silent.push_back(fd);
  }
  QTest::qWait(100);  // all accepted
  // The receiver holds only a bounded number of them, and a real hand-over still gets through.
  EXPECT_LE(OpenDescriptors() - before, 200 + tw::kHandOverMaxConnections + 4);
  HandOverFromAnotherProcess({"/while/flooded"});
  ASSERT_EQ(received.size(), 1);
  EXPECT_EQ(received[0], QStringList{"/while/flooded"});

  // Every one of them is cut off once its time is up.
  EXPECT_TRUE(SpinUntil([&] { return std::all_of(silent.begin(), silent.end(), ClosedByPeer); }, 5000));
  EXPECT_LE(OpenDescriptors() - before, 200 + 4);
  for (const int fd : silent) ::close(fd);
  HandOverFromAnotherProcess({"/afterwards"});
  EXPECT_EQ(received.size(), 2);
}

TEST_F(SingleInstanceTest, ListeningGoesOnAfterAcceptRunsOutOfDescriptors) {
  // The first instance in a child process with only two descriptors to spare.
  QProcess* first = StartPeer("listen", {}, {"TW_PEER_SPARE_FDS=2", "TW_PEER_TIMEOUT_MS=400"});
  ASSERT_TRUE(WaitForLine(first, "listening"));
  tw::SingleInstance socketPath(Folder());
  std::vector<int> silent;
  for (int i = 0; i < 8; ++i) {
    const int fd = HalfOpenConnection(socketPath.SocketPath(), {});
    ASSERT_GE(fd, 0);
    silent.push_back(fd);
  }
  QThread::msleep(200);  // the child has accepted two and failed on the third

  tw::SingleInstance second(Folder());
  ASSERT_TRUE(second.IsAnotherInstanceRunning());
  EXPECT_EQ(second.HandOver({"/after/emfile"}, 20000), Result::Taken);
  EXPECT_TRUE(WaitForLine(first, "received /after/emfile"));
  for (const int fd : silent) ::close(fd);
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

TEST_F(SingleInstanceTest, AHandOverThatIsNotTakenSaysWhy) {
  tw::SingleInstance sender(Folder());
  EXPECT_EQ(sender.HandOver({"/x"}, 200), Result::NoListener);
  EXPECT_EQ(sender.HandOver({QString(tw::kHandOverMaxBytes, u'a')}, 200), Result::TooLong);

  // A socket that takes connections into its queue but never reads them: a hung instance.
  const int hung = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const QByteArray path = QFile::encodeName(sender.SocketPath());
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
  ASSERT_EQ(::bind(hung, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(hung, 4), 0);
  EXPECT_EQ(sender.HandOver({"/x"}, 300), Result::NoAnswer);
  ::close(hung);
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

// Leaves this process Spare free descriptors above those it has open now.
void LimitDescriptors(int Spare) {
  const int next = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(next);
  rlimit limit{};
  ::getrlimit(RLIMIT_NOFILE, &limit);
  limit.rlim_cur = rlim_t(next + Spare);
  ::setrlimit(RLIMIT_NOFILE, &limit);
}

// The child side of the tests above; runs only when started by them.
TEST(SingleInstancePeer, DISABLED_Run) {
  const QString role = qEnvironmentVariable("TW_PEER_ROLE");
  tw::SingleInstance instance(qEnvironmentVariable("TW_PEER_FOLDER"));
  if (role == "second") {
    ASSERT_TRUE(instance.IsAnotherInstanceRunning());
    const QString text = qEnvironmentVariable("TW_PEER_ARGS");
    ASSERT_EQ(instance.HandOver(text.split('\n')), Result::Taken);
    std::printf("handed over\n");
  } else if (role == "hold") {
    ASSERT_FALSE(instance.IsAnotherInstanceRunning());
    std::printf("locked\n");
    std::fflush(stdout);
    QThread::sleep(60);
  } else if (role == "listen") {
    ASSERT_FALSE(instance.IsAnotherInstanceRunning());
    instance.ReceiveTimeoutMs = qEnvironmentVariableIntValue("TW_PEER_TIMEOUT_MS");
    QStringList received;
    instance.OnHandOver = [&](const QStringList& arguments) { received << arguments.join('|'); };
    ASSERT_TRUE(instance.Listen());
    LimitDescriptors(qEnvironmentVariableIntValue("TW_PEER_SPARE_FDS"));
    std::printf("listening\n");
    std::fflush(stdout);
    SpinUntil([&] { return !received.isEmpty(); }, 30000);
    for (const QString& r : received) std::printf("received %s\n", qPrintable(r));
  }
  std::fflush(stdout);
}

}  // namespace
