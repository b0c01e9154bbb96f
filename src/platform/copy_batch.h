#pragma once
// Many copies (and moves that must copy) made and synced together, each with the promise of
// CopyNoReplace. Part of the file-system layer (platform/file_system.h): the same fault seam,
// the same hidden temporaries.
#include "platform/file_system.h"

#include <QString>

#include <memory>
#include <vector>

namespace tw::fs {

// Copies many files with the promise of CopyNoReplace for each, at a fraction of the cost.
// CopyNoReplace syncs every file and then its folder, and each sync waits for the disk; for an
// import of a thousand pictures those waits cost more than the copying. A batch goes in steps:
//  1. Add: the file is copied into a hidden temporary beside its target (mode and times set,
//     size checked), not yet synced; the descriptor stays open until step 2. The copying runs
//     on the batch's own threads (two files at once) while the caller goes on, at most a few
//     files ahead of it: Add waits while four copies are still waiting or running, so a caller
//     that syncs and reports what is done every so often follows the copying file by file.
//     Add itself only refuses a taken target, every other failure shows in ResultOf. A
//     progress callback is called on those threads. Writeback of each finished temporary
//     starts at once (sync_file_range), so the disk works while the next files are copied.
//  2. Sync: one syncfs() per file system writes all the batch's data and metadata in one go;
//     then every temporary is fsync()ed on its own, which is cheap by now but is where a write
//     error of that very file is reported (a failed syncfs fails every copy on its file
//     system). A copy that fails here is removed.
//  3. Place: each synced temporary is renamed to its target without replacing. Only synced
//     content ever gets a target name. A taken name (EEXIST) keeps the temporary, so the
//     caller can try another name; any other failure removes it.
//  4. SyncFolders: every folder that got a copy is synced once. Until then a placed copy is
//     complete and durable, only its name may not yet survive a crash (after one the file is
//     under its new name or still under the temporary's, complete either way; never a
//     partial target). A folder that cannot be synced takes
//     its copies back (when the names still hold our files): they count as failed, exactly as
//     a CopyNoReplace whose folder sync fails.
// The first copy into each target folder removes the dead temporaries there
// (RemoveDeadTemporaries). Only a copy whose Result is ok after SyncFolders counts; a caller may act on it (report it,
// remove the source of a move) only then. Every copy not finished when the batch is cleared or
// destroyed is removed, so a failure or an abort never leaves a temporary. The sources are
// only read. The batch object itself belongs to one thread.
class CopyBatch {
 public:
  CopyBatch();
  ~CopyBatch();
  CopyBatch(const CopyBatch&) = delete;
  CopyBatch& operator=(const CopyBatch&) = delete;

  // Step 1. `to` must not exist yet (EEXIST). Returns the copy's ticket, or -1 with the
  // failure in `result` (nothing is then left behind). Options as for CopyNoReplace.
  int Add(const QString& from, const QString& to, Result& result,
          const CopyOptions& options = {});
  // True when the batch should be synced before more is added: the copies keep files open
  // and unsynced data in memory, both bounded.
  bool Full() const;
  bool IsEmpty() const;
  // The bytes added since the last Sync: what the next Sync must write.
  qint64 UnsyncedBytes() const { return unsyncedBytes_; }
  // Step 2 for every copy added since the last Sync.
  void Sync();
  // Step 3 for one synced copy; `to` may differ from the name given to Add (a name taken
  // meanwhile). EEXIST keeps the copy for another try; Drop gives it up.
  Result Place(int ticket, const QString& to);
  void Drop(int ticket);
  // Step 4 for every placed copy.
  void SyncFolders();
  // Where a copy stands: ok only once it is final (placed and its folder synced), EINPROGRESS
  // while it is on its way, otherwise why it failed; the copy's current target name.
  Result ResultOf(int ticket) const;
  QString TargetOf(int ticket) const;
  // Removes every copy that was not placed and forgets all tickets.
  void Clear();

  // Moves through the batch (the part of MoveFile after a refused rename, see RenameToMove):
  // AddMove is Add for a file whose source goes once its copy is final. After SyncFolders,
  // FinishMoves checks every final copy (a copy whose size is wrong is taken back while its
  // name still holds it; a name that now holds another file keeps that file: Failed either
  // way), then checks that the source is still the file that was copied, unchanged (device,
  // inode, size, modification and change times; a source rewritten or replaced meanwhile stays:
  // CopiedOnly, EBUSY), then removes the source (a refusal: CopiedOnly, both stay), and syncs
  // each source folder once. It never touches the source of a copy that is not
  // final. MoveResultOf tells how each move ended.
  int AddMove(const QString& from, const QString& to, Result& result,
              const CopyOptions& options = {});
  void FinishMoves();
  MoveResult MoveResultOf(int ticket) const;

 private:
  struct Copy;
  struct Workers;
  void WaitForCopies() const;

  std::vector<std::unique_ptr<Copy>> copies_;
  std::unique_ptr<Workers> workers_;  // started with the first copy
  int openFiles_ = 0;
  qint64 unsyncedBytes_ = 0;
  std::vector<QString> cleanedFolders_;  // target folders rid of dead temporaries by this batch
};

}  // namespace tw::fs
