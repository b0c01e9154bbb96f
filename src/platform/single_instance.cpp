#include "platform/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStringDecoder>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr qsizetype kHeaderBytes = 4;
// After a failed accept (out of descriptors or memory) the waiting connection stays in the
// listen queue and would wake the notifier at once again; accepting pauses this long instead.
constexpr int kAcceptRetryMs = 200;

}  // namespace

// One accepted connection being read: its descriptor, the reader of its frame and the time it
// has left to deliver it.
class SingleInstance::Connection : public QObject {
 public:
  Connection(int Fd, QObject* Parent) : QObject(Parent), fd(Fd), notifier(Fd, QSocketNotifier::Read) {
    deadline.setSingleShot(true);
  }
  ~Connection() override { Close(); }
  void Close() {
    notifier.setEnabled(false);
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  int fd;
  QSocketNotifier notifier;
  QTimer deadline;
  HandOverFrameReader reader;
};

QByteArray EncodeHandOverFrame(const QByteArray& Payload) {
  QByteArray frame(kHeaderBytes, Qt::Uninitialized);
  qToBigEndian<quint32>(quint32(Payload.size()), frame.data());
  return frame + Payload;
}

HandOverFrameReader::State HandOverFrameReader::Add(const QByteArray& Bytes) {
  if (state_ != State::NeedMore) {
    if (!Bytes.isEmpty()) state_ = State::Invalid;  // anything after the frame
    return state_;
  }
  buffer_ += Bytes;
  if (buffer_.size() < kHeaderBytes) return state_;
  const quint32 length = qFromBigEndian<quint32>(buffer_.constData());
  if (length > quint32(kHandOverMaxBytes)) {
    buffer_.clear();
    return state_ = State::Invalid;
  }
  const qsizetype total = kHeaderBytes + qsizetype(length);
  if (buffer_.size() < total) return state_;
  if (buffer_.size() > total) {
    buffer_.clear();
    return state_ = State::Invalid;
  }
  payload_ = buffer_.mid(kHeaderBytes);
  buffer_.clear();
  return state_ = State::Complete;
}

HandOverFrameReader::State HandOverFrameReader::Finish() const {
  return state_ == State::NeedMore ? State::Invalid : state_;
}

std::optional<QByteArray> EncodeHandOverArguments(const QStringList& Arguments) {
  QByteArray payload;
  for (const QString& argument : Arguments) {
    if (argument.contains(QChar(0))) return std::nullopt;
    payload += argument.toUtf8();
    payload += '\0';
  }
  return payload;
}

std::optional<QStringList> DecodeHandOverArguments(const QByteArray& Payload) {
  if (!Payload.isEmpty() && !Payload.endsWith('\0')) return std::nullopt;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(Payload);
  if (decoder.hasError()) return std::nullopt;
  QStringList arguments = text.split(QChar(0));
  arguments.removeLast();  // after the last terminator; the one part of an empty payload
  return arguments;
}

bool PeerIsSameUser(qintptr Fd) {
  struct ucred cred {};
  socklen_t size = sizeof cred;
  if (::getsockopt(int(Fd), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0) return false;
  return size == sizeof cred && cred.uid == ::getuid();
}

SingleInstance::SingleInstance(const QString& Folder) : folder_(QDir::cleanPath(Folder)) {
  if (QDir().mkpath(folder_))
    QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  acceptRetry_.setSingleShot(true);
  acceptRetry_.setInterval(kAcceptRetryMs);
  connect(&acceptRetry_, &QTimer::timeout, this, [this] {
    if (acceptNotifier_) acceptNotifier_->setEnabled(true);
    Accept();
  });
}

SingleInstance::~SingleInstance() { StopListening(); }

QString SingleInstance::LockPath() const { return folder_ + QStringLiteral("/instance.lock"); }
QString SingleInstance::SocketPath() const { return folder_ + QStringLiteral("/instance.sock"); }

bool SingleInstance::IsAnotherInstanceRunning() {
  if (lock_ && lock_->isLocked()) return false;
  lock_ = std::make_unique<QLockFile>(LockPath());
  // A live instance's lock never goes stale by age (the default would let a second instance
  // steal the lock of one that has run for 30 s); a dead holder is still found by its PID.
  lock_->setStaleLockTime(0);
  if (lock_->tryLock(0)) return false;
  if (lock_->error() == QLockFile::LockFailedError) return true;
  // The folder is unusable (no runtime folder, no rights): run as the only instance.
  return false;
}

SingleInstance::HandOverResult SingleInstance::HandOver(const QStringList& Arguments, int TimeoutMs) {
  const std::optional<QByteArray> payload = EncodeHandOverArguments(Arguments);
  if (!payload || payload->size() > kHandOverMaxBytes) return HandOverResult::TooLong;
  const QDeadlineTimer deadline(TimeoutMs);
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(int(deadline.remainingTime()))) return HandOverResult::NoListener;
  socket.write(EncodeHandOverFrame(*payload));
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(int(deadline.remainingTime()))) return HandOverResult::NoAnswer;
  }
  // The running instance answers once it has the whole frame; a closed connection or silence
  // means it did not take it.
  while (socket.bytesAvailable() < 1) {
    if (!socket.waitForReadyRead(int(deadline.remainingTime()))) return HandOverResult::NoAnswer;
  }
  char answer = 0;
  const bool taken = socket.read(&answer, 1) == 1 && answer == kHandOverTaken;
  socket.abort();
  return taken ? HandOverResult::Taken : HandOverResult::NoAnswer;
}

