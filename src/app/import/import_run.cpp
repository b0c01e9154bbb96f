#include "app/import/import_run.h"

#include "app/import/import_texts.h"

#include <QDir>

#include <algorithm>
#include <exception>
#include <utility>

#include "app/helpers/user_prompter.h"
#include "app/import/undo_record.h"
#include "app/settings/observer.h"
#include "thumbs/core/lumigrid_shell_processor.h"

namespace {

constexpr std::uint8_t kRotationMarkedList = 3;

// Puts a member back when the run ends, also when an exception leaves it: the run borrows the
// processor's events and formats for its own bookkeeping.
template <typename T>
class TRestoreOnExit {
 public:
  explicit TRestoreOnExit(T& Field) : field_(Field), saved_(Field) {}
  ~TRestoreOnExit() { field_ = std::move(saved_); }
  TRestoreOnExit(const TRestoreOnExit&) = delete;
  TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

 private:
  T& field_;
  T saved_;
};

}  // namespace

int TTW_ImportRunResult::Imported() const {
  int n = 0;
  for (const tw::FileJobEntry& e : Transfers.Entries()) {
    if (e.outcome == tw::FileOutcome::Done || e.outcome == tw::FileOutcome::CopiedOnly) ++n;
    // Skipped with a target: already in its place under its name. Without one: not reached.
    else if (e.outcome == tw::FileOutcome::Skipped && !e.target.isEmpty()) ++n;
  }
  return n;
}

int TTW_ImportRunResult::Failed() const { return Transfers.Count(tw::FileOutcome::Failed); }

tw::FileJobReport TTW_ImportRun::ImportIntoFolder(const QString& Folder, std::uint8_t ListType,
                                                  std::uint8_t Pick) {
  // A folder that cannot be made is not an error of its own: each picture's transfer then
  // fails and is reported with its reason.
  if (!Folder.isEmpty() && QDir::isAbsolutePath(Folder)) QDir().mkpath(Folder);
  const TLG_Shell_FolderRenameFormat folderFormat = observer_.GetFolderFormat();
  const TLG_Shell_FileRenameFormat fileFormat = observer_.GetFileFormat();
  if (observer_.ImportMode == 1)
    return shell_.CopyFiles(true, folderFormat.AddFileTypeFolder, fileFormat, folderFormat, Folder,
                            ListType, Pick);
  return shell_.MoveFiles(true, folderFormat.AddFileTypeFolder, fileFormat, folderFormat, Folder,
                          ListType, Pick);
}

