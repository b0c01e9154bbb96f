// Moving, copying, recycling and shell copying of the grid's pictures. All of them run in the
// processor's job frame: progress after each file, abort before the next.
//
// Every file goes through the file-system layer (tw::fs): a rename never replaces, a move
// to another device is a verified copy followed by the removal of the source, a copy
// appears under its name only when complete, and the trash never turns into a deletion. A
// picture on a camera is deleted there only after its local file is complete. What happened
// to each file goes into the returned report; the events tell the application (undo record)
// about each file that got its new name or copy.
//
// Copies (and moves that must copy) are made in batches synced together (tw::fs::CopyBatch),
// so their events, report entries and progress come when the batch is final: every so often
// while copies go on (CopiesReportedAfterMs), after the job's last entry (or when it stops),
// when a batch is full, and before a file that is renamed or fetched from a camera, so that
// the report keeps the job's order. Each file's progress report thus stands for a file that
// is in place, and comes within moments of it.
#include <QDir>
#include <QElapsedTimer>

#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "platform/camera/camera_device.h"
#include "platform/path_parts.h"
#include "platform/copy_batch.h"
#include "platform/file_system.h"
#include "platform/safe_name.h"
#include "thumbs/core/lumigrid_shell.h"
#include "thumbs/core/copy_report_pacing.h"
#include "thumbs/core/lumigrid_shell_ops.h"
#include "thumbs/core/lumigrid_shell_processor.h"
#include "thumbs/core/name_building.h"
#include "thumbs/core/shell_job_frame.h"

namespace {

// A taken name can appear between the free-name check and the move; the move refuses it
// (never replaces), and the next free name is tried this many times.
constexpr int kNameRaceRetries = 100;

struct TransferArgs {
  bool UseCurrent = true;
  bool AddFileTypeFolder = false;
  const TLG_Shell_FileRenameFormat* FileFormat = nullptr;
  bool CapitalizeTypeFolder = false;
  QString Folder;
};

// Target moved into a sub-folder named after its extension ("JPG" or "jpg"), created with any
// missing parents (the destination itself included). A name without extension stays.
bool AddTypeFolder(QString& Target, bool Capitalize, QString& Error) {
  const QString ext = FileExtWithoutDot(Target, Capitalize);
  if (ext.isEmpty()) return true;
  const QString folder = SourceFolder(Target) + tw::SafeNameComponent(ext);
  if (!QDir().mkpath(folder)) {
    Error = QStringLiteral("Cannot create the folder \"%1\"").arg(folder);
    return false;
  }
  Target = folder + u'/' + tw::FileNamePart(Target);
  return true;
}

// The target path of one entry, type folder included; empty with Error set when refused.
QString TargetFor(const TLumigridShellProcessor& P, const TransferArgs& A, const QString& Source,
                  int Index, bool MakeUnique, QString& Error) {
  QString target =
      P.BuildTargetFileName(A.UseCurrent, Source, A.Folder, Index, *A.FileFormat, MakeUnique);
  if (target.isEmpty()) {
    Error = QStringLiteral("No target name for \"%1\" inside \"%2\"").arg(Source, A.Folder);
    return {};
  }
  if (A.AddFileTypeFolder) {
    if (!AddTypeFolder(target, A.CapitalizeTypeFolder, Error)) return {};
    if (MakeUnique) target = UniqueFileName(target);
  }
  if (target.isEmpty() || !tw::IsInsideFolder(A.Folder, target)) {
    Error = QStringLiteral("No target name for \"%1\" inside \"%2\"").arg(Source, A.Folder);
    return {};
  }
  return target;
}

// The grid shows the file under its new name.
void SetItemTo(TThumbEx* Item, const QString& Target) {
  if (!Item) return;
  Item->SetFileName(Target);
  Item->BuildCaptions();
}

void Fire(const std::function<void(const QString&, const QString&)>& Event, const QString& Old,
          const QString& New) {
  if (Event) Event(Old, New);
}

// A device picture fetched into its target; Move deletes it from the camera once the local
// file is complete.
void TransferDeviceEntry(TLumigridShellProcessor& P, const TransferArgs& A, const QString& Entry,
                         int Index, bool Move, tw::FileJobReport& Report) {
  TThumbEx* item = P.Browser ? P.Browser->AllItemAt(DeviceEntryIndex(Entry)) : nullptr;
  if (!item || !item->IsDeviceItem) {
    Report.Add(Entry, {}, tw::FileOutcome::Skipped, QStringLiteral("No camera picture"));
    return;
  }
  const QString source = item->FileName_Full;
  tw::CameraDevice* device = P.Browser->Device();
  if (!device) {
    Report.AddFailed(source, {}, QStringLiteral("No camera is connected"));
    return;
  }
  QString error;
  const QString target = TargetFor(P, A, source, Index, true, error);
  if (target.isEmpty()) {
    Report.AddFailed(source, {}, error);
    return;
  }
  if (!Move) {
    if (!device->TransferToFile(item->DeviceItem, target, &error)) {
      Report.AddFailed(source, target, error);
      return;
    }
    SetItemTo(item, target);
    Report.AddDone(source, target);
    Fire(P.OnFileCopied, source, target);
    return;
  }
  switch (tw::MoveFromCamera(*device, item->DeviceItem, target, &error)) {
    case tw::CameraMoveResult::Failed:
      Report.AddFailed(source, target, error);
      return;
    case tw::CameraMoveResult::CopiedOnly:
      // Still on the camera: a copy, which undo must not try to put back.
      SetItemTo(item, target);
      Report.Add(source, target, tw::FileOutcome::CopiedOnly, error);
      Fire(P.OnFileCopied, source, target);
      return;
    case tw::CameraMoveResult::Moved:
      SetItemTo(item, target);
      Report.AddDone(source, target);
      Fire(P.OnFileMoved, source, target);
      return;
  }
}

// The copies of one job wait in a batch and are synced together (tw::fs::CopyBatch): one sync
// of the file system and one per target folder instead of two per file, which is most of the
// cost of copying camera pictures. A copy is reported, shown in the grid and announced only
// once it is final, and the entries keep their job order in the report: an entry that failed
// before it was copied waits in line too.
class TPendingCopies {
 public:
  // Called after each entry the batch reports, with the entry's position in the job.
  std::function<void(int JobIndex)> OnReported;

