#pragma once
// Which of the grid's items are visible: by a file mask ("*.*", "*.jpg", "[RAW FILES]") or by
// the application's predicate (the grid's OnItemSearchCompare). The functions decide; the grid
// applies the answer to its lists (TLumigridItemLists::RebuildVisibleItems hides, unselects and
// keeps the visible list in the order of all items) and relayouts. No widgets.
#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "thumbs/core/lumigrid_types.h"
#include "thumbs/core/thumb.h"

// The file mask the grid shows everything with.
inline const QString kShowAllFilter = QStringLiteral("*.*");

// True when Item is shown under Mask: MatchesFilter of its full file name, so "*.*" (exactly)
// shows every item, "*" + an extension shows the items with that extension whatever its case
// (a custom format's extension included, e.g. "*.xyz"), "[RAW FILES]" (exactly) the camera RAW
// files, and any other text nothing. A null item is never shown.
bool PassesWildcardFilter(const TThumbEx* Item, QStringView Mask);

// The predicate answer for Item: False for a null item or when Compare is not set; otherwise a
// Boolean that starts False is handed to Compare with the item and idx -1 (the visible list is
// being rebuilt, so no item has a visible position while it is tested), and its value after
// the call is the answer.
bool PassesSearchCompare(TThumbEx* Item, const TLumigridOnSearchCompare& Compare);

// The items of All that Mask shows, in All order.
QList<TThumbEx*> WildcardFilterVisible(const QList<TThumbEx*>& All, QStringView Mask);

// The items of All that Compare accepts, in All order, Compare called once per item in All
// order. Nothing when Compare is not set: the predicate filter then leaves the visible list as
// it is (it does not show every item).
std::optional<QList<TThumbEx*>> PredicateFilterVisible(const QList<TThumbEx*>& All,
                                                       const TLumigridOnSearchCompare& Compare);

// The same decisions as predicates for TLumigridItemLists::RebuildVisibleItems. The mask is
// copied, so the predicate stays valid after the caller's text changes.
std::function<bool(TThumbEx*)> WildcardFilterPredicate(const QString& Mask);
std::function<bool(TThumbEx*)> SearchComparePredicate(const TLumigridOnSearchCompare& Compare);