bool SingleInstance::Listen(QString* Error) {
  auto fail = [Error](const QString& Reason) {
    if (Error) *Error = Reason;
    return false;
  };
  if (!lock_ || !lock_->isLocked()) return fail(QStringLiteral("Another instance holds the lock"));
  if (listener_ >= 0) return true;

  const QByteArray path = QFile::encodeName(SocketPath());
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (size_t(path.size()) >= sizeof address.sun_path)
    return fail(QStringLiteral("The socket path %1 is too long").arg(SocketPath()));
  std::memcpy(address.sun_path, path.constData(), size_t(path.size()));

  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
  // Only the lock holder gets here, so a socket file left behind is a dead instance's.
  ::unlink(path.constData());
  // Our own socket rather than QLocalServer's: that one closes itself for good at the first
  // failed accept, and the program would then hear no hand-over for the rest of its run.
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::chmod(path.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0) {
    const QString reason = QString::fromLocal8Bit(std::strerror(errno));
    ::close(fd);
    return fail(reason);
  }
  listener_ = fd;
  acceptNotifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
  connect(acceptNotifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
  return true;
}

void SingleInstance::Accept() {
  for (;;) {
    const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return;
      // Out of descriptors or memory: the connection waits in the queue until some are free
      // again (connections that time out give theirs back). The socket stays open.
      acceptNotifier_->setEnabled(false);
      acceptRetry_.start();
      return;
    }
    if (!PeerIsSameUser(fd)) {
      ::close(fd);
      continue;
    }
    if (qsizetype(connections_.size()) >= kHandOverMaxConnections) Drop(connections_.front());
    auto* peer = new Connection(fd, this);
    connections_.push_back(peer);
    connect(&peer->notifier, &QSocketNotifier::activated, peer, [this, peer] { Read(peer); });
    connect(&peer->deadline, &QTimer::timeout, peer, [this, peer] { Drop(peer); });
    peer->deadline.start(ReceiveTimeoutMs);
  }
}

void SingleInstance::Read(Connection* Peer) {
  bool closed = false;
  for (;;) {
    char buffer[4096];
    const ssize_t n = ::read(Peer->fd, buffer, sizeof buffer);
    if (n > 0) {
      if (Peer->reader.Add(QByteArray(buffer, n)) == HandOverFrameReader::State::Invalid) {
        Drop(Peer);
        return;
      }
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    closed = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK);
    break;
  }
  const HandOverFrameReader::State state = closed ? Peer->reader.Finish() : Peer->reader.Current();
  if (state == HandOverFrameReader::State::NeedMore) return;
  std::optional<QStringList> arguments;
  if (state == HandOverFrameReader::State::Complete)
    arguments = DecodeHandOverArguments(Peer->reader.Payload());
  // Taken only when the sender hears so: one that gave up waiting (and told its user that
  // nothing was opened) has closed the connection, and the answer cannot reach it.
  const bool told =
      arguments && ::send(Peer->fd, &kHandOverTaken, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
  Drop(Peer);
  if (told && OnHandOver) OnHandOver(*arguments);
}

void SingleInstance::Drop(Connection* Peer) {
  connections_.remove(Peer);
  Peer->notifier.setEnabled(false);
  Peer->deadline.stop();
  // The descriptor goes at once: one burst of accepts may drop many connections before the
  // event loop deletes their objects.
  Peer->Close();
  Peer->deleteLater();  // it may be the sender of the signal being handled
}

void SingleInstance::StopListening() {
  for (Connection* peer : connections_) delete peer;
  connections_.clear();
  acceptRetry_.stop();
  if (listener_ < 0) return;
  delete acceptNotifier_;
  acceptNotifier_ = nullptr;
  ::close(listener_);
  listener_ = -1;
  // Before the lock goes, so that a new first instance finds no socket of ours.
  ::unlink(QFile::encodeName(SocketPath()).constData());
}

}  // namespace tw
