/*
 * Decides which grid items pass a filter, either a file mask matched against each item's full file
 * name or the application's compare callback. It returns the passing items in input order, or
 * gives predicates that capture the mask or callback by value.
 */
#include "thumbs/core/lumigrid_filter.h"

#include "thumbs/core/lumigrid_utils.h"

bool PassesWildcardFilter(const TThumbEx* Item, QStringView Mask) {
  return Item != nullptr && MatchesFilter(Item->FileName_Full, Mask);
}

bool PassesSearchCompare(TThumbEx* Item, const TLumigridOnSearchCompare& Compare) {
  if (!Item || !Compare) return false;
  bool compareresult = false;
  Compare(Item, -1, compareresult);
  return compareresult;
}

QList<TThumbEx*> WildcardFilterVisible(const QList<TThumbEx*>& All, QStringView Mask) {
  QList<TThumbEx*> out;
  for (TThumbEx* item : All)
    if (PassesWildcardFilter(item, Mask)) out.append(item);
  return out;
}

std::optional<QList<TThumbEx*>> PredicateFilterVisible(const QList<TThumbEx*>& All,
                                                       const TLumigridOnSearchCompare& Compare) {
  // An unset callback gives no list at all, so the caller can keep its current visible items
  // instead of showing none.
  if (!Compare) return std::nullopt;
  QList<TThumbEx*> out;
  for (TThumbEx* item : All)
    if (PassesSearchCompare(item, Compare)) out.append(item);
  return out;
}

std::function<bool(TThumbEx*)> WildcardFilterPredicate(const QString& Mask) {
  return [Mask](TThumbEx* item) { return PassesWildcardFilter(item, Mask); };
}

std::function<bool(TThumbEx*)> SearchComparePredicate(const TLumigridOnSearchCompare& Compare) {
  return [Compare](TThumbEx* item) { return PassesSearchCompare(item, Compare); };
}
