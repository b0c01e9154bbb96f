#pragma once
// The two naming format records of the importer and the date-pattern formatting they use.
//
// A file is named from a subject, separators, a date pattern and a time pattern; a destination
// folder from a subject, a separator and a date pattern. Stored patterns hold "?" where a
// separator goes ("YYYY?MM?DD"), so a separator can change without touching its pattern;
// resolving a record replaces every "?" by the separator before the pattern is used.
#include <QString>
#include <QStringView>

#include <cstdint>

#include "platform/datetime.h"

// A file naming format, copied whole wherever it is passed or stored. A default-constructed
// record is the cleared record; FactoryFileRenameFormat() gives the program's default.
struct TLG_Shell_FileRenameFormat {
  QString Subject;     // subject text of the file name (composed by the application)
  QString SepMain;     // between the subject and the date-time part or serial number
  QString SepDate;     // replaces each "?" of DateFormat
  QString SepTime;     // replaces each "?" of TimeFormat; also part of the trailing "000" rule
  QString SepSubject;  // carried for the application; the name builders ignore it
  QString SepAuthor;   // carried for the application; the name builders ignore it
  QString DateFormat;  // date pattern, "?" standing for SepDate
  QString TimeFormat;  // time pattern, "?" standing for SepTime
  // 0 subject + SepMain + date-time; 1 date-time + SepMain + subject; 2 the source name stays;
  // 3 subject + SepMain + serial number.
  std::uint8_t RenameOptions = 0;
  // 0 none; 1 name and extension upper case; 2 name upper; 3 extension upper;
  // 4 name and extension lower case; 5 name lower; 6 extension lower. ASCII letters only.
  std::uint8_t CapitalizeOptions = 0;
  bool UseExif = false;  // date from the EXIF date (from MinimumYear on) instead of the file date

  bool operator==(const TLG_Shell_FileRenameFormat&) const = default;
};

// A destination folder naming format, copied whole wherever it is passed or stored.
struct TLG_Shell_FolderRenameFormat {
  QString Subject;     // subject text of folder names
  QString SepMain;     // between subject and date in a joined folder name
  QString SepDate;     // replaces each "?" of DateFormat; the date is split into path parts here
  QString SepTime;     // carried; folder names use no time
  QString SepSubject;  // carried; not read by the processor
  QString DateFormat;  // date pattern, "?" standing for SepDate
  std::uint8_t RenameOptions = 0;  // 0 subject + SepMain + date; 1 date + SepMain + subject; 2 subject
  bool UseExif = false;            // group by EXIF date
  bool AddFileTypeFolder = false;  // carried for the file operations (file-type sub-folder)
  bool CapitalizeTypeFolder = false;  // the file-type sub-folder name is upper case

  bool operator==(const TLG_Shell_FolderRenameFormat&) const = default;
};

// The factory formats: file names stay as they are (RenameOptions 2), folders are named by the
// date ("YYYY?MM?DD" with "-", RenameOptions 1 and an empty subject). Placeholders unresolved.
TLG_Shell_FileRenameFormat FactoryFileRenameFormat();
TLG_Shell_FolderRenameFormat FactoryFolderRenameFormat();

// Every "?" of Pattern replaced by Separator, left to right; a "?" inside Separator is not
// scanned again, so resolving twice is harmless.
QString ReplacePlaceholders(QStringView Pattern, QStringView Separator);

// A copy of Format with DateFormat (and TimeFormat) resolved; no other field changes.
TLG_Shell_FileRenameFormat ResolveFileFormat(const TLG_Shell_FileRenameFormat& Format);
TLG_Shell_FolderRenameFormat ResolveFolderFormat(const TLG_Shell_FolderRenameFormat& Format);

// Date formatted with a naming pattern. Tokens, matched without regard to case and longest
// first: YYYY year, YY two-digit year, MM month, DD day, HH hour 00-23, NN minute, SS second,
// ZZZ millisecond, all with leading zeros. Every other character is copied unchanged (no
// locale translation of "/" or ":", no single-letter tokens), so the result never depends on
// the user's regional settings. Milliseconds are rounded with carry before the split.
QString FormatDatePattern(TDateTime Date, QStringView Pattern);
