#pragma once
// The one door through which the program moves, copies, renames, rewrites and recycles files.
//
// Users give us their only copy of their photos, so every operation here keeps one promise:
// when it fails, the files are as they were. Nothing is ever replaced by a rename, a copy
// appears under its final name only when it is complete and on disk, a rewrite never leaves a
// half-written original, and the trash never turns into a deletion.
//
// Paths are absolute, "/"-separated QStrings; they are handed to the kernel in the local
// 8-bit encoding (QFile::encodeName). Every function is thread-safe and blocking.
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class QFile;

namespace tw::fs {

// The outcome of one step: 0 and an empty message on success, otherwise the errno that
// stopped it and a sentence for the user ("Cannot copy "a" to "b": No space left on device").
struct Result {
  int error = 0;
  QString message;

  bool ok() const { return error == 0; }
  explicit operator bool() const { return ok(); }
  static Result Success() { return {}; }
  static Result Failure(int error, const QString& message) { return {error, message}; }
};

// Renames `from` to `to` without ever replacing an existing `to` (EEXIST then). Works on file
// systems without RENAME_NOREPLACE (hard link + unlink, or a checked rename where even links
// are missing), and handles a change of letter case on a case-insensitive mount, where the
// old and the new spelling name the same file, by going through a temporary name. Renaming a
// path to itself succeeds and changes nothing.
Result RenameNoReplace(const QString& from, const QString& to);

// A file as the kernel describes it without reading it: which file it is (device, inode) and
// what its content looks like (size, modification time to the nanosecond). A move that must
// move only the very file it once placed compares this.
struct FileIdentity {
  quint64 device = 0;
  quint64 inode = 0;
  qint64 size = -1;  // -1: no regular file
  qint64 modifiedSeconds = 0;
  qint64 modifiedNanoseconds = 0;

  bool isFile() const { return size >= 0; }
  bool operator==(const FileIdentity&) const = default;
};

// The identity of the regular file named `path`, never following a symbolic link: a link, a
// folder, a FIFO or a missing name give one whose isFile() is false.
FileIdentity IdentityOf(const QString& path);

// One version of a file's content as far as the kernel can tell without reading it: its identity
// and its change time, which every write moves, even one that puts the size and the modification
// time back. A rewrite keeps the version it read to find out whether the file changed since.
struct FileVersion {
  FileIdentity identity;
  qint64 changedSeconds = 0;
  qint64 changedNanoseconds = 0;

  bool operator==(const FileVersion&) const = default;
};

// The version of the regular file `path` names, following a symbolic link as a rewrite does;
// identity.isFile() is false for anything else.
FileVersion VersionOf(const QString& path);

struct CopyOptions {
  // Give the copy the source's access and modification times (nanoseconds kept).
  bool keepTimes = true;
  // Called after every chunk with the bytes copied so far and the source's size.
  std::function<void(qint64 copied, qint64 total)> progress;
  // Checked before every chunk; when set, the copy stops with ECANCELED and leaves nothing.
  const std::atomic<bool>* abort = nullptr;
  // When set, the source must be this very regular file: it is opened without following a
  // symbolic link and compared before anything is copied (ESTALE when it is another file);
  // a move checks it after a rename too (MoveFileIfUnchanged).
  const FileIdentity* sourceIdentity = nullptr;
};

// Copies the regular file `from` to the new name `to` (which must not exist; EEXIST then).
// The data goes into a hidden temporary file in `to`'s folder, is synced, gets the source's
// permission bits (and times), and only then is renamed into place without replacing; the
// folder is synced last. A source written to while it is read fails the copy (EBUSY): a copy
// never mixes two versions of a file. On any failure the temporary (or the just-placed copy) is removed,
// so there is never a partial `to`. The source is only read.
// Every new inode that takes a file's place here (copies, the batch's temporaries, moves
// across devices, CopyToTempBeside, rewrites) also gets that file's `user.*` extended
// attributes, where desktops keep tags, ratings and comments. That part is best effort: a file
// system without them, or an attribute that cannot be read or set, never fails the operation.
Result CopyNoReplace(const QString& from, const QString& to, const CopyOptions& options = {});

enum class MoveOutcome {
  Moved,       // the file is at `to` and no longer at `from`
  CopiedOnly,  // the file is at `to`, but `from` could not be removed: both exist
  Failed,      // nothing changed: the file is still only at `from`
};

struct MoveResult {
  MoveOutcome outcome = MoveOutcome::Failed;
  int error = 0;  // why it failed, or why the source stayed (CopiedOnly)
  QString message;

