#include "thumbs/core/lumigrid_shell_ops.h"

#include <QElapsedTimer>

#include <cerrno>
#include <functional>
#include <utility>
#include <vector>

#include "platform/copy_batch.h"
#include "thumbs/core/copy_report_pacing.h"
#include "platform/file_system.h"
#include "platform/path_parts.h"
#include "thumbs/core/lumigrid_shell.h"
#include "thumbs/core/shell_job_frame.h"

namespace {

using TEntryStep = std::function<bool(int Index, const QString& Entry)>;

// name.ext, name_1.ext, name_2.ext, ...: the numbering UniqueFileName uses.
QString NumberedName(const QString& path, int n) {
  if (n == 0) return path;
  const qsizetype dot = tw::ExtensionDot(path);
  const QString number = QStringLiteral("_%1").arg(n);
  return dot >= 0 ? path.left(dot) + number + path.mid(dot) : path + number;
}

// Each file in turn: in the job's frame (progress, abort) when there is one. The files an
// abort leaves out go into NotReached.
void RunEntries(const QStringList& Files, TShellJobFrame* Frame, tw::FileJobReport& NotReached,
                const TEntryStep& Step) {
  if (Frame) {
    Frame->Run(Files, NotReached, Step);
    return;
  }
  for (int i = 0; i < int(Files.size()); ++i) Step(i, Files[i]);
}

// The copies of one shell copy, synced together per batch. Each file gets the first free
// numbered name; the copy itself refuses a taken name (cheaply when it is added, and again
// atomically when it is put in place), so no separate free-name check can race with another
// writer, and a folder holding the name counts as taken too. The report keeps the files'
// order: a file that failed before copying waits in line with the copies.
class TShellCopies {
 public:
  TShellCopies(const QString& Folder, tw::FileJobReport& Report)
      : folder_(AddTrailingBackslash(Folder)), report_(Report) {}

  // Called after each file the batch reports, with the file's position in the job.
  std::function<void(int JobIndex)> OnReported;

  bool IsEmpty() const { return pending_.empty(); }
  bool Full() const { return batch_.Full(); }
  // What is done should be made final and reported now (TCopyReportPacing).
  bool Due(qint64 Ms) const { return !pending_.empty() && pacing_.Due(Ms, batch_.UnsyncedBytes()); }
  int Failed() const { return failed_; }

  void Add(int JobIndex, const QString& File) {
    if (pending_.empty()) pacing_.Started();
    TPending pending{File, folder_ + tw::FileNamePart(File), 0, -1, {}, JobIndex};
    for (; pending.Number <= kUniqueFileNameMaxTries; ++pending.Number) {
      pending.Ticket = batch_.Add(File, NumberedName(pending.Wanted, pending.Number), pending.Known);
      if (pending.Ticket >= 0 || pending.Known.error != EEXIST) break;
    }
    if (pending.Ticket < 0 && pending.Known.error == EEXIST) pending.Known = NoFreeName(File);
    pending_.push_back(pending);
  }

  // Syncs and places the waiting copies, then reports every waiting file in order.
  void Flush() {
    if (pending_.empty()) return;
    QElapsedTimer syncing;
    syncing.start();
    batch_.Sync();
    for (TPending& pending : pending_)
      if (pending.Ticket >= 0) Place(pending);
    batch_.SyncFolders();
    pacing_.Synced(syncing.elapsed());
    // Taken out first: a report below may run the event loop (the progress display).
    const std::vector<TPending> done = std::exchange(pending_, {});
    for (const TPending& pending : done) {
      const bool copied = pending.Ticket >= 0;
      const tw::fs::Result result = copied ? batch_.ResultOf(pending.Ticket) : pending.Known;
      report_.Add(pending.File, copied ? batch_.TargetOf(pending.Ticket) : pending.Wanted, result);
      failed_ += result.ok() ? 0 : 1;
      if (OnReported) OnReported(pending.JobIndex);
    }
    batch_.Clear();
  }

 private:
  struct TPending {
    QString File;
    QString Wanted;  // the target under the file's own name
    int Number = 0;  // of the numbered name tried last
    int Ticket = -1;
    tw::fs::Result Known;  // the failure when there is no ticket
    int JobIndex = -1;     // the file's position in the job
  };

  static tw::fs::Result NoFreeName(const QString& File) {
    return tw::fs::Result::Failure(
        EEXIST, QStringLiteral("Cannot copy \"%1\": no free name").arg(File));
  }

  // A name can be taken between adding and placing, also by an earlier copy of this very
  // batch (two files of the same name): the next numbered name is tried then.
  void Place(TPending& Pending) {
    for (; Pending.Number <= kUniqueFileNameMaxTries; ++Pending.Number) {
      if (batch_.Place(Pending.Ticket, NumberedName(Pending.Wanted, Pending.Number)).error != EEXIST)
        return;
    }
    batch_.Drop(Pending.Ticket);
    Pending.Ticket = -1;
    Pending.Known = NoFreeName(Pending.File);
  }

  QString folder_;
  tw::FileJobReport& report_;
  tw::fs::CopyBatch batch_;
  std::vector<TPending> pending_;
  int failed_ = 0;
  TCopyReportPacing pacing_;
};

}  // namespace

int ShellRecycle(const QStringList& files, tw::FileJobReport& report, TShellJobFrame* frame) {
  int failed = 0;
  tw::FileJobReport notReached;
  RunEntries(files, frame, notReached, [&](int, const QString& file) {
    QString inTrash;
    const tw::fs::Result result = tw::fs::MoveToTrash(file, &inTrash);
    report.Add(file, inTrash, result);
    failed += result.ok() ? 0 : 1;
    return true;
  });
  report.Append(notReached);
  return failed;
}

int ShellCopy(const QStringList& files, const QString& toFolder, tw::FileJobReport& report,
              TShellJobFrame* frame) {
  TShellCopies copies(toFolder, report);
  // Each file's progress is reported once its copy is final; without a job, only the report
  // counts, and the copies are synced together at the end.
  const qint64 reportAfter = frame ? frame->Processor().CopiesReportedAfterMs : -1;
  if (frame) {
    frame->ReportWhenFinished();
    copies.OnReported = [frame](int JobIndex) { frame->Finished(JobIndex + 1); };
  }
  tw::FileJobReport notReached;
  const int last = int(files.size()) - 1;
  RunEntries(files, frame, notReached, [&](int i, const QString& file) {
    copies.Add(i, file);
    // The last file's copies are final before its progress report; the others' whenever
    // the batch is full or the oldest has waited long enough.
    if (copies.Full() || (reportAfter >= 0 && copies.Due(reportAfter)) || i == last) copies.Flush();
    return true;
  });
  copies.Flush();  // stopped early: what was copied counts
  report.Append(notReached);
  return copies.Failed();
}

int ShellRecycle(const QStringList& files) {
  tw::FileJobReport report;
  return ShellRecycle(files, report);
}

int ShellCopy(const QStringList& files, const QString& toFolder) {
  tw::FileJobReport report;
  return ShellCopy(files, toFolder, report);
}
