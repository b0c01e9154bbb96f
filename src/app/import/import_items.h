#pragma once
// What the import planning reads of the thumbnail grid: how many items it holds, which are
// visible (pass the filter, in display order) and which are checked (hidden ones included).
// The grid's widget-free item lists satisfy it through TTW_ItemListsImportItems, so the planning
// never sees a widget; tests hand it their own lists. Main thread only.
#include <QList>

#include "thumbs/core/thumb.h"

class TLumigridItemLists;

class TTW_ImportItems {
 public:
  virtual ~TTW_ImportItems() = default;
  virtual int ItemCount() const = 0;  // every item, hidden ones too
  virtual const QList<TThumbEx*>& VisibleItems() const = 0;
  virtual const QList<TThumbEx*>& CheckedItems() const = 0;
};

// The grid's own item lists as the planning's item source (not owned; they outlive this).
class TTW_ItemListsImportItems : public TTW_ImportItems {
 public:
  explicit TTW_ItemListsImportItems(const TLumigridItemLists& Lists) : Lists_(Lists) {}
  int ItemCount() const override;
  const QList<TThumbEx*>& VisibleItems() const override;
  const QList<TThumbEx*>& CheckedItems() const override;

 private:
  const TLumigridItemLists& Lists_;
};
