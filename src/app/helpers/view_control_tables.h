#pragma once
// The item tables of the thumbnail command bar, shared by the controls, the menus and the
// settings mirroring: the filter list, the sort list (list index <-> stored sort code) and the
// captions (list item <-> caption flag, the "Captions" menu in the same order); and the steps of
// the advanced filter's "more recent than" slider.
#include <QString>
#include <cstdint>
#include <optional>
#include <span>

#include "thumbs/core/lumigrid_types.h"

struct TW_SortComboRow {
  const char16_t* Text;
  TLG_Browser_SortType Code;
};

struct TW_CaptionControlRow {
  const char16_t* ComboText;  // item of the caption list
  const char16_t* MenuText;   // item of the "Captions" menu
  TLG_Thumb_CaptionsSetting Flag;
};

// "None Selected", "Std Formats", "Custom Formats", "RAW", "Non RAW", "Movies", "Advanced Filter".
std::span<const char16_t* const> TW_FilterComboTexts();

// "Sort: Name -->" (natural name order) ... "Sort: File Type <--", twelve rows.
std::span<const TW_SortComboRow> TW_SortComboRows();

// The list index showing Code, or -1 for the codes the list does not offer (plain name and
// folder orders), for which the list keeps its selection.
int TW_SortComboIndexOf(TLG_Browser_SortType Code);

// " Name", " Date", " Exif Date", " Size", " Title", " Author", " Comment" (the dimensions
// caption has no control here).
std::span<const TW_CaptionControlRow> TW_CaptionControlRows();

// ---- What a choice stores: the handlers' side of the tables above.

// The filter list's item that opens the advanced filter.
inline constexpr std::uint8_t kTW_FilterAdvanced = 6;

// The sort code of list index Index; nothing outside the twelve rows (no item chosen).
std::optional<TLG_Browser_SortType> TW_SortCodeOfIndex(int Index);

// What the caption list shows when nothing is ticked.
inline const QString kTW_NoCaptionsText = QStringLiteral("No Captions");

// Whether caption row Index is on in Captions; false outside the rows.
bool TW_CaptionChecked(TLG_Thumb_CaptionsSettings Captions, int Index);
// Captions with row Index's flag set or cleared; unchanged outside the rows.
TLG_Thumb_CaptionsSettings TW_CaptionsWithItem(TLG_Thumb_CaptionsSettings Captions, int Index,
                                               bool Checked);
// Captions with every row's flag taken from CheckedRows (bit i = row i); the flag no row
// controls (the picture size) keeps its value.
TLG_Thumb_CaptionsSettings TW_CaptionsFromChecks(TLG_Thumb_CaptionsSettings Captions,
                                                 std::uint8_t CheckedRows);

// The label of the recency slider's position: 1 "1 year", 2 "6 months", 3 "3 months",
// 4 "2 months", 5 "1 month", 6 "3 weeks", 7 "2 weeks", 8 "1 week", 9 "3 days", 10 "1 day"
// (stored step = position - 1); nothing outside 1..10.
std::optional<QString> TW_RecencyLabelOfPosition(int Position);
