#pragma once
// What the shell processor needs of the thumbnail grid: its item lists and the item lookup.
// The grid implements it; tests implement it with a handful of items. Kept minimal on purpose
// so that the naming, selection and file operations can be built and tested without widgets.
// Everything here is called on the main thread only.
#include <QList>
#include <QString>

#include "thumbs/core/thumb.h"

class TLumigridItemSource {
 public:
  virtual ~TLumigridItemSource() = default;

  // The grid's lists: visible items in display order, selected items in selection order,
  // checked items, and items marked for rotation.
  virtual const QList<TThumbEx*>& VisibleItems() const = 0;
  virtual const QList<TThumbEx*>& SelectedItems() const = 0;
  virtual const QList<TThumbEx*>& CheckedItems() const = 0;
  virtual const QList<TThumbEx*>& RotationMarkedItems() const = 0;

  // Position of Item in the list of all items (the sort order), -1 when it is not there.
  // Device pictures are named by it ("***WIA***" + position) so file operations find them.
  virtual qsizetype AllItemsIndexOf(const TThumbEx* Item) const = 0;

  // The visible item whose full name equals FileName: the exact name first, a case-insensitive
  // match only when there is no exact one (Linux names are case-sensitive). Null when none.
  virtual TThumbEx* FindVisibleItem(const QString& FileName) const = 0;
};