  bool IsEmpty() const { return Pending_.empty(); }
  bool Full() const { return Batch_.Full(); }
  // What is done should be made final and reported now (TCopyReportPacing).
  bool Due(qint64 Ms) const { return !Pending_.empty() && Pacing_.Due(Ms, Batch_.UnsyncedBytes()); }

  // An entry whose outcome is already known (it failed or was skipped before copying).
  void AddKnown(int JobIndex, tw::FileJobEntry Entry) {
    Push({std::move(Entry), {}, -1, false, JobIndex});
  }

  // Copies Entry into a temporary for Target (the free name found for RequestedTarget);
  // a name taken meanwhile makes the next free one be tried.
  void AddCopy(int JobIndex, const QString& Entry, const QString& RequestedTarget,
               bool Move = false) {
    tw::fs::Result staged;
    QString candidate;
    for (int attempt = 0; attempt <= kNameRaceRetries; ++attempt) {
      candidate = UniqueFileName(RequestedTarget);
      if (candidate.isEmpty()) {
        AddKnown(JobIndex, {Entry, RequestedTarget, tw::FileOutcome::Failed,
                            QStringLiteral("No free name for \"%1\"").arg(RequestedTarget)});
        return;
      }
      if (candidate == Entry) {
        AddKnown(JobIndex,
                 {Entry, candidate, tw::FileOutcome::Skipped, QStringLiteral("Already in place")});
        return;
      }
      const int ticket = Move ? Batch_.AddMove(Entry, candidate, staged)
                              : Batch_.Add(Entry, candidate, staged);
      if (ticket >= 0) {
        Push({{Entry, candidate, tw::FileOutcome::Done, {}}, RequestedTarget, ticket, Move,
              JobIndex});
        return;
      }
      if (staged.error != EEXIST) break;
    }
    AddKnown(JobIndex, {Entry, candidate, tw::FileOutcome::Failed, staged.message});
  }

