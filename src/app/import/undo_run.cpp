/*
 * Runs an undo over the record, works out whether Esc cut it short, and turns its report into one
 * warning with reasons.
 */
#include "app/import/undo_run.h"

#include "app/import/import_texts.h"

#include <QStringList>

#include <algorithm>

#include "app/helpers/user_prompter.h"
#include "app/import/undo_record.h"

QString UndoOutcomeMessage(const tw::FileJobReport& Report) {
  QStringList lines;
  const int failed = Report.Count(tw::FileOutcome::Failed);
  const int copiedOnly = Report.Count(tw::FileOutcome::CopiedOnly);
  // Both counts can be present; each gets its own line before the reasons.
  if (failed > 0) lines << TTW_UndoRecord::FailureMessage(failed);
  if (copiedOnly > 0)
    lines << QStringLiteral("%1 files are back, but their copies in the destination could not "
                            "be removed.")
                 .arg(copiedOnly);
  // Reasons are only appended when a failure line or a copied-only line exists.
  if (lines.isEmpty()) return {};
  AppendFailureReasons(lines, Report.ProblemMessages());
  return lines.join(u'\n');
}

TTW_UndoRunResult RunUndoImport(TTW_UndoRecord& Record, TW_UserPrompter& Prompter,
                                const std::function<void(int)>& Progress,
                                const std::function<bool()>& Aborted) {
  TTW_UndoRunResult result;
  const qsizetype recorded = qsizetype(Record.Entries().size());
  result.Report = Record.UndoImport(Progress, Aborted);
  // Each reached entry adds one report entry, so fewer entries than were recorded means the loop
  // broke at Aborted.
  result.Aborted = result.Report.Entries().size() < recorded;
  result.Message = UndoOutcomeMessage(result.Report);
  if (!result.Message.isEmpty()) Prompter.Message(TW_UserPrompter::Kind::Warning, result.Message);
  return result;
}
