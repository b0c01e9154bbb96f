/*
 * Holds the command bar's fixed item tables and maps between list positions and stored values.
 * Every lookup is bounded by the size of its own table, so an index out of range gives -1,
 * nullopt, false or unchanged captions instead of a read past the end.
 */
#include "app/helpers/view_control_tables.h"

namespace {

// The position here is the filter list's item: "Advanced Filter" sits at 6, the value of
// kTW_FilterAdvanced.
constexpr const char16_t* kFilterTexts[] = {u"None Selected", u"Std Formats", u"Custom Formats",
                                            u"RAW",           u"Non RAW",     u"Movies",
                                            u"Advanced Filter"};

// Row order is the list index; TW_SortComboIndexOf and TW_SortCodeOfIndex both depend on it.
constexpr TW_SortComboRow kSortRows[] = {
    {u"Sort: Name -->", stNameNaturalA},      {u"Sort: Name <--", stNameNaturalD},
    {u"Sort: Date -->", stDateA},             {u"Sort: Date <--", stDateD},
    {u"Sort: EXIF Date -->", stEXIFDateA},    {u"Sort: EXIF Date <--", stEXIFDateD},
    {u"Sort: Size -->", stSizeA},             {u"Sort: Size <--", stSizeD},
    {u"Sort: Folder -->", stFolderNaturalA},  {u"Sort: Folder <--", stFolderNaturalD},
    {u"Sort: File Type -->", stFileTypeA},    {u"Sort: File Type <--", stFileTypeD},
};

constexpr TW_CaptionControlRow kCaptionRows[] = {
    {u" Name", u"Name", cap_ShowFileName},
    {u" Date", u"Date", cap_ShowDateTime},
    {u" Exif Date", u"Exif Date", cap_ShowEXIFDateTime},
    {u" Size", u"Size", cap_ShowFileSize},
    {u" Title", u"Title", cap_ShowEXIF_XPTitle},
    {u" Author", u"Author", cap_ShowEXIF_XPAuthor},
    {u" Comment", u"Comment", cap_ShowEXIF_XPComment},
};

constexpr const char16_t* kRecencyLabels[] = {u"1 year",  u"6 months", u"3 months", u"2 months",
                                              u"1 month", u"3 weeks",  u"2 weeks",  u"1 week",
                                              u"3 days",  u"1 day"};

}  // namespace

std::span<const char16_t* const> TW_FilterComboTexts() { return kFilterTexts; }
std::span<const TW_SortComboRow> TW_SortComboRows() { return kSortRows; }
std::span<const TW_CaptionControlRow> TW_CaptionControlRows() { return kCaptionRows; }

int TW_SortComboIndexOf(TLG_Browser_SortType Code) {
  // A linear search that returns the first row with Code; in the table above each code appears in
  // one row only.
  for (int i = 0; i < int(std::size(kSortRows)); ++i)
    if (kSortRows[i].Code == Code) return i;
  return -1;
}

std::optional<TLG_Browser_SortType> TW_SortCodeOfIndex(int Index) {
  if (Index < 0 || Index >= int(std::size(kSortRows))) return std::nullopt;
  return kSortRows[Index].Code;
}

bool TW_CaptionChecked(TLG_Thumb_CaptionsSettings Captions, int Index) {
  if (Index < 0 || Index >= int(std::size(kCaptionRows))) return false;
  return Captions.contains(kCaptionRows[Index].Flag);
}

TLG_Thumb_CaptionsSettings TW_CaptionsWithItem(TLG_Thumb_CaptionsSettings Captions, int Index,
                                               bool Checked) {
  if (Index >= 0 && Index < int(std::size(kCaptionRows)))
    Captions.setMember(kCaptionRows[Index].Flag, Checked);
  return Captions;
}

TLG_Thumb_CaptionsSettings TW_CaptionsFromChecks(TLG_Thumb_CaptionsSettings Captions,
                                                 std::uint8_t CheckedRows) {
  // Each of the seven rows takes bit i, and bit 7 is never read. CheckedRows 5 (bits 0 and 2)
  // turns Name and Exif Date on, and Date, Size, Title, Author and Comment off.
  for (int i = 0; i < int(std::size(kCaptionRows)); ++i)
    Captions = TW_CaptionsWithItem(Captions, i, (CheckedRows >> i) & 1u);
  return Captions;
}

std::optional<QString> TW_RecencyLabelOfPosition(int Position) {
  if (Position < 1 || Position > int(std::size(kRecencyLabels))) return std::nullopt;
  // Positions start at 1, so Position 3 reads element 2, "3 months".
  return QString::fromUtf16(kRecencyLabels[Position - 1]);
}