TTW_ImportRunResult TTW_ImportRun::Execute(const TTW_ImportPlan& Plan) {
  TTW_ImportRunResult result;
  result.RefusedFolders = Plan.RefusedFolders;
  if (!Plan.Problem.isEmpty()) {
    result.Refused = true;
    result.Message = Plan.Problem;
    prompter_.Message(TW_UserPrompter::Kind::Warning, result.Message);
    return result;
  }

  undo_.Clear();
  shellAborted_ = false;
  {
    // The processor names the pictures with the formats that were confirmed, whatever it was
    // last told, and every completed move goes into the undo record.
    TRestoreOnExit<TLG_Shell_FileRenameFormat> keepFile(shell_.FileRenameFormat);
    TRestoreOnExit<TLG_Shell_FolderRenameFormat> keepFolder(shell_.FolderRenameFormat);
    TRestoreOnExit<int> keepYear(shell_.MinimumYear);
    TRestoreOnExit<decltype(shell_.OnFileMoved)> keepMoved(shell_.OnFileMoved);
    TRestoreOnExit<decltype(shell_.OnProgress)> keepProgress(shell_.OnProgress);
    TRestoreOnExit<decltype(shell_.OnFileRewritten)> keepRewritten(shell_.OnFileRewritten);
    shell_.SetFileRenameFormat(observer_.GetFileFormat());
    shell_.SetFolderRenameFormat(observer_.GetFolderFormat());
    shell_.MinimumYear = observer_.GetMinimumYear();
    shell_.OnFileMoved = [this](const QString& From, const QString& To) {
      undo_.RecordMovedFile(From, To);
    };
    // A picture turned after its move is still the one moved: the undo takes the turned file.
    shell_.OnFileRewritten = [this](const QString& File) { undo_.RecordRewrittenFile(File); };
    // Inside a transfer the processor's abort flag is clear unless Esc reached it; its own
    // frame sets the flag again when the transfer ends, so it is read during the reports.
    auto display = shell_.OnProgress;
    shell_.OnProgress = [this, display](TLumigridShellProcessor* Sender, int Percent) {
      if (display) display(Sender, Percent);
      if (shell_.Aborted) shellAborted_ = true;
    };

    // The rotations and the undo bookkeeping follow whatever happens to the transfers.
    struct TAfterTransfers {
      TTW_ImportRun& run;
      TTW_ImportRunResult& result;
      std::uint8_t pick;
      ~TAfterTransfers() {
        if (run.observer_.ImportMode == 1 || run.observer_.BrowseMode == 1) run.undo_.Clear();
        try {
          result.Rotations = run.shell_.ApplyRotations(kRotationMarkedList, pick);
        } catch (const std::exception& e) {
          result.Rotations.AddFailed({}, {}, QString::fromLocal8Bit(e.what()));
        }
      }
    } after{*this, result, Plan.Pick};

    // Esc ends the run before the next folder; the last report closes the display.
    const auto stopped = [&] {
      if (!shellAborted_ && !(Aborted && Aborted())) return false;
      result.Aborted = true;
      if (ReportProgress) ReportProgress(100);
      return true;
    };
    for (const TTW_ImportFolderStep& step : Plan.Steps) {
      if (stopped()) break;
      if (step.SetGroupDate) shell_.GroupDate = step.GroupDate;
      // The folder's progress display shows (and is painted) before its first file starts:
      // the first file's own report may come only once its copy is final. Esc pressed while
      // it appears leaves the folder untouched.
      if (ReportProgress) ReportProgress(0);
      if (stopped()) break;
      result.Transfers.Append(ImportIntoFolder(step.Folder, Plan.ListType, Plan.Pick));
      ++result.FoldersReached;
      if (step.ProgressAfter >= 0 && ReportProgress) ReportProgress(step.ProgressAfter);
    }
    if (shellAborted_) result.Aborted = true;
  }

  result.Message = OutcomeMessage(result);
  if (!result.Message.isEmpty())
    prompter_.Message(TW_UserPrompter::Kind::Warning, result.Message);
  return result;
}

QString TTW_ImportRun::OutcomeMessage(const TTW_ImportRunResult& Result) {
  if (Result.Refused) return Result.Message;
  QStringList lines;
  const int failed = Result.Transfers.Count(tw::FileOutcome::Failed);
  const int copiedOnly = Result.Transfers.Count(tw::FileOutcome::CopiedOnly);
  const int chosen = int(Result.Transfers.Entries().size());
  if (failed > 0)
    lines << QStringLiteral("%1 of %2 files could not be imported.").arg(failed).arg(chosen);
  if (copiedOnly == 1)
    lines << QStringLiteral("1 file was copied but could not be removed from where it was.");
  else if (copiedOnly > 1)
    lines << QStringLiteral("%1 files were copied but could not be removed from where they were.")
                 .arg(copiedOnly);
  if (Result.RefusedFolders > 0)
    lines << QStringLiteral("%1 folders were left out: their names would lie outside the "
                            "destination.")
                 .arg(Result.RefusedFolders);
  const int notTurned = Result.Rotations.Count(tw::FileOutcome::Failed);
  if (notTurned > 0) lines << QStringLiteral("%1 pictures could not be turned.").arg(notTurned);
  if (lines.isEmpty()) return {};

  // The reasons, the first few of each job.
  AppendFailureReasons(lines, Result.Transfers.ProblemMessages() + Result.Rotations.ProblemMessages());
  return lines.join(u'\n');
}
