/*
 * Keeps the import's moves in order, each with the identity of the moved file, and undoes them
 * newest first. RecordMovedFile appends an entry, RecordRewrittenFile refreshes identities, and
 * UndoImport moves files back and keeps only the entries that did not return.
 */
#include "app/import/undo_record.h"

#include "platform/file_system.h"
#include "platform/rounding.h"

void TTW_UndoRecord::RecordMovedFile(const QString& Source, const QString& Target) {
  // The identity is read at Target now, after the move; UndoImport later hands it to
  // MoveFileIfUnchanged.
  entries_.push_back({Source, Target, tw::fs::IdentityOf(Target)});
}

void TTW_UndoRecord::RecordRewrittenFile(const QString& FileName) {
  for (Entry& e : entries_) {
    // Every entry with this target is refreshed, duplicates included; a name that is not a target
    // changes nothing.
    if (e.Target == FileName) e.Identity = tw::fs::IdentityOf(FileName);
  }
}

QStringList TTW_UndoRecord::Targets() const {
  QStringList targets;
  targets.reserve(qsizetype(entries_.size()));
  for (const Entry& e : entries_) targets << e.Target;
  return targets;
}

tw::FileJobReport TTW_UndoRecord::UndoImport(const std::function<void(int)>& Progress,
                                             const std::function<bool()>& Aborted) {
  tw::FileJobReport report;
  const int count = int(entries_.size());
  std::vector<bool> back(entries_.size(), false);
  int lastPercent = -1;
  for (int done = 0; done < count; ++done) {
    if (Aborted && Aborted()) break;
    // k counts down from the last entry: with 3 entries, done 0, 1, 2 give k 2, 1, 0.
    const size_t k = size_t(count - 1 - done);
    const Entry& e = entries_[k];
    if (e.Source == e.Target) {  // the import left it where it was
      report.Add(e.Target, e.Source, tw::FileOutcome::Skipped);
      back[k] = true;
    } else {
      const tw::fs::MoveResult moved =
          tw::fs::MoveFileIfUnchanged(e.Target, e.Source, e.Identity);
      report.Add(e.Target, e.Source, moved);
      // A copy that could not remove its source is back at its old place all the same.
      back[k] = moved.outcome != tw::fs::MoveOutcome::Failed;
    }
    // For example, 3 files report 33, 67 and 100; an abort after the first leaves 33, so the
    // closing 100 is sent.
    lastPercent = tw::Round(double(done + 1) / count * 100.0);
    if (Progress) Progress(lastPercent);
  }
  if (Progress && lastPercent != 100) Progress(100);  // closes the progress window
  std::vector<Entry> kept;
  // Unreached entries still have back false, so after an abort they stay, in their order.
  for (size_t k = 0; k < entries_.size(); ++k) {
    if (!back[k]) kept.push_back(entries_[k]);
  }
  entries_ = std::move(kept);
  return report;
}

QString TTW_UndoRecord::FailureMessage(int Count) {
  return Count == 1 ? QStringLiteral("1 file could not be moved back.")
                    : QStringLiteral("%1 files could not be moved back.").arg(Count);
}
