#pragma once
// The shared vocabulary of the thumbnail browser: sort orders, orientations, the caption set,
// the custom file format record and the grid's event types. Plain data only; every other
// browser module names these types.
#include <QString>

#include <bit>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>

class QImage;
class QObject;
class QPainter;
class QRect;
class TThumbEx;  // the thumbnail item

// The grid's sort order; the final letter is A ascending, D descending. Ordinals are stored in
// the settings, so the order of the values is fixed.
enum TLG_Browser_SortType : std::uint8_t {
  stNameA = 0,
  stNameD = 1,
  stDateA = 2,
  stDateD = 3,
  stEXIFDateA = 4,
  stEXIFDateD = 5,
  stSizeA = 6,
  stSizeD = 7,
  stFolderA = 8,
  stFolderD = 9,
  stFileTypeA = 10,
  stFileTypeD = 11,
  stNameNaturalA = 12,
  stNameNaturalD = 13,
  stFolderNaturalA = 14,
  stFolderNaturalD = 15,
};

// One row scrolled sideways, or rows scrolled up and down.
enum TLG_Browser_Orientation : std::uint8_t {
  lgo_horz = 0,
  lgo_vert = 1,
};

// What the loader just listed: files and folders, or the items of a camera device.
enum TLG_Browser_CurrentBrowsingMode : std::uint8_t {
  bmFileList = 0,
  bmWiaDevice = 1,
};

// One member of the caption set; the value is its bit number.
enum TLG_Thumb_CaptionsSetting : std::uint8_t {
  cap_ShowFileName = 0,
  cap_ShowDateTime = 1,
  cap_ShowFileSize = 2,
  cap_ShowDimensions = 3,
  cap_ShowEXIFDateTime = 4,
  cap_ShowEXIF_XPAuthor = 5,
  cap_ShowEXIF_XPTitle = 6,
  cap_ShowEXIF_XPComment = 7,
};

// The caption lines an item shows, a set stored in one byte (member n is bit n), so that it is
// saved and restored as that byte.
struct TLG_Thumb_CaptionsSettings {
  std::uint8_t Bits = 0;

  constexpr TLG_Thumb_CaptionsSettings() = default;
  constexpr TLG_Thumb_CaptionsSettings(std::initializer_list<TLG_Thumb_CaptionsSetting> members) {
    for (auto m : members) insert(m);
  }
  static constexpr TLG_Thumb_CaptionsSettings fromByte(std::uint8_t bits) {
    TLG_Thumb_CaptionsSettings s;
    s.Bits = bits;
    return s;
  }
  static constexpr std::uint8_t bit(TLG_Thumb_CaptionsSetting m) {
    return static_cast<std::uint8_t>(1u << m);
  }

  constexpr std::uint8_t toByte() const { return Bits; }
  constexpr bool contains(TLG_Thumb_CaptionsSetting m) const { return (Bits & bit(m)) != 0; }
  constexpr void insert(TLG_Thumb_CaptionsSetting m) { Bits = static_cast<std::uint8_t>(Bits | bit(m)); }
  constexpr void remove(TLG_Thumb_CaptionsSetting m) {
    Bits = static_cast<std::uint8_t>(Bits & ~bit(m));
  }
  constexpr void setMember(TLG_Thumb_CaptionsSetting m, bool on) { on ? insert(m) : remove(m); }
  constexpr int count() const { return std::popcount(Bits); }
  constexpr bool isEmpty() const { return Bits == 0; }

  constexpr bool operator==(const TLG_Thumb_CaptionsSettings&) const = default;
};

// The grid's default caption lines: file name, then file date and time.
inline constexpr TLG_Thumb_CaptionsSettings kDefaultThumbCaptionSettings{cap_ShowFileName,
                                                                         cap_ShowDateTime};

// Draws a placeholder thumbnail for a file of a custom format. Bitmap arrives 50 x 50, 24 bits,
// filled with the item's background colour; the function may resize it. ThumbOk false means
// "do not store this thumbnail in the cache". Returns true when it drew; on false the item is
// loaded from the file as usual. Reserved is 0.
using TLG_Browser_DrawThumbnailFunc = bool (*)(bool& ThumbOk, QImage& Bitmap,
                                               const QString& FileName, int Reserved);

// One custom file format (copied by value). A default-constructed record is in the cleared
// state of ClearFileFormat.
struct TLG_Browser_FileFormat {
  QString Extension;    // with its leading dot; compared case-insensitively
  QString Description;  // the user's display name of the format
  bool Flag1 = false;   // unused; kept for the record's stored shape
  bool Flag2 = false;   // unused
  TLG_Browser_DrawThumbnailFunc DrawThumbnail = nullptr;
  bool Flag3 = true;    // unused

  bool operator==(const TLG_Browser_FileFormat&) const = default;
};

// Events of the grid.
using TLG_Browser_OnQue_SetCondition = std::function<void(TThumbEx* aThumb, bool& bConditionVerified)>;
using TLG_Browser_OnItemCustomDraw = std::function<void(int itemindex, QPainter& cv, QRect cv_rect)>;
using TLG_Browser_OnInitializedEvent =
    std::function<void(QObject* sender, TLG_Browser_CurrentBrowsingMode InitType)>;
using TLumigridOnThumbClickedEvent = std::function<void(TThumbEx* ClickedThumb, int VisibleIdx)>;
using TLumigridOnSearchCompare =
    std::function<void(TThumbEx* thethumb, int idx, bool& compareresult)>;

// Resets Format to the cleared state: empty texts, Flag1/Flag2 false, no drawer, Flag3 true.
void ClearFileFormat(TLG_Browser_FileFormat& Format);

// A custom-format extension with exactly one leading dot ("abc", ".abc" and "..abc" all give
// ".abc"); empty stays empty. Users type extensions with or without the dot.
QString NormalizeCustomExtension(QStringView Ext);

// Index of the first of Formats[0..High] whose Extension equals Format.Extension, ignoring the
// case of ASCII letters and the number of leading dots but not blanks; -1 when none matches or
// High is below 0. A High beyond the end is clamped to the last entry.
int IndexOfFileFormat(const TLG_Browser_FileFormat& Format,
                      std::span<const TLG_Browser_FileFormat> Formats, int High);
