#pragma once
// What the import options frame shows for the naming parameters, without widgets: the items of
// its combo boxes with the codes and patterns each stands for, the pick mode a folder format
// gives, and which sub-panels are shown, in which order and which controls are enabled.
//
// A stored value that matches no item has no index (-1): the frame then keeps the combo's
// selection. A combo without a selection (-1) stands for no value: the record keeps its field.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

// ---- Folder naming ("Date | Subject", "Subject | Date", "Subject")
QStringList FolderRenameItems();
std::optional<std::uint8_t> FolderRenameOptionOfItem(int Index);
int ItemOfFolderRenameOption(int RenameOptions);

// ---- File naming ("Time | Description", "Description | Time", "Description | Serial",
// "No Rename")
QStringList FileRenameItems();
std::optional<std::uint8_t> FileRenameOptionOfItem(int Index);
int ItemOfFileRenameOption(int RenameOptions);

// ---- Capitalization: the item index is the code (0 "As in Original" .. 6).
QStringList CapitalizationItems();
std::optional<std::uint8_t> CapitalizeOptionOfItem(int Index);
int ItemOfCapitalizeOption(int CapitalizeOptions);

// ---- Folder date style: "yyyy" -> "YYYY" ... "yy | mm | dd" -> "YY?MM?DD". Patterns compare
// exactly (stored patterns are upper case with "?" placeholders).
QStringList FolderDateStyleItems();
std::optional<QString> FolderDateFormatOfItem(int Index);
int ItemOfFolderDateFormat(const QString& DateFormat);

// ---- File date and time style: nine items, each a date pattern (empty for the time-only ones)
// and a time pattern; both must match for an item to be found.
struct TW_FileDateTimeFormats {
  QString DateFormat;
  QString TimeFormat;
  bool operator==(const TW_FileDateTimeFormats&) const = default;
};
QStringList FileDateTimeStyleItems();
std::optional<TW_FileDateTimeFormats> FileDateTimeFormatsOfItem(int Index);
int ItemOfFileDateTimeFormats(const QString& DateFormat, const QString& TimeFormat);

// The pick mode (list type of the import) a folder format gives: 0 for folders named by the
// subject only (RenameOptions 2); otherwise by the depth of the folder date, 11/14/15 on EXIF
// dates, 4/7/8 on file dates. Any other date format, or another RenameOptions value, keeps
// Current.
std::uint8_t PickModeForFolderFormat(std::uint8_t FolderRenameOptions, const QString& DateFormat,
                                     bool UseExif, std::uint8_t Current);

// Which parts of the frame are shown and enabled for the current formats.
enum class TW_SubPanel : std::uint8_t { Subject, Separator, Date };

struct TW_OptionsArrangement {
  // Folder side
  bool FoldersTreeVisible = true;   // "Cascade Folders"
  bool FolderDateVisible = true;    // the folder date sub-panel
  std::array<TW_SubPanel, 3> FolderOrder{TW_SubPanel::Subject, TW_SubPanel::Separator,
                                         TW_SubPanel::Date};  // top to bottom
  bool FolderSeparatorEnabled = true;
  // File side
  bool FileSubjectVisible = true;
  bool FileSeparatorVisible = true;
  bool FileDateVisible = true;
  std::array<TW_SubPanel, 3> FileOrder{TW_SubPanel::Subject, TW_SubPanel::Separator,
                                       TW_SubPanel::Date};
  bool FileSerialVisible = false;  // "[Serial]"
  // Other
  bool TypeFolderCapitalizedEnabled = true;

  bool operator==(const TW_OptionsArrangement&) const = default;
};

TW_OptionsArrangement ArrangeImportOptions(std::uint8_t FolderRenameOptions,
                                           std::uint8_t FileRenameOptions, bool DivideTree,
                                           bool AddFileTypeFolder);