  // Syncs and places every waiting copy, then reports all waiting entries in order.
  void Flush(TLumigridShellProcessor& P, tw::FileJobReport& Report) {
    QElapsedTimer syncing;
    syncing.start();
    Batch_.Sync();
    for (TPending& pending : Pending_)
      if (pending.Ticket >= 0) Place(pending);
    Batch_.SyncFolders();
    Batch_.FinishMoves();
    Pacing_.Synced(syncing.elapsed());
    // Taken out first: a report below may run the event loop (the progress display).
    const std::vector<TPending> done = std::exchange(Pending_, {});
    for (const TPending& pending : done) {
      ReportOne(P, pending, Report);
      if (OnReported) OnReported(pending.JobIndex);
    }
    Batch_.Clear();
  }

 private:
  struct TPending {
    tw::FileJobEntry Known;   // source and first target; the whole entry when Ticket < 0
    QString RequestedTarget;  // the name before the free-name search
    int Ticket = -1;
    bool Move = false;  // a move that had to copy: the source goes once the copy is final
    int JobIndex = -1;  // the entry's position in the job
  };

  void Push(TPending Pending) {
    if (Pending_.empty()) Pacing_.Started();
    Pending_.push_back(std::move(Pending));
  }

  // The outcome of one entry once the batch is final: the report, the grid, the event.
  void ReportOne(TLumigridShellProcessor& P, const TPending& Pending, tw::FileJobReport& Report) {
    if (Pending.Ticket < 0) {
      Report.Add(Pending.Known.source, Pending.Known.target, Pending.Known.outcome,
                 Pending.Known.message);
      return;
    }
    const QString target = Batch_.TargetOf(Pending.Ticket);
    if (Pending.Move) {
      const tw::fs::MoveResult moved = Batch_.MoveResultOf(Pending.Ticket);
      Report.Add(Pending.Known.source, target, moved);
      if (moved.outcome == tw::fs::MoveOutcome::Failed) return;
      SetItemTo(ExactVisibleItem(P, Pending.Known.source), target);
      // A move that could only copy (read-only card) leaves the source: a copy, not a move.
      Fire(moved.moved() ? P.OnFileMoved : P.OnFileCopied, Pending.Known.source, target);
      return;
    }
    const tw::fs::Result copied = Batch_.ResultOf(Pending.Ticket);
    Report.Add(Pending.Known.source, target, copied);
    if (!copied) return;
    SetItemTo(ExactVisibleItem(P, Pending.Known.source), target);
    Fire(P.OnFileCopied, Pending.Known.source, target);
  }

  // A name can be taken between the copy and its placing, also by an earlier copy of this
  // very batch that got the same free name: the next free name is tried then.
  void Place(TPending& Pending) {
    QString candidate = Batch_.TargetOf(Pending.Ticket);
    for (int attempt = 0; attempt <= kNameRaceRetries; ++attempt) {
      if (Batch_.Place(Pending.Ticket, candidate).error != EEXIST) return;
      candidate = UniqueFileName(Pending.RequestedTarget);
      if (candidate.isEmpty() || candidate == Pending.Known.source) break;
    }
    Batch_.Drop(Pending.Ticket);
    Pending.Known = {Pending.Known.source, Pending.RequestedTarget, tw::FileOutcome::Failed,
                     QStringLiteral("No free name for \"%1\"").arg(Pending.RequestedTarget)};
    Pending.Ticket = -1;
  }

