#pragma once
// What a file job (import, undo, recycle, copy, rotation) did to each file.
//
// File jobs go on past a failed file, so the caller needs the whole tally afterwards: the
// commands show one summary message when anything went wrong, and undo keeps the failed
// entries. Every file the job touched gets one entry, in the order the job handled them.
#include <QList>
#include <QString>
#include <QStringList>

namespace tw {

namespace fs {
struct Result;
struct MoveResult;
}  // namespace fs

enum class FileOutcome {
  Done,        // the operation did what was asked
  CopiedOnly,  // a move could only copy: the file exists at both places
  Skipped,     // deliberately left alone (e.g. nothing to do); not a failure
  Failed,      // nothing changed for this file
};

struct FileJobEntry {
  QString source;
  QString target;  // empty where the operation has none (recycling)
  FileOutcome outcome = FileOutcome::Done;
  QString message;  // why it was not Done; empty for Done
};

class FileJobReport {
 public:
  void Add(const QString& source, const QString& target, FileOutcome outcome,
           const QString& message = {});
  void AddDone(const QString& source, const QString& target = {});
  void AddFailed(const QString& source, const QString& target, const QString& message);
  // Records a file-system result: Done on success, Failed with its message otherwise.
  void Add(const QString& source, const QString& target, const fs::Result& result);
  // Records a move: Done, CopiedOnly or Failed as the move turned out.
  void Add(const QString& source, const QString& target, const fs::MoveResult& result);
  void Append(const FileJobReport& other);
  void Clear() { entries_.clear(); }

  const QList<FileJobEntry>& Entries() const { return entries_; }
  int Count(FileOutcome outcome) const;
  int DoneCount() const { return Count(FileOutcome::Done); }
  // Files that did not end as asked: Failed and CopiedOnly.
  int ProblemCount() const;
  bool HasProblems() const { return ProblemCount() > 0; }
  // The messages of the problem entries, in job order.
  QStringList ProblemMessages() const;
  // One text for the single message box a command shows when anything went wrong: a count
  // line and the first `maxLines` problem messages. Empty when there were no problems.
  QString Summary(int maxLines = 10) const;

 private:
  QList<FileJobEntry> entries_;
};

}  // namespace tw
