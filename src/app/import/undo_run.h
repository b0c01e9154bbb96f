#pragma once
// The undo of the last import as the user runs it: every recorded move put back (newest
// first, never over an existing file), progress after each file, Esc between files, and one
// message when files could not go back. Those stay recorded, so the undo can be tried again.
#include <QString>

#include <functional>

#include "platform/file_job_report.h"

class TTW_UndoRecord;
class TW_UserPrompter;

struct TTW_UndoRunResult {
  tw::FileJobReport Report;  // the files handled, newest move first
  bool Aborted = false;      // Esc stopped it before its last file
  QString Message;           // the one message shown; empty when nothing went wrong
};

TTW_UndoRunResult RunUndoImport(TTW_UndoRecord& Record, TW_UserPrompter& Prompter,
                                const std::function<void(int Percent)>& Progress,
                                const std::function<bool()>& Aborted);

// The message for a finished undo; empty when every file handled went back.
QString UndoOutcomeMessage(const tw::FileJobReport& Report);
