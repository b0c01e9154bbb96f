/*
 * Records one entry per file with its outcome and message, and derives counts, problem messages
 * and a summary text from them. The Result and MoveResult overloads map file-system outcomes onto
 * FileOutcome. Failed and CopiedOnly count as problems.
 */
#include "platform/file_job_report.h"

#include "platform/file_system.h"

namespace tw {

void FileJobReport::Add(const QString& source, const QString& target, FileOutcome outcome,
                        const QString& message) {
  entries_.append(FileJobEntry{source, target, outcome, message});
}

void FileJobReport::AddDone(const QString& source, const QString& target) {
  Add(source, target, FileOutcome::Done);
}

void FileJobReport::AddFailed(const QString& source, const QString& target,
                              const QString& message) {
  Add(source, target, FileOutcome::Failed, message);
}

void FileJobReport::Add(const QString& source, const QString& target, const fs::Result& result) {
  if (result.ok())
    AddDone(source, target);
  else
    AddFailed(source, target, result.message);
}

void FileJobReport::Add(const QString& source, const QString& target,
                        const fs::MoveResult& result) {
  // Moved becomes Done. CopiedOnly keeps the move's message, because the file now exists at both
  // places.
  switch (result.outcome) {
    case fs::MoveOutcome::Moved:
      AddDone(source, target);
      break;
    case fs::MoveOutcome::CopiedOnly:
      Add(source, target, FileOutcome::CopiedOnly, result.message);
      break;
    case fs::MoveOutcome::Failed:
      AddFailed(source, target, result.message);
      break;
  }
}

// Other's entries are added after this report's own, in their order.
void FileJobReport::Append(const FileJobReport& other) { entries_.append(other.entries_); }

int FileJobReport::Count(FileOutcome outcome) const {
  int count = 0;
  for (const FileJobEntry& entry : entries_) count += entry.outcome == outcome ? 1 : 0;
  return count;
}

int FileJobReport::ProblemCount() const {
  // Skipped and Done are not problems.
  return Count(FileOutcome::Failed) + Count(FileOutcome::CopiedOnly);
}

QStringList FileJobReport::ProblemMessages() const {
  QStringList messages;
  for (const FileJobEntry& entry : entries_) {
    if (entry.outcome == FileOutcome::Failed || entry.outcome == FileOutcome::CopiedOnly)
      messages.append(entry.message);
  }
  return messages;
}

// Example: 12 problems among 40 entries with maxLines 10 gives the count line "12 of 40", ten
// messages, then "... and 2 more."
QString FileJobReport::Summary(int maxLines) const {
  const QStringList messages = ProblemMessages();
  if (messages.isEmpty()) return {};
  QString text = QStringLiteral("%1 of %2 files could not be processed as asked.")
                     .arg(messages.size())
                     .arg(entries_.size());
  // A negative maxLines shows no messages, only the count line and the remainder line.
  const int shown = std::min<int>(std::max(maxLines, 0), int(messages.size()));
  for (int i = 0; i < shown; ++i) text += QLatin1Char('\n') + messages[i];
  if (shown < messages.size())
    text += QStringLiteral("\n... and %1 more.").arg(messages.size() - shown);
  return text;
}

}  // namespace tw
