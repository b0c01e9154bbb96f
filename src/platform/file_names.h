#pragma once
// File names as the kernel stores them (bytes) and as the program handles them (text).
//
// Linux accepts any bytes except "/" and NUL in a name, but the program works with QStrings,
// decoded with QFile::decodeName. A name that is not valid text decodes with U+FFFD in place of
// its bad bytes, and encoding that text again gives other bytes: another name, possibly another
// file that really exists ("a\xff.jpg" decodes to the same text as "a\xef\xbf\xbd.jpg"). Such a
// name must never be acted on through its text. The listing here leaves those names out and
// counts them, so callers can say so; the file operations refuse a text that could stand for
// one of them.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tw::fs {

// True when the bytes of a name (or path) come back unchanged from decoding and encoding:
// QFile::encodeName(QFile::decodeName(bytes)) == bytes.
bool NameRoundTrips(const QByteArray& bytes);

// True when `path` names exactly the file whose name decodes to it: it encodes to bytes that
// decode back to it, and no folder along the path holds a name that does not round-trip but
// decodes to the same text as the path's component there (which the text could stand for as
// well). Only components holding U+FFFD, the mark of such decoding, cost a look into their
// folder. An empty path passes (callers refuse it for their own reasons).
bool PathRoundTrips(const QString& path);

enum class FolderEntries {
  All,      // every entry
  Folders,  // entries that are or may be folders (folders, symbolic links, unknown types)
};

struct FolderNameList {
  QStringList names;  // decoded names that round-trip, in the order the file system gave them
  // Names left out because they are not valid text, decoded (lossy: only for counting and for
  // looking at their extensions), each of a regular file (All) or of a folder (Folders).
  QStringList skipped;
  bool readable = false;  // false when the folder could not be opened
};

// The names in `folder` ("." and ".." left out), read as bytes. Names that do not round-trip
// are not listed; those of regular files (All) or folders (Folders) go to `skipped`.
FolderNameList ListFolderNames(const QString& folder, FolderEntries which = FolderEntries::All);

// What a browse left out because its names are not valid text: `files` picture files, and
// `folders` folders whose pictures were therefore not listed either. A folder is said as one,
// never counted as a file ("1 folder was skipped ...; the pictures in it are not listed").
QString SkippedNamesMessage(int files, int folders = 0);

}  // namespace tw::fs
