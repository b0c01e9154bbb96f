#pragma once
// Path, file and date helpers shared by the thumbnail browser and the import application.
// Paths use "/" as separator. None of these routines shows a message: failures come back as
// results (false, an empty string, kNoDate, an unchanged list).
#include <QString>
#include <QStringList>

#include "platform/datetime.h"

// Path with "/" appended unless its last character already is one; an empty Path stays empty.
// (The name is the browser's own; on this platform the separator is "/".)
QString AddTrailingBackslash(const QString& Path);

// The extension of the file-name part of FileName without its dot ("photo.Jpg" gives "Jpg",
// "archive.tar.gz" gives "gz"); empty when the name has no dot. With Upper only the ASCII letters
// are upper-cased.
QString FileExtWithoutDot(const QString& FileName, bool Upper);

// Path itself when no file of that name exists; otherwise the first of name_1.ext, name_2.ext,
// ... whose name is free. Only the file-name part changes. A folder of that name does not count
// as taken; any other entry does, a dangling symbolic link included (a later write through it
// would land elsewhere). Gives up after kUniqueFileNameMaxTries candidates and returns an empty
// string, which every caller must treat as "no name available".
inline constexpr int kUniqueFileNameMaxTries = 100000;
QString UniqueFileName(const QString& Path);

// Gives the owner write permission to a file that lacks it and returns true; returns false and
// changes nothing when the file already has it. A file whose permissions cannot be read also
// gives true (nothing is changed). The result does not tell whether the change succeeded.
bool ClearReadOnly(const QString& FileName);

// True when Date is not negative and its calendar year is at least MinimumYear.
bool IsPlausibleYear(int MinimumYear, TDateTime Date);

// The date and time an EXIF date text ("YYYY:MM:DD HH:MM:SS", 19 characters) denotes, to the
// second; tw::kNoDate for any text that denotes none. The date part may also come as
// DD.MM.YYYY or MM/DD/YYYY: the position of the first separator picks the order (see the
// definition). Any of "-", ".", "/" and ":" is accepted as a separator in either part, text after
// the seconds is ignored, and the result never depends on the user's locale. A full time
// (hours, minutes and seconds) is required. Never throws: a non-numeric field gives kNoDate.
TDateTime ExifDateToDateTime(const QString& Text);

// Shell folder numbers understood by GetSpecialFolderPath (their historical values).
inline constexpr int kFolderDesktop = 0;
inline constexpr int kFolderPersonal = 5;  // the user's documents
inline constexpr int kFolderMyMusic = 13;
inline constexpr int kFolderMyVideo = 14;
inline constexpr int kFolderDesktopDirectory = 16;
inline constexpr int kFolderMyPictures = 39;
inline constexpr int kFolderProfile = 40;  // the home folder

// The path of a standard user folder given by its number above (Documents, Pictures, ...), from
// the desktop's user-folder settings; empty for any other number or when the desktop knows none.
QString GetSpecialFolderPath(int FolderId);

// The file's date as the whole program sees it (see tw::FileDate): local modification time cut
// to the even second; tw::kNoDate when the file cannot be found.
TDateTime GetFileDate(const QString& FileName);

// Appends to List every entry of Folder (files, hidden entries and folders alike, in the order
// the file system gives them, without entering sub-folders) whose extension is one of the
// readable picture extensions, as Folder + "/" + name. FIFOs, sockets, device files and dangling
// links are left out. Nothing happens when Folder is not an existing folder; List is not cleared
// first. A picture file whose name is not valid text is left out (its decoded text would name
// another file, or none) and counted in *SkippedNames when given, for the caller to report.
void ListPictureFiles(QStringList& List, const QString& Folder, int* SkippedNames = nullptr);

// The entries of List that name existing files, from the last entry to the first: the list
// that ShellRecycle and ShellCopy take.
QStringList BuildShellFileList(const QStringList& List);

// Sends every file of the list to the desktop trash; copies every file of the list into ToFolder.
// Both return 0 when every file succeeded, otherwise the number of files that failed. (Defined
// with the file-system operations, see lumigrid_shell_ops.cpp.)
int ShellRecycle(const QStringList& files);
int ShellCopy(const QStringList& files, const QString& toFolder);
