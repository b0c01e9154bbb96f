#pragma once
// What the view controls of the main window offer and what each choice stores in the settings:
// the sort list, the caption chooser with its "Captions" menu, the filter list and the steps of
// the advanced filter's "more recent than" slider. The handlers that write the settings and the
// mirroring that shows them in the controls both read these tables, so a control and the
// settings can never disagree on what an index means.
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

#include "thumbs/core/lumigrid_types.h"

// ---- Sort list: item index <-> sort order. The name and folder items store the natural orders
// (a picture "img10" after "img9"), so the plain name and folder orders have no item.
struct TW_SortChoice {
  const char16_t* Text;  // the item's text
  TLG_Browser_SortType Code;
};
inline constexpr int kTW_SortChoiceCount = 12;
extern const std::array<TW_SortChoice, kTW_SortChoiceCount> kTW_SortChoices;

// The order of item Index; nothing outside 0..11 (no item chosen).
std::optional<TLG_Browser_SortType> TW_SortCodeOfIndex(int Index);
// The item showing Code; -1 for an order no item offers (the plain name and folder orders, or a
// value outside the sixteen), so the list keeps what it shows.
int TW_SortIndexOfCode(int Code);
QStringList TW_SortChoiceTexts();

// ---- Caption lines: combo item index = menu item index -> caption flag. The flags do not follow
// the item order. The picture size line has no control and keeps its stored value.
struct TW_CaptionChoice {
  const char16_t* ComboText;  // item of the caption chooser (with its leading blank)
  const char16_t* MenuText;   // item of the "Captions" menu
  const char16_t* MenuName;   // object name of that menu item
  TLG_Thumb_CaptionsSetting Flag;
};
inline constexpr int kTW_CaptionChoiceCount = 7;
extern const std::array<TW_CaptionChoice, kTW_CaptionChoiceCount> kTW_CaptionChoices;
inline const QString kTW_NoCaptionsText = QStringLiteral("No Captions");

QStringList TW_CaptionComboTexts();
// Whether item Index is ticked for Captions; false outside 0..6.
bool TW_CaptionChecked(TLG_Thumb_CaptionsSettings Captions, int Index);
// Captions with item Index's flag set or cleared; unchanged outside 0..6.
TLG_Thumb_CaptionsSettings TW_CaptionsWithItem(TLG_Thumb_CaptionsSettings Captions, int Index,
                                               bool Checked);
// Captions with every item's flag taken from Checked (bit i = item i); the flags no item
// controls keep their values.
TLG_Thumb_CaptionsSettings TW_CaptionsFromChecks(TLG_Thumb_CaptionsSettings Captions,
                                                 std::uint8_t CheckedItems);

// ---- Filter list: item index = stored filter type.
inline constexpr int kTW_FilterTypeCount = 7;
inline constexpr std::uint8_t kTW_FilterAdvanced = 6;
extern const std::array<const char16_t*, kTW_FilterTypeCount> kTW_FilterTypeTexts;
QStringList TW_FilterTypeTexts();

// ---- "More recent than" steps: slider position 1..10 = stored step + 1.
inline constexpr int kTW_RecencyStepCount = 10;
extern const std::array<const char16_t*, kTW_RecencyStepCount> kTW_RecencyLabels;
// The label of slider position Position; nothing outside 1..10.
std::optional<QString> TW_RecencyLabelOfPosition(int Position);
