#include "platform/copy_batch.h"

#include "platform/file_names.h"
#include "platform/file_system_detail.h"
#include "platform/temp_files.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::fs {

using namespace detail;

namespace {
// Bounds of one batch: the copies it keeps open (two descriptors each, the data's and the one
// that holds the temporary's lock: well below the usual limit of 1024 per process) and the
// unsynced data it lets pile up in memory before syncing.
constexpr int kBatchMaxOpenFiles = 128;
constexpr qint64 kBatchMaxUnsyncedBytes = qint64(1) << 30;
// Copies made at once. Copying from page cache to page cache is the kernel's work on the
// calling thread; two copies at once nearly halve an import's time, more gain little and take
// cores from the rest of the desktop.
constexpr int kBatchCopyThreads = 2;
// Copies waiting or running at once: Add waits while this many are on their way, so the caller
// stays a few files behind the copying. It can then make the finished copies final and report
// them while the next ones are made, instead of queueing a whole folder in a moment and
// waiting for all of it at the end; and Esc still finds most of the files not yet started.
constexpr int kBatchCopiesAhead = 2 * kBatchCopyThreads;
}  // namespace

struct CopyBatch::Copy {
  // Copying: queued or on a copying thread, which alone touches the copy until it is done.
  // Placed: under its target name; Final: and its folder synced, so the copy counts.
  enum class State { Copying, Unsynced, Synced, Placed, Final, Failed };
  State state = State::Copying;
  int ticket = -1;
  CopyOptions options;
  QString from;
  QString to;    // the target asked for, then the name it was placed under
  QString temp;  // the temporary, while there is one
  int fd = -1;   // open from Add until Sync
  dev_t device = 0;
  ino_t inode = 0;
  qint64 size = 0;
  struct stat source {};  // the source as it was copied: a move removes only that very file
  Result result;
  bool move = false;      // the source goes once the copy is final (FinishMoves)
  bool finished = false;  // FinishMoves is done with it
  MoveResult moved;       // a move's outcome after FinishMoves
};

// The copying threads of a batch: they take queued copies in order and make their unsynced
// temporaries; the batch waits for them before it looks at any copy again.
struct CopyBatch::Workers {
  std::mutex mutex;
  std::condition_variable wake, idle;
  std::deque<Copy*> queue;
  int busy = 0;
  bool stop = false;
  std::vector<std::thread> threads;

  Workers() {
    for (int i = 0; i < kBatchCopyThreads; ++i) threads.emplace_back([this] { Run(); });
  }
  ~Workers() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stop = true;
    }
    wake.notify_all();
    for (std::thread& thread : threads) thread.join();
  }
  void Submit(Copy* copy) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      queue.push_back(copy);
    }
    wake.notify_one();
  }
  void Wait() {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this] { return queue.empty() && busy == 0; });
  }
  // Until fewer than Ahead copies are waiting or running.
  void WaitForRoom(int Ahead) {
    std::unique_lock<std::mutex> lock(mutex);
    idle.wait(lock, [this, Ahead] { return int(queue.size()) + busy < Ahead; });
  }
  void Run() {
    for (;;) {
      Copy* copy = nullptr;
      {
        std::unique_lock<std::mutex> lock(mutex);
        wake.wait(lock, [this] { return stop || !queue.empty(); });
        if (queue.empty()) return;  // stopping, and nothing left to copy
        copy = queue.front();
        queue.pop_front();
        ++busy;
      }
      CopyOne(*copy);
      {
        std::lock_guard<std::mutex> lock(mutex);
        --busy;
      }
      idle.notify_all();
    }
  }
  static void CopyOne(Copy& copy) {
    TempCopy temp;
    int fd = -1;
    int error = 0;
    try {
      error = CopyToNewTemp(copy.from, FolderOf(copy.to), copy.to, copy.options, true, temp, &fd);
    } catch (...) {
      error = ECANCELED;  // a progress callback that throws: the copy is given up, no temporary
    }
    if (error != 0) {
      copy.state = Copy::State::Failed;
      copy.result = Fail(error, QStringLiteral("Cannot copy %1 to %2").arg(Quoted(copy.from),
                                                                          Quoted(copy.to)));
      return;
    }
    copy.temp = temp.path;
    copy.fd = fd;
    copy.device = temp.device;
    copy.inode = temp.inode;
    copy.size = temp.source.st_size;
    copy.source = temp.source;
    copy.state = Copy::State::Unsynced;
  }
};

CopyBatch::CopyBatch() = default;

CopyBatch::~CopyBatch() { Clear(); }

void CopyBatch::WaitForCopies() const {
  if (workers_) workers_->Wait();
}

bool CopyBatch::Full() const {
  return openFiles_ >= kBatchMaxOpenFiles || unsyncedBytes_ >= kBatchMaxUnsyncedBytes;
}

