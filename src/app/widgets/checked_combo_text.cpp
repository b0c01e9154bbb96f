#include "app/widgets/checked_combo_text.h"

#include <QStringList>
#include <algorithm>

bool CheckComboContainsPart(const QString& Item, const QString& T) {
  // The whole text first: an item that itself holds commas is found as well.
  if (Item == T) return true;
  const QStringList parts = T.split(u',');
  return std::any_of(parts.cbegin(), parts.cend(), [&Item](const QString& p) { return p == Item; });
}

TCheckComboAdd CheckComboAddToText(const QString& Item, QString& T) {
  if (T.size() + Item.size() + 1 >= kCheckComboTextLimit) return TCheckComboAdd::NoRoom;
  if (T.isEmpty()) {
    T = Item;
    return TCheckComboAdd::Added;
  }
  if (CheckComboContainsPart(Item, T)) return TCheckComboAdd::AlreadyThere;
  T += u',' + Item;
  return TCheckComboAdd::Added;
}

bool CheckComboRemoveFromText(const QString& Item, QString& T) {
  if (T.isEmpty()) return false;
  const QString part = u',' + Item + u',';
  const QString framed = u',' + T + u',';
  const qsizetype at = framed.indexOf(part);
  if (at < 0) return false;
  // Keep the comma before the part and drop the part with its own comma after it; then take
  // off the framing commas again.
  QString rest = framed.left(at) + framed.mid(at + part.size() - 1);
  rest = rest.size() <= 2 ? QString() : rest.mid(1, rest.size() - 2);
  if (rest == T) return false;
  T = rest;
  return true;
}

QString CheckComboQuotedText(const QString& T, TCHBQuoteStyle Style) {
  if (T.isEmpty() || Style == qsNone) return T;
  const QString q = Style == qsSingle ? QStringLiteral("'") : QStringLiteral("\"");
  QString inner = T;
  inner.replace(u',', q + u',' + q);
  return q + inner + q;
}

int CheckComboDropDownLines(int Lines, int Columns, int Count) {
  if (Columns > 1) Lines = Count / Columns + 1;
  return std::clamp(Lines, 1, 1000);
}
