/*
 * Converts between the positions of the naming combo items and the values the settings store,
 * using constant tables whose order is the order the user sees, and derives the pick mode and the
 * sub-panel arrangement from the chosen codes. Lookups from an item index give nullopt for any
 * index outside a table, including -1 from a combo with no selection. Lookups from a stored value
 * give -1 when no item carries it. The frame fills its combos from the item lists and goes through
 * these lookups when loading and pushing settings.
 */
#include "app/frames/import_options_mapping.h"

#include <iterator>

namespace {

// An item's position and its code differ: "Date | Subject" is item 0 but code 1, and "Subject |
// Date" is item 1 but code 0.
struct CodeItem {
  const char16_t* Text;
  std::uint8_t Code;
};

// The order of the items is what the user sees; the codes are the records' values.
constexpr CodeItem kFolderRename[] = {
    {u"Date | Subject", 1},
    {u"Subject | Date", 0},
    {u"Subject", 2},
};

constexpr CodeItem kFileRename[] = {
    {u"Time | Description", 1},
    {u"Description | Time", 0},
    {u"Description | Serial", 3},
    {u"No Rename", 2},
};

// This table has no codes: an item's position is its stored value, so "Uncapitalize All" at index
// 4 stores 4.
constexpr const char16_t* kCapitalization[] = {
    u"As in Original",     u"Capitalize All",   u"Capitalize Name",         u"Capitalize Extension",
    u"Uncapitalize All",   u"Uncapitalize Name", u"Uncapitalize Extension",
};

struct FolderDateItem {
  const char16_t* Text;
  const char16_t* DateFormat;
};

constexpr FolderDateItem kFolderDate[] = {
    {u"yyyy", u"YYYY"},        {u"yyyy | mm", u"YYYY?MM"}, {u"yyyy | mm | dd", u"YYYY?MM?DD"},
    {u"yy", u"YY"},            {u"yy | mm", u"YY?MM"},     {u"yy | mm | dd", u"YY?MM?DD"},
};

struct FileDateTimeItem {
  const char16_t* Text;
  const char16_t* DateFormat;
  const char16_t* TimeFormat;
};

// The texts stand as the users know them, the trailing blank of the first and the missing
// blank of the third included.
constexpr FileDateTimeItem kFileDateTime[] = {
    {u"yyyy | mm | dd | hh | mn | ss | ms ", u"YYYY?MM?DD", u"HH?NN?SS?ZZZ"},
    {u"yyyy | mm | dd | hh | mn | ss", u"YYYY?MM?DD", u"HH?NN?SS"},
    {u"yyyy | mm |dd | hh | mn", u"YYYY?MM?DD", u"HH?NN"},
    {u"yy | mm | dd | hh | mn | ss | ms", u"YY?MM?DD", u"HH?NN?SS?ZZZ"},
    {u"yy | mm | dd | hh | mn | ss", u"YY?MM?DD", u"HH?NN?SS"},
    {u"yy | mm | dd | hh | mn", u"YY?MM?DD", u"HH?NN"},
    {u"hh | mn | ss | ms", u"", u"HH?NN?SS?ZZZ"},
    {u"hh | mn | ss", u"", u"HH?NN?SS"},
    {u"hh | mn", u"", u"HH?NN"},
};

// The lower bound matters because an empty combo reports -1, which must not index the table.
template <typename Table>
bool InTable(const Table& T, int Index) {
  return Index >= 0 && Index < int(std::size(T));
}

template <typename Table>
QStringList TextsOf(const Table& T) {
  QStringList texts;
  for (const auto& item : T) texts << QString::fromUtf16(item.Text);
  return texts;
}

template <typename Table>
std::optional<std::uint8_t> CodeOfItem(const Table& T, int Index) {
  if (!InTable(T, Index)) return std::nullopt;
  return T[Index].Code;
}

// Scans in display order and returns the first item with the code; a stored code of 5 for folders
// matches nothing and gives -1.
template <typename Table>
int ItemOfCode(const Table& T, int Code) {
  for (int i = 0; i < int(std::size(T)); ++i)
    if (T[i].Code == Code) return i;
  return -1;
}

}  // namespace

QStringList FolderRenameItems() { return TextsOf(kFolderRename); }
std::optional<std::uint8_t> FolderRenameOptionOfItem(int Index) {
  return CodeOfItem(kFolderRename, Index);
}
int ItemOfFolderRenameOption(int RenameOptions) { return ItemOfCode(kFolderRename, RenameOptions); }

QStringList FileRenameItems() { return TextsOf(kFileRename); }
std::optional<std::uint8_t> FileRenameOptionOfItem(int Index) {
  return CodeOfItem(kFileRename, Index);
}
int ItemOfFileRenameOption(int RenameOptions) { return ItemOfCode(kFileRename, RenameOptions); }

