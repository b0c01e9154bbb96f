#pragma once
// The moves of the last import, kept until the program ends so the user can put the pictures
// back where they came from. Copies are never recorded: their sources never left.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "platform/file_job_report.h"
#include "platform/file_system.h"

class TTW_UndoRecord {
 public:
  struct Entry {
    QString Source;  // where the file was before the import
    QString Target;  // where the import moved it
    // The moved file at Target, as it was when the move completed (or when the program
    // itself last rewrote it): the undo moves back this file and nothing else.
    tw::fs::FileIdentity Identity;
  };

  // The shell processor's report of one file moved by a rename or a verified copy, made right
  // after the move: the file now at Target is what an undo may move back.
  void RecordMovedFile(const QString& Source, const QString& Target);
  // The program rewrote FileName in place (turned it, saved its texts): when it is a recorded
  // target, the new file
  // there is the one to move back.
  void RecordRewrittenFile(const QString& FileName);
  void Clear() { entries_.clear(); }
  bool IsEmpty() const { return entries_.empty(); }
  const std::vector<Entry>& Entries() const { return entries_; }
  // The new paths, in the order of the moves (what the undo dialog lists).
  QStringList Targets() const;

  // Moves every recorded file back, the newest move first (an import that renamed files within
  // its own folder, a->b then b->c, only comes apart in that order). Never replaces a file and
  // never creates a folder: a file whose old path is taken again, whose old folder is gone, or
  // that is no longer at its new path stays where it is. Only the recorded file moves: anything
  // else now under its new name (another file put there, a symbolic link, which is never
  // followed) stays where it is and counts as failed. Aborted is asked before each file;
  // Progress gets the rounded percentage after each file and 100 at the end. What was moved
  // back leaves the record; what failed or was not reached stays in it, in its order, so the
  // user can try again. The report lists every file handled.
  tw::FileJobReport UndoImport(const std::function<void(int Percent)>& Progress,
                               const std::function<bool()>& Aborted);

  // The one message shown after an undo that left files behind.
  static QString FailureMessage(int Count);

 private:
  std::vector<Entry> entries_;
};
