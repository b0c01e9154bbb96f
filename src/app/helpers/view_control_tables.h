#pragma once
// The item tables of the thumbnail command bar, shared by the controls, the menus and the
// settings mirroring: the filter list, the sort list (list index <-> stored sort code) and the
// captions (list item <-> caption flag, the "Captions" menu in the same order).
#include <QString>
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
