#include "app/helpers/view_control_tables.h"

namespace {

constexpr const char16_t* kFilterTexts[] = {u"None Selected", u"Std Formats", u"Custom Formats",
                                            u"RAW",           u"Non RAW",     u"Movies",
                                            u"Advanced Filter"};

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

}  // namespace

std::span<const char16_t* const> TW_FilterComboTexts() { return kFilterTexts; }
std::span<const TW_SortComboRow> TW_SortComboRows() { return kSortRows; }
std::span<const TW_CaptionControlRow> TW_CaptionControlRows() { return kCaptionRows; }

int TW_SortComboIndexOf(TLG_Browser_SortType Code) {
  for (int i = 0; i < int(std::size(kSortRows)); ++i)
    if (kSortRows[i].Code == Code) return i;
  return -1;
}
