#include "platform/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QtEndian>

#include <sys/socket.h>
#include <unistd.h>

namespace tw {

namespace {

constexpr qsizetype kHeaderBytes = 4;

}  // namespace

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

std::optional<QString> DecodeHandOverText(const QByteArray& Payload) {
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(Payload);
  if (decoder.hasError() || text.contains(QChar(0))) return std::nullopt;
  return text;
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
}

SingleInstance::~SingleInstance() {
  if (server_) server_->close();  // before the lock goes, so a new first instance can listen
}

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

bool SingleInstance::HandOver(const QString& Text, int TimeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(SocketPath());
  if (!socket.waitForConnected(TimeoutMs)) return false;
  const QByteArray frame = EncodeHandOverFrame(Text.toUtf8());
  if (frame.size() - kHeaderBytes > kHandOverMaxBytes) return false;
  socket.write(frame);
  while (socket.bytesToWrite() > 0) {
    if (!socket.waitForBytesWritten(TimeoutMs)) return false;
  }
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(TimeoutMs);
  return true;
}

bool SingleInstance::Listen(QString* Error) {
  if (!lock_ || !lock_->isLocked()) {
    if (Error) *Error = QStringLiteral("Another instance holds the lock");
    return false;
  }
  if (!server_) {
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server_, &QLocalServer::newConnection, this, [this] { Accept(); });
  }
  // Only the lock holder gets here, so a socket file left behind is a dead instance's.
  QLocalServer::removeServer(SocketPath());
  if (!server_->listen(SocketPath())) {
    if (Error) *Error = server_->errorString();
    return false;
  }
  return true;
}

void SingleInstance::Accept() {
  while (QLocalSocket* socket = server_->nextPendingConnection()) {
    if (!PeerIsSameUser(socket->socketDescriptor())) {
      socket->abort();
      socket->deleteLater();
      continue;
    }
    auto reader = std::make_shared<HandOverFrameReader>();
    auto done = std::make_shared<bool>(false);
    // Runs once, when the peer has closed: a whole, valid frame is handed on.
    auto finish = [this, socket, reader, done] {
      if (*done) return;
      *done = true;
      Read(socket, reader);
      socket->deleteLater();
      if (reader->Finish() != HandOverFrameReader::State::Complete) return;
      if (const auto text = DecodeHandOverText(reader->Payload()); text && OnHandOver)
        OnHandOver(*text);
    };
    connect(socket, &QLocalSocket::readyRead, this, [this, socket, reader] { Read(socket, reader); });
    connect(socket, &QLocalSocket::disconnected, this, finish);
    Read(socket, reader);
    if (socket->state() == QLocalSocket::UnconnectedState) finish();
  }
}

void SingleInstance::Read(QLocalSocket* Socket, const std::shared_ptr<HandOverFrameReader>& Reader) {
  if (!Socket->isOpen()) return;
  if (Reader->Add(Socket->readAll()) == HandOverFrameReader::State::Invalid) Socket->abort();
}

}  // namespace tw
