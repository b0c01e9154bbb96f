#pragma once
// The browser's two shell file operations on the file-system layer, with a per-file report.
//
// ShellRecycle and ShellCopy themselves are declared with the other path helpers in
// lumigrid_shell.h and return the number of files that failed (0 = all done). The overloads
// here also fill a report of what happened to each file, for the one summary message a
// command shows when anything failed. Given the frame of a shell processor's job, they run
// in it like every other file job: the processor's OnProgress after each file (which keeps
// the window painted), its Abort stopping the job before the next file (the files not reached
// are reported as skipped).
#include <QString>
#include <QStringList>

#include "platform/file_job_report.h"

class TShellJobFrame;

// Every file goes to the desktop trash; a file the trash refuses stays where it is and is
// reported as failed (never deleted instead).
int ShellRecycle(const QStringList& files, tw::FileJobReport& report,
                 TShellJobFrame* frame = nullptr);

// Every file is copied into ToFolder under its own name. A name already taken there (also by
// the file itself, copied into its own folder) is never overwritten: the copy gets the next
// free name_1.ext, name_2.ext, ... so both files are kept. Copies keep the source's
// modification time and appear only when complete. They are made in batches synced together
// (tw::fs::CopyBatch) on the batch's own threads, not one synced file after another.
int ShellCopy(const QStringList& files, const QString& toFolder, tw::FileJobReport& report,
              TShellJobFrame* frame = nullptr);