bool CopyBatch::IsEmpty() const { return copies_.empty(); }

int CopyBatch::AddMove(const QString& from, const QString& to, Result& result,
                       const CopyOptions& options) {
  const int ticket = Add(from, to, result, options);
  if (ticket >= 0) copies_[size_t(ticket)]->move = true;
  return ticket;
}

void CopyBatch::FinishMoves() {
  WaitForCopies();
  std::vector<QString> sourceFolders;
  for (const std::unique_ptr<Copy>& each : copies_) {
    Copy& copy = *each;
    if (!copy.move || copy.finished) continue;
    if (copy.state != Copy::State::Final) {
      // Not final (failed, or its folder not synced yet): the source stays whatever happens.
      const Result failed = ResultOf(copy.ticket);
      copy.moved = MoveResult{
          copy.state == Copy::State::Placed ? MoveOutcome::CopiedOnly : MoveOutcome::Failed,
          failed.error, failed.message};
      continue;
    }
    copy.finished = true;
    copy.moved = FinishMove(copy.from, copy.to, copy.source, copy.device, copy.inode);
    if (copy.moved.outcome == MoveOutcome::Failed) {
      copy.state = Copy::State::Failed;
      copy.result = Result::Failure(copy.moved.error, copy.moved.message);
      continue;
    }
    if (!copy.moved.moved()) continue;
    const QString folder = FolderOf(copy.from);
    if (std::find(sourceFolders.begin(), sourceFolders.end(), folder) == sourceFolders.end())
      sourceFolders.push_back(folder);
  }
  // Best effort, as for a single move: every moved file is safe at its new place either way.
  for (const QString& folder : sourceFolders) SyncFolder(folder);
}

MoveResult CopyBatch::MoveResultOf(int ticket) const {
  WaitForCopies();
  return copies_.at(size_t(ticket))->moved;
}

int CopyBatch::Add(const QString& from, const QString& to, Result& result,
                   const CopyOptions& options) {
  const QString what = QStringLiteral("Cannot copy %1 to %2").arg(Quoted(from), Quoted(to));
  if (!PathRoundTrips(from) || !PathRoundTrips(to)) {
    result = Fail(EILSEQ, what);  // a name that is not valid text could stand for another file
    return -1;
  }
  struct stat existing;
  if (::lstat(Native(to).constData(), &existing) == 0) {
    result = Fail(EEXIST, what);
    return -1;
  }
  // A job's first copy into a folder removes what crashed jobs left there.
  const QString folder = FolderOf(to);
  if (std::find(cleanedFolders_.begin(), cleanedFolders_.end(), folder) == cleanedFolders_.end()) {
    RemoveDeadTemporaries(folder);
    cleanedFolders_.push_back(folder);
  }
  auto copy = std::make_unique<Copy>();
  copy->from = from;
  copy->to = to;
  copy->options = options;
  copy->ticket = int(copies_.size());
  struct stat source;  // for the batch's bound only; the copy reads the size it copies
  const qint64 size = ::stat(Native(from).constData(), &source) == 0 ? source.st_size : 0;
  copy->size = size;
  if (!workers_) workers_ = std::make_unique<Workers>();
  workers_->WaitForRoom(kBatchCopiesAhead);
  workers_->Submit(copy.get());
  copies_.push_back(std::move(copy));
  ++openFiles_;
  unsyncedBytes_ += size;
  result = Result::Success();
  return int(copies_.size() - 1);
}

void CopyBatch::Sync() {
  WaitForCopies();
  auto drop = [this](Copy& copy, int error) {
    ::close(std::exchange(copy.fd, -1));
    RemoveTemp(copy.temp);
    copy.temp.clear();
    copy.state = Copy::State::Failed;
    copy.result = Fail(error, QStringLiteral("Cannot copy %1 to %2").arg(Quoted(copy.from),
                                                                        Quoted(copy.to)));
  };
  // One syncfs per file system writes everything at once. Its error cannot be pinned on one
  // file, so it fails every copy of that file system: a copy too many fails, none is trusted
  // wrongly. The fsync of each file below is what the promise rests on (some file systems,
  // FUSE drivers above all, do little or nothing on syncfs); the syncfs makes those cheap.
  std::vector<std::pair<dev_t, int>> synced;  // device -> syncfs result
  for (const std::unique_ptr<Copy>& each : copies_) {
    Copy& copy = *each;
    if (copy.state != Copy::State::Unsynced) continue;
    auto known = std::find_if(synced.begin(), synced.end(),
                              [&](const auto& d) { return d.first == copy.device; });
    if (known == synced.end()) {
      int error = Injected(Operation::SyncFs, copy.to);
      if (error == 0 && ::syncfs(copy.fd) != 0 && !IsUnsupported(errno)) error = errno;
      synced.emplace_back(copy.device, error);
      known = synced.end() - 1;
    }
    if (known->second != 0) {
      drop(copy, known->second);
      continue;
    }
    // Cheap after the syncfs, and the one call that reports a write error of this very file.
    int error = Injected(Operation::Fsync, copy.to);
    if (error == 0 && ::fsync(copy.fd) != 0) error = errno;
    struct stat written;
    if (error == 0 && ::fstat(copy.fd, &written) != 0) error = errno;
    if (error == 0 && written.st_size != copy.size) error = EIO;
    if (error != 0) {
      drop(copy, error);
      continue;
    }
    const int closeError = ::close(std::exchange(copy.fd, -1)) == 0 ? 0 : errno;
    if (closeError != 0) {
      drop(copy, closeError);
      continue;
    }
    copy.state = Copy::State::Synced;
  }
  openFiles_ = 0;
  unsyncedBytes_ = 0;
}

