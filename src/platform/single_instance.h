#pragma once
// One running instance per user and desktop session: the first instance holds a lock file and
// listens on a local socket in the user's private runtime folder; a second instance finds the
// lock, hands its command-line arguments to the first as one framed message and exits.
//
// Frame on the wire: a big-endian 32-bit length, then that many bytes of payload: every argument
// in UTF-8 followed by a NUL byte. A command-line argument cannot hold NUL, so each one arrives
// whole, whatever characters (";" included) it holds. The receiver accepts only peers of its own
// user (SO_PEERCRED), takes one frame per connection, drops a frame that is oversized, truncated,
// late or not valid UTF-8, and answers a frame it took with one acknowledgement byte, so that
// the sender knows its arguments arrived.
#include <QByteArray>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>
#include <list>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace tw {

// Largest payload the receiver takes.
inline constexpr qsizetype kHandOverMaxBytes = 64 * 1024;
// How long the receiver waits for a connection's whole frame before it drops the connection.
inline constexpr int kHandOverReceiveTimeoutMs = 3000;
// Most connections the receiver reads at once; a further one takes the place of the oldest, so
// that connections which never send their frame hold neither the program's file descriptors
// nor its memory, and never keep a real hand-over out.
inline constexpr int kHandOverMaxConnections = 32;
// How long a sender waits for the running instance to take its frame.
inline constexpr int kHandOverAnswerTimeoutMs = 5000;
// The byte the receiver answers a frame it took with.
inline constexpr char kHandOverTaken = '\x06';

// The frame that carries Payload.
QByteArray EncodeHandOverFrame(const QByteArray& Payload);

// Reads one frame from bytes that arrive in pieces.
class HandOverFrameReader {
 public:
  enum class State { NeedMore, Complete, Invalid };
  // Adds Bytes; Complete once the whole payload is there (bytes after it make the frame
  // Invalid), Invalid for a length over kHandOverMaxBytes.
  State Add(const QByteArray& Bytes);
  State Current() const { return state_; }
  State Finish() const;  // the state when the peer has closed: NeedMore becomes Invalid
  const QByteArray& Payload() const { return payload_; }

 private:
  QByteArray buffer_;
  QByteArray payload_;
  State state_ = State::NeedMore;
};

// The payload of Arguments: each in UTF-8, followed by NUL. Nothing for an argument that holds
// NUL itself (no command line can carry one).
std::optional<QByteArray> EncodeHandOverArguments(const QStringList& Arguments);
// The arguments of a payload: strict UTF-8, every argument NUL-terminated; nothing otherwise.
std::optional<QStringList> DecodeHandOverArguments(const QByteArray& Payload);

class SingleInstance : public QObject {
 public:
  // Folder: the user's private runtime folder for the program (e.g. $XDG_RUNTIME_DIR/tarnwick);
  // created with mode 0700 when missing.
  explicit SingleInstance(const QString& Folder);
  ~SingleInstance() override;

  // True when another live instance holds the lock. Otherwise this instance takes the lock
  // (held until it is destroyed) and returns false. A lock left by a dead process is taken over.
  bool IsAnotherInstanceRunning();

  enum class HandOverResult {
    Taken,       // the running instance took the arguments
    NoListener,  // nothing listens on the socket (the first instance is starting, or gone)
    NoAnswer,    // connected, but the running instance did not take the frame in time
    TooLong,     // the arguments do not fit into one frame; nothing was sent
  };
  // Second instance: hands Arguments to the running instance and waits, up to TimeoutMs in all,
  // until it has taken them.
  HandOverResult HandOver(const QStringList& Arguments, int TimeoutMs = kHandOverAnswerTimeoutMs);

  // First instance: listens for hand-overs; OnHandOver gets the arguments of each valid frame
  // on the main thread. False (with the reason in *Error) when the socket cannot be set up; the
  // program then runs without receiving hand-overs. Listening goes on after a failed accept
  // (out of file descriptors, say): accepting resumes shortly after.
  bool Listen(QString* Error = nullptr);
  // Ends listening (the program is closing): a start from now on finds no listener and, once
  // the lock is free, runs itself, instead of waiting for an answer that never comes.
  void StopListening();
  std::function<void(const QStringList& Arguments)> OnHandOver;
  // How long a connection may take to deliver its frame (kHandOverReceiveTimeoutMs).
  int ReceiveTimeoutMs = kHandOverReceiveTimeoutMs;

  QString LockPath() const;
  QString SocketPath() const;

 private:
  class Connection;
  void Accept();
  void Read(Connection* Peer);
  void Drop(Connection* Peer);

  QString folder_;
  std::unique_ptr<QLockFile> lock_;
  int listener_ = -1;
  QSocketNotifier* acceptNotifier_ = nullptr;
  QTimer acceptRetry_;                 // accepting again after a failed accept
  std::list<Connection*> connections_;  // oldest first; children of this object
};

// True when the process at the other end of the connected local socket Fd runs as this user.
bool PeerIsSameUser(qintptr Fd);

}  // namespace tw
