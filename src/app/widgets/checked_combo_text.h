#pragma once
// The text of the checked combo box: the ticked items' texts joined by "," in the order they
// were ticked. Kept apart from the widget so that each rule can be checked case by case.
#include <QString>

enum TCHBQuoteStyle { qsNone, qsSingle, qsDouble };

// Joined texts built by ticking one item at a time stay below this many characters.
constexpr int kCheckComboTextLimit = 256;

enum class TCheckComboAdd { Added, NoRoom, AlreadyThere };

// True when Item equals the whole of T or one of its comma-separated parts (case-sensitive).
bool CheckComboContainsPart(const QString& Item, const QString& T);

// Appends Item to T (or makes it T when T is empty). Refused when the result could reach the
// limit (length(T) + length(Item) + 1 >= 256) or when Item already is a part of T; T is then
// unchanged.
TCheckComboAdd CheckComboAddToText(const QString& Item, QString& T);

// Cuts the first part equal to Item out of T, rejoining the rest with single commas. True when
// T changed.
bool CheckComboRemoveFromText(const QString& Item, QString& T);

// T as read through the control: with qsSingle every part in apostrophes ('A','B'), with
// qsDouble in double quotes; an empty text stays empty.
QString CheckComboQuotedText(const QString& T, TCHBQuoteStyle Style);

// How many lines the drop-down shows: Count div Columns + 1 with more than one column,
// otherwise Lines; either way limited to 1..1000.
int CheckComboDropDownLines(int Lines, int Columns, int Count);
