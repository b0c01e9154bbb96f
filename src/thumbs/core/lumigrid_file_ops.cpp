// Moving, copying, recycling and shell copying of the grid's pictures.
//
// Every file goes through the file-system layer (tw::fs): a rename never replaces, a move
// to another device is a verified copy followed by the removal of the source, a copy
// appears under its name only when complete, and the trash never turns into a deletion. A
// picture on a camera is deleted there only after its local file is complete. What happened
// to each file goes into the returned report; the events tell the application (undo record)
// about each file that got its new name or copy.
#include <QDir>

#include <cerrno>

#include "platform/camera/camera_device.h"
#include "platform/file_system.h"
#include "platform/safe_name.h"
#include "thumbs/core/lumigrid_shell.h"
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

QString FileNamePart(const QString& Path) { return Path.mid(Path.lastIndexOf(u'/') + 1); }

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
  Target = folder + u'/' + FileNamePart(Target);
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

void MoveFileEntry(TLumigridShellProcessor& P, const TransferArgs& A, const QString& Entry,
                   int Index, tw::FileJobReport& Report) {
  QString error;
  QString target = TargetFor(P, A, Entry, Index, false, error);
  if (target.isEmpty()) {
    Report.AddFailed(Entry, {}, error);
    return;
  }
  TThumbEx* item = ExactVisibleItem(P, Entry);
  if (target == Entry) {
    // The file already has its name and place.
    SetItemTo(item, target);
    Report.Add(Entry, target, tw::FileOutcome::Skipped, QStringLiteral("Already in place"));
    Fire(P.OnFileMoved, Entry, target);
    return;
  }
  if (target.compare(Entry, Qt::CaseInsensitive) == 0 && tw::fs::IsSameFile(Entry, target)) {
    // Only the letter case changes, on a mount that ignores case: both spellings are this
    // very file, so the free-name search below would wrongly see the name as taken.
    const tw::fs::Result renamed = tw::fs::RenameNoReplace(Entry, target);
    Report.Add(Entry, target, renamed);
    if (renamed) {
      SetItemTo(item, target);
      Fire(P.OnFileMoved, Entry, target);
    }
    return;
  }
  tw::fs::MoveResult moved;
  QString candidate;
  for (int attempt = 0; attempt <= kNameRaceRetries; ++attempt) {
    candidate = UniqueFileName(target);
    if (candidate.isEmpty()) {
      Report.AddFailed(Entry, target, QStringLiteral("No free name for \"%1\"").arg(target));
      return;
    }
    moved = tw::fs::MoveFile(Entry, candidate);
    if (moved.outcome != tw::fs::MoveOutcome::Failed || moved.error != EEXIST) break;
  }
  Report.Add(Entry, candidate, moved);
  if (moved.outcome == tw::fs::MoveOutcome::Failed) return;
  SetItemTo(item, candidate);
  // A move that could only copy (read-only card) leaves the source: a copy, not a move.
  Fire(moved.moved() ? P.OnFileMoved : P.OnFileCopied, Entry, candidate);
}

void CopyFileEntry(TLumigridShellProcessor& P, const TransferArgs& A, const QString& Entry,
                   int Index, tw::FileJobReport& Report) {
  QString error;
  const QString target = TargetFor(P, A, Entry, Index, false, error);
  if (target.isEmpty()) {
    Report.AddFailed(Entry, {}, error);
    return;
  }
  tw::fs::Result copied;
  QString candidate;
  for (int attempt = 0; attempt <= kNameRaceRetries; ++attempt) {
    candidate = UniqueFileName(target);
    if (candidate.isEmpty()) {
      Report.AddFailed(Entry, target, QStringLiteral("No free name for \"%1\"").arg(target));
      return;
    }
    if (candidate == Entry) {
      Report.Add(Entry, candidate, tw::FileOutcome::Skipped, QStringLiteral("Already in place"));
      return;
    }
    copied = tw::fs::CopyNoReplace(Entry, candidate);
    if (copied.error != EEXIST) break;
  }
  Report.Add(Entry, candidate, copied);
  if (!copied) return;
  SetItemTo(ExactVisibleItem(P, Entry), candidate);
  Fire(P.OnFileCopied, Entry, candidate);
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
  frame.Run(entries, report, [&](int i, const QString& entry) {
    if (IsDeviceEntry(entry))
      TransferDeviceEntry(P, args, entry, i, Move, report);
    else if (Move)
      MoveFileEntry(P, args, entry, i, report);
    else
      CopyFileEntry(P, args, entry, i, report);
    return true;
  });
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
  TShellJobFrame frame(*this, true);  // no progress and no abort: only the grid's lock
  if (frame.Refused(report)) return report;
  QStringList entries;
  CollectFiles(entries, ListType, Pick);
  const QStringList files = ExistingFiles(entries, report);
  if (!files.isEmpty()) ShellRecycle(files, report);
  return report;
}

tw::FileJobReport TLumigridShellProcessor::ShellCopyFiles(const QString& Folder,
                                                          std::uint8_t ListType,
                                                          std::uint8_t Pick) {
  tw::FileJobReport report;
  TShellJobFrame frame(*this, false);
  if (frame.Refused(report)) return report;
  QString refusal;
  if (!tw::CheckDestination(Folder, &refusal)) {
    report.AddFailed(Folder, {}, refusal);
    return report;
  }
  QStringList entries;
  CollectFiles(entries, ListType, Pick);
  const QStringList files = ExistingFiles(entries, report);
  if (!files.isEmpty()) ShellCopy(files, Folder, report);
  return report;
}

void TLumigridShellProcessor::Abort() { Aborted = true; }
