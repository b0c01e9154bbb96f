#pragma once
// One running instance per user and desktop session: the first instance holds a lock file and
// listens on a local socket in the user's private runtime folder; a second instance finds the
// lock, sends its command line to the first as one framed message and exits.
//
// Frame on the wire: a big-endian 32-bit length, then that many bytes of payload (the text of
// the hand-over). The receiver accepts only peers of its own user (SO_PEERCRED), takes one frame
// per connection, and drops a frame that is oversized, truncated or not valid UTF-8.
#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QLocalServer;
class QLocalSocket;

namespace tw {

// Largest payload the receiver takes.
inline constexpr qsizetype kHandOverMaxBytes = 64 * 1024;

// The frame that carries Payload.
QByteArray EncodeHandOverFrame(const QByteArray& Payload);

// Reads one frame from bytes that arrive in pieces.
class HandOverFrameReader {
 public:
  enum class State { NeedMore, Complete, Invalid };
  // Adds Bytes; Complete once the whole payload is there (bytes after it make the frame
  // Invalid), Invalid for a length over kHandOverMaxBytes.
  State Add(const QByteArray& Bytes);
  State Finish() const;  // the state when the peer has closed: NeedMore becomes Invalid
  const QByteArray& Payload() const { return payload_; }

 private:
  QByteArray buffer_;
  QByteArray payload_;
  State state_ = State::NeedMore;
};

// The payload as text: strict UTF-8; nothing for invalid bytes.
std::optional<QString> DecodeHandOverText(const QByteArray& Payload);

class SingleInstance : public QObject {
 public:
  // Folder: the user's private runtime folder for the program (e.g. $XDG_RUNTIME_DIR/tarnwick);
  // created with mode 0700 when missing.
  explicit SingleInstance(const QString& Folder);
  ~SingleInstance() override;

  // True when another live instance holds the lock. Otherwise this instance takes the lock
  // (held until it is destroyed) and returns false. A lock left by a dead process is taken over.
  bool IsAnotherInstanceRunning();

  // Second instance: sends Text to the running instance. False when nothing answered within
  // TimeoutMs (the first instance is still starting, or is gone): nothing is sent then.
  bool HandOver(const QString& Text, int TimeoutMs = 1000);

  // First instance: listens for hand-overs; OnHandOver gets each valid text on the main thread.
  // False (with the reason in *Error) when the socket cannot be set up; the program then runs
  // without receiving hand-overs.
  bool Listen(QString* Error = nullptr);
  std::function<void(const QString& Text)> OnHandOver;

  QString LockPath() const;
  QString SocketPath() const;

 private:
  void Accept();
  void Read(QLocalSocket* Socket, const std::shared_ptr<HandOverFrameReader>& Reader);

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  QLocalServer* server_ = nullptr;
};

// True when the process at the other end of the connected local socket Fd runs as this user.
bool PeerIsSameUser(qintptr Fd);

}  // namespace tw