  tw::fs::CopyBatch Batch_;
  std::vector<TPending> Pending_;
  TCopyReportPacing Pacing_;
};

void MoveFileEntry(TLumigridShellProcessor& P, const TransferArgs& A, const QString& Entry,
                   int Index, TPendingCopies& Copies, tw::FileJobReport& Report) {
  QString error;
  QString target = TargetFor(P, A, Entry, Index, false, error);
  if (target.isEmpty()) {
    Copies.AddKnown(Index, {Entry, {}, tw::FileOutcome::Failed, error});
    return;
  }
  // What happens at once (a rename, a refusal) is reported after the copies waiting before it.
  // A move that has to copy joins them instead, so a run of moves to another device is synced
  // in batches as copies are, not file by file.
  const auto reportWaiting = [&] {
    if (!Copies.IsEmpty()) Copies.Flush(P, Report);
  };
  if (target == Entry) {
    // The file already has its name and place.
    reportWaiting();
    SetItemTo(ExactVisibleItem(P, Entry), target);
    Report.Add(Entry, target, tw::FileOutcome::Skipped, QStringLiteral("Already in place"));
    Fire(P.OnFileMoved, Entry, target);
    return;
  }
  if (target.compare(Entry, Qt::CaseInsensitive) == 0 && tw::fs::IsSameFile(Entry, target)) {
    // Only the letter case changes, on a mount that ignores case: both spellings are this
    // very file, so the free-name search below would wrongly see the name as taken.
    reportWaiting();
    const tw::fs::Result renamed = tw::fs::RenameNoReplace(Entry, target);
    Report.Add(Entry, target, renamed);
    if (renamed) {
      SetItemTo(ExactVisibleItem(P, Entry), target);
      Fire(P.OnFileMoved, Entry, target);
    }
    return;
  }
  // A waiting copy is not yet under its name, so the free name found here may be the one it
  // asked for; the copy then takes the next free one when it is placed (never replacing).
  tw::fs::MoveResult moved;
  bool needsCopy = false;
  QString candidate;
  for (int attempt = 0; attempt <= kNameRaceRetries; ++attempt) {
    candidate = UniqueFileName(target);
    if (candidate.isEmpty()) {
      reportWaiting();
      Report.AddFailed(Entry, target, QStringLiteral("No free name for \"%1\"").arg(target));
      return;
    }
    moved = tw::fs::RenameToMove(Entry, candidate, needsCopy);
    if (moved.outcome != tw::fs::MoveOutcome::Failed || moved.error != EEXIST) break;
  }
  if (needsCopy) {
    // Another device or a read-only card: a copy in the batch, the source removed only once
    // the copy is final.
    Copies.AddCopy(Index, Entry, target, true);
    return;
  }
  reportWaiting();
  Report.Add(Entry, candidate, moved);
  if (moved.outcome == tw::fs::MoveOutcome::Failed) return;
  SetItemTo(ExactVisibleItem(P, Entry), candidate);
  Fire(P.OnFileMoved, Entry, candidate);
}

void CopyFileEntry(TLumigridShellProcessor& P, const TransferArgs& A, const QString& Entry,
                   int Index, TPendingCopies& Copies) {
  QString error;
  const QString target = TargetFor(P, A, Entry, Index, false, error);
  if (target.isEmpty()) {
    Copies.AddKnown(Index, {Entry, {}, tw::FileOutcome::Failed, error});
    return;
  }
  Copies.AddCopy(Index, Entry, target);
}

tw::FileJobReport Transfer(TLumigridShellProcessor& P, bool Move, bool UseCurrent,
                           bool AddFileTypeFolder, const TLG_Shell_FileRenameFormat& FileFormat,
                           const TLG_Shell_FolderRenameFormat& FolderFormat,
                           const QString& Folder, std::uint8_t ListType, std::uint8_t Pick) {
  tw::FileJobReport report;
  TShellJobFrame frame(P, true);
  if (frame.Refused(report)) return report;
  QString refusal;
  if (!tw::CheckDestination(Folder, &refusal)) {
    report.AddFailed(Folder, {}, refusal);
    return report;
  }
  const TransferArgs args{UseCurrent, AddFileTypeFolder, &FileFormat,
                          FolderFormat.CapitalizeTypeFolder, Folder};
  QStringList entries;
  P.CollectFiles(entries, ListType, Pick);
  // Each entry's progress is reported once it is final: at once for a rename or a camera
  // picture, when its batch is synced for a copy.
  frame.ReportWhenFinished();
  TPendingCopies copies;
  copies.OnReported = [&frame](int JobIndex) { frame.Finished(JobIndex + 1); };
  // The entries an abort leaves out are recorded by the frame; they follow every entry that
  // was handled, so they join the report after the last waiting copies.
  tw::FileJobReport notReached;
  frame.Run(entries, notReached, [&](int i, const QString& entry) {
    if (IsDeviceEntry(entry)) {
      if (!copies.IsEmpty()) copies.Flush(P, report);
      TransferDeviceEntry(P, args, entry, i, Move, report);
    } else {
      if (Move)
        MoveFileEntry(P, args, entry, i, copies, report);
      else
        CopyFileEntry(P, args, entry, i, copies);
      // The last entry's copies are final before its progress report; the others' whenever
      // the batch is full or the oldest has waited long enough.
      const bool last = i == entries.size() - 1;
      if (!copies.IsEmpty() && (copies.Full() || copies.Due(P.CopiesReportedAfterMs) || last))
        copies.Flush(P, report);
    }
    // Nothing waits: this entry and all before it are final.
    if (copies.IsEmpty()) frame.Finished(i + 1);
    return true;
  });
  if (!copies.IsEmpty()) copies.Flush(P, report);  // stopped early: what was copied counts
  report.Append(notReached);
  return report;
}

// The file entries of a list that name existing files; the others are recorded as skipped.
QStringList ExistingFiles(const QStringList& Entries, tw::FileJobReport& Report) {
  for (const QString& entry : Entries) {
    if (IsDeviceEntry(entry))
      Report.Add(entry, {}, tw::FileOutcome::Skipped, QStringLiteral("A camera picture"));
    else if (!QFileInfo(entry).isFile())
      Report.Add(entry, {}, tw::FileOutcome::Skipped,
                 QStringLiteral("\"%1\" no longer exists").arg(entry));
  }
  return BuildShellFileList(Entries);
}

}  // namespace

