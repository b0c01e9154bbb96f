#pragma once
// The small value types the settings object owns: the user's custom file formats, the
// thumbnail filter with its registry format, and the saved placement of a window or docked frame
// with the rule that decides whether it is restored. Plain public fields, copied freely.
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <span>

#include "app/settings/registry_values.h"
#include "platform/datetime.h"

class TW_Registry;

// One user-defined file format: a name and an extension with its dot (".ext"); a loaded entry
// keeps the stored text.
struct TTW_CustomFileFormat {
  QString Name;
  QString Extension;

  bool operator==(const TTW_CustomFileFormat&) const = default;
};

// Extension as compared and stored after an edit: its leading dots replaced by exactly one
// ("jpg", ".jpg" and "..jpg" all give ".jpg"; "" gives ".").
QString TW_NormalizedExtension(const QString& Extension);

// One extension of the advanced filter's list.
struct TTW_FilterFormat {
  QString Extension;

  bool operator==(const TTW_FilterFormat&) const = default;
};

// Valid codes of the filter's byte fields (they index lists in the filter controls).
bool TW_IsValidFilterType(int Code);           // 0 all ... 6 advanced filter
bool TW_IsValidDateFilterType(int Code);       // 0 fixed range, 1 more recent than
bool TW_IsValidDateMoreRecentType(int Code);   // 0 12 months ... 9 1 day

// The thumbnail filter. The seven values live in the settings object's key; the extension list
// in the slots "Advanced Filter File Formats\Format0" to "...\Format66" under the base key.
class TTW_SearchCompareFilter {
 public:
  // Both dates are the moment of construction; the list is empty.
  TTW_SearchCompareFilter();

  // 0 "None Selected", 1 "Std Formats", 2 "Custom Formats", 3 "RAW", 4 "Non RAW", 5 "Movies",
  // 6 "Advanced Filter".
  std::uint8_t Type = 0;
  bool EnableFormats = false;  // the advanced filter tests the extension list
  bool EnableDates = false;    // the advanced filter tests the picture's date
  std::uint8_t DateFilterType = 0;       // 0 DateStart..DateEnd (both included), 1 more recent
  std::uint8_t DateMoreRecent_Type = 0;  // 0 12 months, 1 6, 2 3, 3 2, 4 1 month, 5 21 days,
                                         // 6 14, 7 7, 8 3, 9 1 day
  TDateTime DateStart = 0;
  TDateTime DateEnd = 0;
  QList<TTW_FilterFormat> Formats;

  void ClearFormats();
  void AddFormat(const QString& Extension);
  // Throws std::out_of_range outside the list.
  QString GetFormat(int Index) const;
  int FormatCount() const { return int(Formats.size()); }

  // The seven values in the key Key (or Key + "\" + SubKey), then the extension slots. A load
  // rebuilds the list from the slots in order (empty extensions and missing slots skipped); a
  // save writes the list into slots 0.. and removes the slots after it, in one transaction.
  // A value of the wrong type is reported as TW_RegistryError after the rest is loaded.
  void LoadFromRegistry(TW_Registry& Registry, const QString& Key, const QString& SubKey);
  void SaveToRegistry(TW_Registry& Registry, const QString& Key, const QString& SubKey) const;

  // The seven values in their order (name, type, field, default; the dates default to 0 here,
  // the constructor sets them to now).
  static std::span<const TW_ValueDescriptor<TTW_SearchCompareFilter>> RegistryTable();

  bool operator==(const TTW_SearchCompareFilter&) const = default;
};

inline constexpr int kTW_FilterFormatSlots = 67;
inline const QString kTW_FilterFormatsKey = QStringLiteral("Advanced Filter File Formats");
QString TW_FilterFormatSlotKey(int Slot);  // "Advanced Filter File Formats\Format<Slot>"

// Docked-frame alignments, stored as 0..5.
enum : std::uint8_t {
  kTW_AlignNone = 0,
  kTW_AlignTop = 1,
  kTW_AlignBottom = 2,
  kTW_AlignLeft = 3,
  kTW_AlignRight = 4,
  kTW_AlignClient = 5,
};
bool TW_IsValidAlign(int Code);

// The saved placement of a window, and of the same content docked as a frame.
class TTW_FormLayout {
 public:
  // Stores the event first, then sets the defaults, the alignment through SetEquivFrameAlign:
  // the event fires once during construction.
  explicit TTW_FormLayout(std::function<void(TTW_FormLayout* Sender)> OnAlignChange = {});

  std::uint8_t EquivFrame_Align = kTW_AlignLeft;
  int L = -1, T = -1, W = -1, H = -1;  // the window when saved; -1: never saved
  int SW = -1, SH = -1;                // the screen when saved
  int EquivFrame_W = 200, EquivFrame_H = 200;
  int EquivFrame_TOP = 0, EquivFrame_LEFT = 0;
  int EquivFrame_MAXW = 0, EquivFrame_MINW = 0, EquivFrame_MAXH = 0, EquivFrame_MINH = 0;  // 0: no limit
  std::function<void(TTW_FormLayout* Sender)> OnAlignChange;

  // Stores Value and calls OnAlignChange (when set), also when the value did not change.
  void SetEquivFrameAlign(std::uint8_t Value);
};

// Whether a window applies its saved bounds on a screen of the given size: the screen is at
// least as wide as when saved and at least as tall as the saved window (H, not SH), and the
// saved screen size is known (SW and SH at least 1).
bool TW_ShouldRestoreLayout(const TTW_FormLayout& Layout, QSize Screen);

// What a window stores when it saves its placement.
void TW_RecordLayout(TTW_FormLayout& Layout, const QRect& Window, QSize Screen);