QStringList CapitalizationItems() {
  QStringList texts;
  for (const char16_t* text : kCapitalization) texts << QString::fromUtf16(text);
  return texts;
}
std::optional<std::uint8_t> CapitalizeOptionOfItem(int Index) {
  if (!InTable(kCapitalization, Index)) return std::nullopt;
  return std::uint8_t(Index);
}
int ItemOfCapitalizeOption(int CapitalizeOptions) {
  return InTable(kCapitalization, CapitalizeOptions) ? CapitalizeOptions : -1;
}

QStringList FolderDateStyleItems() { return TextsOf(kFolderDate); }
std::optional<QString> FolderDateFormatOfItem(int Index) {
  if (!InTable(kFolderDate, Index)) return std::nullopt;
  return QString::fromUtf16(kFolderDate[Index].DateFormat);
}
// Exact, case-sensitive comparison with the stored format strings; a format with different letter
// case finds no item.
int ItemOfFolderDateFormat(const QString& DateFormat) {
  for (int i = 0; i < int(std::size(kFolderDate)); ++i)
    if (DateFormat == QStringView(kFolderDate[i].DateFormat)) return i;
  return -1;
}

QStringList FileDateTimeStyleItems() { return TextsOf(kFileDateTime); }
std::optional<TW_FileDateTimeFormats> FileDateTimeFormatsOfItem(int Index) {
  if (!InTable(kFileDateTime, Index)) return std::nullopt;
  return TW_FileDateTimeFormats{QString::fromUtf16(kFileDateTime[Index].DateFormat),
                                QString::fromUtf16(kFileDateTime[Index].TimeFormat)};
}
// A match needs both strings of one item. For example, ("YY?MM?DD", "HH?NN") matches item 5, while
// the same date format with "HH?NN?SS" matches item 4.
int ItemOfFileDateTimeFormats(const QString& DateFormat, const QString& TimeFormat) {
  for (int i = 0; i < int(std::size(kFileDateTime)); ++i)
    if (DateFormat == QStringView(kFileDateTime[i].DateFormat) &&
        TimeFormat == QStringView(kFileDateTime[i].TimeFormat))
      return i;
  return -1;
}

// Subject-only folder naming (code 2) gives 0, codes above 2 keep Current, and the two-digit and
// four-digit year forms give the same mode. For example, code 1 with "YY?MM" gives 14 with UseExif
// and 7 without. A date format not listed here also keeps Current.
std::uint8_t PickModeForFolderFormat(std::uint8_t FolderRenameOptions, const QString& DateFormat,
                                     bool UseExif, std::uint8_t Current) {
  if (FolderRenameOptions == 2) return 0;
  if (FolderRenameOptions > 2) return Current;
  if (DateFormat == u"YYYY" || DateFormat == u"YY") return UseExif ? 11 : 4;
  if (DateFormat == u"YYYY?MM" || DateFormat == u"YY?MM") return UseExif ? 14 : 7;
  if (DateFormat == u"YYYY?MM?DD" || DateFormat == u"YY?MM?DD") return UseExif ? 15 : 8;
  return Current;
}

// Code 1 puts Date first for both folders and files; every other code leaves the order preset in
// TW_OptionsArrangement. The folder separator is editable only when the tree is not divided.
TW_OptionsArrangement ArrangeImportOptions(std::uint8_t FolderRenameOptions,
                                           std::uint8_t FileRenameOptions, bool DivideTree,
                                           bool AddFileTypeFolder) {
  constexpr std::array<TW_SubPanel, 3> kDateFirst{TW_SubPanel::Date, TW_SubPanel::Separator,
                                                  TW_SubPanel::Subject};
  TW_OptionsArrangement a;
  const bool subjectOnly = FolderRenameOptions == 2;
  a.FoldersTreeVisible = !subjectOnly;
  a.FolderDateVisible = !subjectOnly;
  if (FolderRenameOptions == 1) a.FolderOrder = kDateFirst;
  a.FolderSeparatorEnabled = !DivideTree;

  // The serial label is shown only for code 3. An unknown file code falls to the default branch
  // and keeps all three file sub-panels visible.
  switch (FileRenameOptions) {
    case 2:  // the source name is kept: nothing to set
      a.FileSubjectVisible = a.FileSeparatorVisible = a.FileDateVisible = false;
      break;
    case 3:  // subject and serial number: no time
      a.FileDateVisible = false;
      break;
    default:
      break;
  }
  if (FileRenameOptions == 1) a.FileOrder = kDateFirst;
  a.FileSerialVisible = FileRenameOptions == 3;
  a.TypeFolderCapitalizedEnabled = AddFileTypeFolder;
  return a;
}
