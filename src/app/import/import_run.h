#pragma once
// The execution of a confirmed import: folder by folder through the grid's shell processor,
// which moves or copies the chosen pictures (never replacing a file, a move across devices
// removing its source only once the copy is final), then the pending rotations, then the undo
// record armed for a move or emptied for a copy.
//
// Every picture ends either where it was or complete at its target: a transfer stops only
// between two files (Esc), and the folders not reached are left alone. What failed is counted
// and told in one message; a run that lost any file on its way never reads as a success.
//
// Widget-free and main thread only: the window stops the loader, confirms, then calls Execute,
// and afterwards shows the destination and reloads the source.
#include <QString>

#include <functional>

#include "app/import/import_plan.h"
#include "platform/file_job_report.h"

class TTW_Observer;
class TTW_UndoRecord;
class TLumigridShellProcessor;
class TW_UserPrompter;

struct TTW_ImportRunResult {
  tw::FileJobReport Transfers;  // every chosen picture of every folder reached, in order
  tw::FileJobReport Rotations;  // the pending turns applied afterwards
  bool Refused = false;         // the plan had a problem: nothing was touched
  bool Aborted = false;         // Esc stopped the run before its last folder or file
  int FoldersReached = 0;       // folders whose transfer ran (to its end or to the abort)
  int RefusedFolders = 0;       // groups left out because their folder would escape
  QString Message;              // the one message shown; empty when everything went well

  int Imported() const;  // pictures now at their target (moved or copied)
  int Failed() const;    // pictures that did not reach their target
};

class TTW_ImportRun {
 public:
  // Observer: the settings (mode, formats, destination); Shell: the grid's shell processor;
  // Undo: the record of the moves; Prompter: where the one summary message goes.
  TTW_ImportRun(const TTW_Observer& Observer, TLumigridShellProcessor& Shell,
                TTW_UndoRecord& Undo, TW_UserPrompter& Prompter)
      : observer_(Observer), shell_(Shell), undo_(Undo), prompter_(Prompter) {}

  // Called with 0 before each folder's first file (the display shows at once), after each
  // folder with its plan progress (at least 100, closing the display), and with 100 when an
  // abort ends the run.
  std::function<void(int Percent)> ReportProgress;
  // The window's abort flag (Esc), asked before every folder. An abort of the shell processor
  // itself (Esc reaching the progress display during a transfer) ends the run as well.
  std::function<bool()> Aborted;

  // Runs Plan (BuildImportPlan over the folders manager's tree, built after the confirmation):
  // empties the undo record; moves or copies each step's pictures into its folder (created
  // with its parents; a folder that cannot be made fails its files, and the run goes on);
  // records every completed move in the undo record; applies the pending rotations, also after
  // an abort; empties the undo record again after a copy or a camera import (nothing to put
  // back). A plan with a problem touches nothing and shows its problem. Shows at most one
  // message, only when something went wrong.
  TTW_ImportRunResult Execute(const TTW_ImportPlan& Plan);

  // One folder of the run: the shell processor's move (ImportMode 0) or copy of the pictures
  // ListType and Pick choose into Folder, under the current naming formats.
  tw::FileJobReport ImportIntoFolder(const QString& Folder, std::uint8_t ListType,
                                     std::uint8_t Pick);

  // The text of the one message after a run; empty when nothing went wrong.
  static QString OutcomeMessage(const TTW_ImportRunResult& Result);

 private:
  const TTW_Observer& observer_;
  TLumigridShellProcessor& shell_;
  TTW_UndoRecord& undo_;
  TW_UserPrompter& prompter_;
  bool shellAborted_ = false;
};
