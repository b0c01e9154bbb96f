/*
 * Forwards each of the three item queries unchanged to the grid's item lists it refers to.
 */
#include "app/import/import_items.h"

#include "thumbs/core/lumigrid_item_lists.h"

int TTW_ItemListsImportItems::ItemCount() const { return Lists_.ItemCount(); }

const QList<TThumbEx*>& TTW_ItemListsImportItems::VisibleItems() const {
  return Lists_.VisibleItems();
}

const QList<TThumbEx*>& TTW_ItemListsImportItems::CheckedItems() const {
  return Lists_.CheckedItems();
}