Result CopyBatch::Place(int ticket, const QString& to) {
  WaitForCopies();
  Copy& copy = *copies_.at(size_t(ticket));
  const QString what = QStringLiteral("Cannot copy %1 to %2").arg(Quoted(copy.from), Quoted(to));
  if (copy.state != Copy::State::Synced) {
    // Only synced content may get a target name.
    if (copy.state == Copy::State::Copying || copy.state == Copy::State::Unsynced)
      return Fail(EINVAL, what);
    return copy.state == Copy::State::Failed ? copy.result : Fail(EEXIST, what);
  }
  const Result placed = RenameNoReplace(copy.temp, to);
  copy.to = to;
  if (!placed) {
    copy.result = Fail(placed.error, what);
    if (placed.error != EEXIST) Drop(ticket);
    return copy.result;
  }
  ReleaseTemp(copy.temp);
  copy.temp.clear();
  copy.state = Copy::State::Placed;
  copy.result = Result::Success();
  return copy.result;
}

void CopyBatch::Drop(int ticket) {
  WaitForCopies();
  Copy& copy = *copies_.at(size_t(ticket));
  // Complete under its name: not ours to undo.
  if (copy.state == Copy::State::Placed || copy.state == Copy::State::Final) return;
  if (copy.fd >= 0) {
    ::close(std::exchange(copy.fd, -1));
    --openFiles_;
    unsyncedBytes_ -= copy.size;
  }
  RemoveTemp(copy.temp);
  copy.temp.clear();
  if (copy.state != Copy::State::Failed && copy.result.ok())
    copy.result = Fail(ECANCELED, QStringLiteral("Cannot copy %1 to %2")
                                      .arg(Quoted(copy.from), Quoted(copy.to)));
  copy.state = Copy::State::Failed;
}

void CopyBatch::SyncFolders() {
  WaitForCopies();
  std::vector<std::pair<QString, int>> folders;  // folder -> sync result, each synced once
  for (const std::unique_ptr<Copy>& each : copies_) {
    Copy& copy = *each;
    if (copy.state != Copy::State::Placed) continue;
    const QString folder = FolderOf(copy.to);
    auto known = std::find_if(folders.begin(), folders.end(),
                              [&](const auto& f) { return f.first == folder; });
    if (known == folders.end()) {
      folders.emplace_back(folder, SyncFolder(folder));
      known = folders.end() - 1;
    }
    if (known->second == 0) {
      copy.state = Copy::State::Final;
      continue;
    }
    // As CopyNoReplace: a copy whose name may not survive a crash does not count; it is taken
    // back when the name still holds our file.
    struct stat now;
    if (::lstat(Native(copy.to).constData(), &now) == 0 && now.st_dev == copy.device &&
        now.st_ino == copy.inode)
      ::unlink(Native(copy.to).constData());
    copy.state = Copy::State::Failed;
    copy.result = Fail(known->second, QStringLiteral("Cannot copy %1 to %2")
                                          .arg(Quoted(copy.from), Quoted(copy.to)));
  }
}

Result CopyBatch::ResultOf(int ticket) const {
  WaitForCopies();
  const Copy& copy = *copies_.at(size_t(ticket));
  if (copy.state == Copy::State::Final || copy.state == Copy::State::Failed) return copy.result;
  // Not final yet: nobody may count on it.
  return copy.result.ok() || copy.state == Copy::State::Placed
             ? Result::Failure(EINPROGRESS, QStringLiteral("The copy of %1 is not final yet")
                                                .arg(Quoted(copy.from)))
             : copy.result;
}

QString CopyBatch::TargetOf(int ticket) const {
  WaitForCopies();
  return copies_.at(size_t(ticket))->to;
}

void CopyBatch::Clear() {
  WaitForCopies();
  for (size_t i = 0; i < copies_.size(); ++i) Drop(int(i));
  copies_.clear();
  openFiles_ = 0;
  unsyncedBytes_ = 0;
}

}  // namespace tw::fs