  bool moved() const { return outcome == MoveOutcome::Moved; }
};

// Moves `from` to `to` without replacing anything. A rename where one is possible; where the
// kernel refuses the rename because the two lie on different devices, or because the source's
// folder may not be changed (read-only card, no write permission), the file is copied with
// CopyNoReplace, the copy's size is checked, and only then is the source unlinked. If that
// unlink fails the result is CopiedOnly and both files stay. A copy that does not match is taken
// back, but only while the name still holds it (same device and inode): a file another program
// put there meanwhile is left as it is, and the move fails (EEXIST when only the swap stopped
// it) with the source kept. The source goes only while it is still the file that was copied
// (device, inode, size, modification and change times as when it was opened): one that another
// program rewrote or replaced meanwhile, even with the same size, stays beside the copy of its
// old content (CopiedOnly, EBUSY). A source that changes while it is being copied fails the
// copy (EBUSY), as it does for CopyNoReplace.
MoveResult MoveFile(const QString& from, const QString& to, const CopyOptions& options = {});

// MoveFile for a file that must still be the one recorded as `expected` (IdentityOf when it
// was put at `from`): anything else now standing under `from` (another file swapped in, a
// symbolic link, a folder) stays where it is and the move fails with ESTALE, saying so. A link
// is never followed: neither renamed away nor read. Which file is moved is checked again on the
// file itself: after a rename at its new place (a file swapped in at that very moment is
// renamed back), for a copy on the descriptor it is read from.
MoveResult MoveFileIfUnchanged(const QString& from, const QString& to,
                               const FileIdentity& expected);

// The first step of MoveFile on its own, for a caller that batches the copies: Moved when the
// rename did it; otherwise Failed, with `needsCopy` set when only a copy can move the file
// (another device, a read-only source folder; CopyBatch::AddMove then) and clear when the
// refusal ends the move (an occupied target above all).
MoveResult RenameToMove(const QString& from, const QString& to, bool& needsCopy);

struct ReplaceOptions {
  // Give the new content the original's modification (and access) time. Off by default: a
  // rewrite is a change of the file.
  bool keepModificationTime = false;
  // The original as the new content was made from it (VersionOf before it was read). When
  // another program wrote or replaced it since, the new content, made from the old one, is not
  // put in its place: EBUSY, the temporary removed, the changed file kept as it is now.
  std::optional<FileVersion> readAs;
};

// Rewrites `path` atomically: `writer` fills a fresh temporary file in the same folder (opened
// read-write, empty; the writer must not close it); the temporary is synced, gets the original's
// permission bits, owner and user.* extended attributes, and is renamed over the original. When the writer returns false or any step fails the
// original is untouched and the temporary removed. A symbolic link is followed: the file it
// points to is rewritten and the link stays. Without options.readAs, the original must still be
// the version it was when this began.
//
// No rewrite replaces a file that is read-only (its mode grants no write bit: the user's "do not
// change", refused for root too) or that this process may not write (another user's): the
// rename would do it all the same, since it asks only the folder. That is EACCES, saying why.
Result ReplaceInPlace(const QString& path, const std::function<bool(QFile& temp)>& writer,
                      const ReplaceOptions& options = {});

// For libraries that write files by name (EXIF writers, JPEG transformers): CopyToTempBeside
// gives a hidden private (0600) copy of `path` in its folder to edit, CreateTempBeside an
// empty one to write (mode 0666 less the umask, as any new file). CommitReplacement then puts
// the finished temporary in place of `path` as ReplaceInPlace does (read-only files and, with
// options.readAs, changed ones refused alike), and removes it when that fails. DiscardTemp
// removes a temporary that is not wanted.
Result CreateTempBeside(const QString& path, QString& tempPath);
Result CopyToTempBeside(const QString& path, QString& tempPath);
Result CommitReplacement(const QString& tempPath, const QString& path,
                         const ReplaceOptions& options = {});
void DiscardTemp(const QString& tempPath);

// For new files written by the program or fetched from a device: WriteNewFile lets `writer`
// fill a fresh temporary beside `to`; CommitNewFile takes one the caller filled itself
// (CreateTempBeside). Either checks the size when `expectedSize` is not negative, syncs the
// data, renames it to `to` without replacing (EEXIST when taken) and syncs the folder, so `to`
// appears complete and on disk or not at all; the temporary is removed on any failure. Only a
// success here makes it safe to delete the file's origin (a picture on a camera).
Result CommitNewFile(const QString& tempPath, const QString& to, qint64 expectedSize = -1);
Result WriteNewFile(const QString& to, const std::function<bool(QFile& temp)>& writer,
                    qint64 expectedSize = -1);

// Sends `path` to the freedesktop trash of its own file system (trash.cpp): the home trash
// ($XDG_DATA_HOME/Trash) for a file on that folder's device, otherwise $topdir/.Trash/$uid or
// $topdir/.Trash-$uid of the file's mount, so that the desktop's trash can restore it. Its
// .trashinfo is written whole and synced before the file is renamed in, never replacing a
// file. A file the trash refuses (a trash folder that is a link, another user's or open to
// others, a full disk, no free name) stays where it is and the failure says why: never a
// deletion, and never a copy to another file system's trash. `pathInTrash`, when given,
// receives where the file went.
Result MoveToTrash(const QString& path, QString* pathInTrash = nullptr);

// Every temporary of this layer is a hidden ".tarnwick-<16 hex digits>.tmp" beside its file,
// locked (flock) by the process that uses it until it is in place or removed, and never the
// only copy of anything. A process killed in the middle of a job leaves its temporaries
// unlocked: this removes those from `folder` and returns how many. Only regular files of
// exactly that name that belong to this user and that no process holds locked are removed;
// links (and what they point to), folders and every other name stay. The layer calls it
// itself the first time it writes into a folder (and a CopyBatch for every folder of its job).
int RemoveDeadTemporaries(const QString& folder);

// True when `a` and `b` name the same file (device and inode), e.g. two spellings of one
// name on a case-insensitive mount, or two hard links.
bool IsSameFile(const QString& a, const QString& b);

// ---- Test-only fault injection -------------------------------------------------------------
// CI runs as root, where permissions cannot make an operation fail, so tests ask the layer
// itself to fail. Each step below consults the hook (when one is set) before it acts; a
// nonzero return value is taken as the errno of that step. With no hook set a step costs one
// atomic load. Set the hook only while no file operation runs; production code never sets it.
// The copying threads of a CopyBatch call it too (OpenSource, OpenTarget, Write, CopyAttributes,
// SetMode, SetTimes), so a hook must be safe to call from several threads.
enum class Operation {
  OpenSource,   // path = source: opening the file to read
  OpenTarget,   // path = final target: creating the temporary file beside it
  Write,        // path = final target: before each chunk of the copy (1 MiB each)
  SetMode,      // path = final target: giving the temporary its permission bits
  SetTimes,     // path = final target: giving the temporary its times
  Fsync,        // path = final target (or rewritten file): syncing the temporary
  Rename,       // path = rename target: RenameNoReplace, before anything is renamed
  Renameat2,    // path = rename target: the renameat2 call (EINVAL forces the fallbacks)
  Link,         // path = rename target: the link() of the fallback (EPERM forces the last one)
  FsyncFolder,  // path = folder: syncing the folder after a file was placed
  SyncFs,       // path = a target of the batch: CopyBatch's syncfs of that target's file system
  MoveRename,   // path = source: MoveFile's rename (EXDEV simulates another device)
  SizeCheck,    // path = target: size check of a moved copy or a new file (nonzero = mismatch)
  Unlink,       // path = source: MoveFile's removal of the source after a copy
  Trash,        // path = file: MoveToTrash (nonzero = the trash refuses the file)
  CopyAttributes,  // path = target (or rewritten file): reading the user.* extended attributes
                   // to carry over (nonzero = they cannot be read; the copy goes on without them)
  SourceCheck,  // path = source: a moved source compared with the file that was copied, right
                // before its removal (nonzero = it changed; the move is then CopiedOnly)
};

using FaultHook = std::function<int(Operation operation, const QString& path)>;
void SetFaultHook(FaultHook hook);  // an empty function removes the hook

// Installs a hook for the lifetime of a test scope and removes it again.
class ScopedFaultHook {
 public:
  explicit ScopedFaultHook(FaultHook hook) { SetFaultHook(std::move(hook)); }
  ~ScopedFaultHook() { SetFaultHook({}); }
  ScopedFaultHook(const ScopedFaultHook&) = delete;
  ScopedFaultHook& operator=(const ScopedFaultHook&) = delete;
};

}  // namespace tw::fs
