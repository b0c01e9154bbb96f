#pragma once
// The browser's two shell file operations on the file-system layer, with a per-file report.
//
// ShellRecycle and ShellCopy themselves are declared with the other path helpers in
// lumigrid_shell.h and return the number of files that failed (0 = all done). The overloads
// here also fill a report of what happened to each file, for the one summary message a
// command shows when anything failed.
#include <QString>
#include <QStringList>

#include "platform/file_job_report.h"

// Every file goes to the desktop trash; a file the trash refuses stays where it is and is
// reported as failed (never deleted instead).
int ShellRecycle(const QStringList& files, tw::FileJobReport& report);

// Every file is copied into ToFolder under its own name. A name already taken there (also by
// the file itself, copied into its own folder) is never overwritten: the copy gets the next
// free name_1.ext, name_2.ext, ... so both files are kept. Copies keep the source's
// modification time and appear only when complete.
int ShellCopy(const QStringList& files, const QString& toFolder, tw::FileJobReport& report);
