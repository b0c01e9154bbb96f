/*
 * Lookup tables whose array order is the item order of the main window's sort, caption, filter and
 * recency controls. Every accessor checks its index against the table size and returns nothing,
 * -1, false or its input unchanged when the index is out of range, so a control with no selection
 * (index -1) never reaches the settings.
 */
#include "app/settings/view_choices.h"

// Each field appears ascending ("-->") and then descending ("<--"), so item 2i and item 2i+1 share
// one field.
const std::array<TW_SortChoice, kTW_SortChoiceCount> kTW_SortChoices = {{
    {u"Sort: Name -->", stNameNaturalA},
    {u"Sort: Name <--", stNameNaturalD},
    {u"Sort: Date -->", stDateA},
    {u"Sort: Date <--", stDateD},
    {u"Sort: EXIF Date -->", stEXIFDateA},
    {u"Sort: EXIF Date <--", stEXIFDateD},
    {u"Sort: Size -->", stSizeA},
    {u"Sort: Size <--", stSizeD},
    {u"Sort: Folder -->", stFolderNaturalA},
    {u"Sort: Folder <--", stFolderNaturalD},
    {u"Sort: File Type -->", stFileTypeA},
    {u"Sort: File Type <--", stFileTypeD},
}};

std::optional<TLG_Browser_SortType> TW_SortCodeOfIndex(int Index) {
  if (Index < 0 || Index >= kTW_SortChoiceCount) return std::nullopt;
  return kTW_SortChoices[std::size_t(Index)].Code;
}

int TW_SortIndexOfCode(int Code) {
  // Linear search that returns the first match. Comparing as int lets any stored value, valid
  // order or not, be looked up.
  for (int i = 0; i < kTW_SortChoiceCount; ++i)
    if (int(kTW_SortChoices[std::size_t(i)].Code) == Code) return i;
  return -1;
}

QStringList TW_SortChoiceTexts() {
  QStringList texts;
  // Texts are added in table order, so list position i is table entry i.
  for (const auto& c : kTW_SortChoices) texts << QString::fromUtf16(c.Text);
  return texts;
}

// Each entry holds the combo text, the menu text, the menu item's object name and the flag it
// controls.
const std::array<TW_CaptionChoice, kTW_CaptionChoiceCount> kTW_CaptionChoices = {{
    {u" Name", u"Name", u"Name1", cap_ShowFileName},
    {u" Date", u"Date", u"Date1", cap_ShowDateTime},
    {u" Exif Date", u"Exif Date", u"ExifDate1", cap_ShowEXIFDateTime},
    {u" Size", u"Size", u"Size1", cap_ShowFileSize},
    {u" Title", u"Title", u"Title1", cap_ShowEXIF_XPTitle},
    {u" Author", u"Author", u"Author1", cap_ShowEXIF_XPAuthor},
    {u" Comment", u"Comment", u"Comment1", cap_ShowEXIF_XPComment},
}};

QStringList TW_CaptionComboTexts() {
  QStringList texts;
  for (const auto& c : kTW_CaptionChoices) texts << QString::fromUtf16(c.ComboText);
  return texts;
}

bool TW_CaptionChecked(TLG_Thumb_CaptionsSettings Captions, int Index) {
  if (Index < 0 || Index >= kTW_CaptionChoiceCount) return false;
  return Captions.contains(kTW_CaptionChoices[std::size_t(Index)].Flag);
}

TLG_Thumb_CaptionsSettings TW_CaptionsWithItem(TLG_Thumb_CaptionsSettings Captions, int Index,
                                               bool Checked) {
  if (Index >= 0 && Index < kTW_CaptionChoiceCount)
    Captions.setMember(kTW_CaptionChoices[std::size_t(Index)].Flag, Checked);
  return Captions;
}

TLG_Thumb_CaptionsSettings TW_CaptionsFromChecks(TLG_Thumb_CaptionsSettings Captions,
                                                 std::uint8_t CheckedItems) {
  // Only bits 0..6 are read and bit 7 is ignored. Example: CheckedItems 5 (binary 101) turns Name
  // and Exif Date on and the other five items off.
  for (int i = 0; i < kTW_CaptionChoiceCount; ++i)
    Captions = TW_CaptionsWithItem(Captions, i, (CheckedItems >> i) & 1u);
  return Captions;
}

// Position in this array is the stored Filter.Type code, from 0 to 6.
const std::array<const char16_t*, kTW_FilterTypeCount> kTW_FilterTypeTexts = {
    u"None Selected", u"Std Formats", u"Custom Formats", u"RAW",
    u"Non RAW",       u"Movies",      u"Advanced Filter"};

QStringList TW_FilterTypeTexts() {
  QStringList texts;
  for (const char16_t* t : kTW_FilterTypeTexts) texts << QString::fromUtf16(t);
  return texts;
}

const std::array<const char16_t*, kTW_RecencyStepCount> kTW_RecencyLabels = {
    u"1 year", u"6 months", u"3 months", u"2 months", u"1 month",
    u"3 weeks", u"2 weeks", u"1 week",   u"3 days",   u"1 day"};

std::optional<QString> TW_RecencyLabelOfPosition(int Position) {
  // Position 1 gives "1 year" (step 0) and position 10 gives "1 day" (step 9).
  if (Position < 1 || Position > kTW_RecencyStepCount) return std::nullopt;
  return QString::fromUtf16(kTW_RecencyLabels[std::size_t(Position - 1)]);
}