tw::FileJobReport TLumigridShellProcessor::MoveFiles(
    bool UseCurrent, bool AddFileTypeFolder, const TLG_Shell_FileRenameFormat& FileFormat,
    const TLG_Shell_FolderRenameFormat& FolderFormat, const QString& Folder,
    std::uint8_t ListType, std::uint8_t Pick) {
  return Transfer(*this, true, UseCurrent, AddFileTypeFolder, FileFormat, FolderFormat, Folder,
                  ListType, Pick);
}

tw::FileJobReport TLumigridShellProcessor::CopyFiles(
    bool UseCurrent, bool AddFileTypeFolder, const TLG_Shell_FileRenameFormat& FileFormat,
    const TLG_Shell_FolderRenameFormat& FolderFormat, const QString& Folder,
    std::uint8_t ListType, std::uint8_t Pick) {
  return Transfer(*this, false, UseCurrent, AddFileTypeFolder, FileFormat, FolderFormat, Folder,
                  ListType, Pick);
}

tw::FileJobReport TLumigridShellProcessor::RecycleFiles(std::uint8_t ListType, std::uint8_t Pick) {
  tw::FileJobReport report;
  TShellJobFrame frame(*this, true, QStringLiteral("Send Files To Recycle Bin"));
  if (frame.Refused(report)) return report;
  QStringList entries;
  CollectFiles(entries, ListType, Pick);
  const QStringList files = ExistingFiles(entries, report);
  if (!files.isEmpty()) ShellRecycle(files, report, &frame);
  return report;
}

tw::FileJobReport TLumigridShellProcessor::ShellCopyFiles(const QString& Folder,
                                                          std::uint8_t ListType,
                                                          std::uint8_t Pick) {
  tw::FileJobReport report;
  TShellJobFrame frame(*this, false, QStringLiteral("Copy Files To ") + Folder);
  if (frame.Refused(report)) return report;
  QString refusal;
  if (!tw::CheckDestination(Folder, &refusal)) {
    report.AddFailed(Folder, {}, refusal);
    return report;
  }
  QStringList entries;
  CollectFiles(entries, ListType, Pick);
  const QStringList files = ExistingFiles(entries, report);
  if (!files.isEmpty()) ShellCopy(files, Folder, report, &frame);
  return report;
}

void TLumigridShellProcessor::Abort() { Aborted = true; }
