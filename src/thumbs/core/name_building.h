#pragma once
// The naming rules of the importer as pure functions: the new file name and full target path of
// a picture, a destination folder's name and nested path parts, and the example texts of the
// import confirmation. They take the facts they need (file name, dates, serial) so that they
// can be used and tested without a grid.
//
// Safety: every generated name part passes tw::SafeNameComponent and every generated target is
// checked with tw::IsInsideFolder, so no subject, separator or pattern (typed, stored or read
// from a preset file) can put a file outside its destination folder.
#include <QString>
#include <QStringList>
#include <QStringView>

#include "platform/datetime.h"
#include "thumbs/core/shell_rename_formats.h"

// What the file name builder needs to know about one source picture.
struct TLG_NameFacts {
  QString SourceFile;                      // full name, e.g. "/in/img_0042.JPG"
  TDateTime FileDate = tw::kNoDate;        // the file date
  TDateTime ExifFileDate = tw::kNoDate;    // the EXIF date, negative when there is none
  int Index = 0;                           // position in the list being processed; serial = Index + 1
};

// The date a name is built from: the EXIF date when UseExif is set and that date is not
// negative and its year is at least MinimumYear; the file date otherwise (whatever its year).
TDateTime NamingDate(bool UseExif, TDateTime FileDate, TDateTime ExifFileDate, int MinimumYear);

// The date-time part of a name: Date with DateFormat, then (when the time text is not empty) one
// blank and Date with TimeFormat; then a trailing SepTime + "000" is removed once (zero
// milliseconds). The patterns are used as they stand (resolve the format first).
QString DateTimePart(const TLG_Shell_FileRenameFormat& Format, TDateTime Date);

// Subject and middle part joined by RenameOptions: 0 and 3 Subject + SepMain + Middle, 1 Middle +
// SepMain + Subject, other values empty; an empty Subject gives Middle alone.
QString JoinSubject(const TLG_Shell_FileRenameFormat& Format, const QString& Middle);

// The extension of a file name or path with its dot (from the last dot of the name part on),
// empty when the name has none; and the name part without folder and extension.
QString SourceExtension(QStringView SourceFile);
QString SourceBaseName(QStringView SourceFile);
// The folder part of a path with its trailing "/", empty when the path has no "/".
QString SourceFolder(QStringView SourceFile);

// The new file name (name and extension, no folder) of one picture under Format as passed (its
// placeholders are not resolved here). The result is always one safe name component: when the
// composed name part comes out empty the source's own name part is kept (an empty name would
// leave only ".JPG", a hidden file on Linux).
QString BuildFileName(const TLG_Shell_FileRenameFormat& Format, const TLG_NameFacts& Facts,
                      int MinimumYear);

// The full target path of one picture: TargetFolder (with a trailing "/") or, when TargetFolder
// is empty, the source file's folder, followed by BuildFileName. With MakeUnique an existing
// path gets "_1", "_2", ... before its extension (UniqueFileName). Returns an empty string when
// the folder is relative, the path would not lie inside it, or no unique name is left: callers
// treat that as a refusal.
QString BuildTargetFileName(const TLG_Shell_FileRenameFormat& Format, const TLG_NameFacts& Facts,
                            const QString& TargetFolder, int MinimumYear, bool MakeUnique);

// A destination folder's name and nested path parts for Date under Format as passed.
// Folder := BaseFolder (with a trailing "/" when not empty) + folder name; PathParts := the
// subject and the pieces of the formatted date split at SepDate (subject first for
// RenameOptions 0, last for 1; the subject alone for 2). Every part and the folder name pass
// tw::SafeNameComponent; empty pieces (two separators in a row) are left out, since an empty
// folder name is no folder. Returns false, with Folder and PathParts empty, when a non-empty
// BaseFolder is relative or the folder would not lie inside it.
bool BuildFolderName(const TLG_Shell_FolderRenameFormat& Format, TDateTime Date,
                     const QString& BaseFolder, QString& Folder, QStringList& PathParts);

// Example texts of the import confirmation, from a resolved format: the patterns stand in for
// the date ("Trip_YYYY-MM-DD HH-NN-SS-ZZZ"), "ORIGINALNAME" for RenameOptions 2, "SERIAL" for 3.
QString PreviewFileNameOf(const TLG_Shell_FileRenameFormat& Format);
// 0 Subject + SepMain + DateFormat; 1 DateFormat + SepMain + Subject; 2 Subject; other empty.
// Joined even when Subject is empty ("_YYYY-MM-DD").
QString PreviewFolderNameOf(const TLG_Shell_FolderRenameFormat& Format);
