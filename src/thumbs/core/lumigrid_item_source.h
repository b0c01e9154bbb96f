#pragma once
// What the shell processor needs of the thumbnail grid: its item lists and the item lookup.
// The grid implements it; tests implement it with a handful of items. Kept minimal on purpose
// so that the naming, selection and file operations can be built and tested without widgets.
// Everything here is called on the main thread only.
#include <QList>
#include <QString>

#include "thumbs/core/thumb.h"

namespace tw {
class CameraDevice;
}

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

  // ---- Used by the file operations; the defaults suit a source without these abilities.
  // The item at Index of the list of all items; null when Index is out of range.
  virtual TThumbEx* AllItemAt(qsizetype Index) const { return nullptr; }
  // The grid's update lock around bulk changes of its items (a flag, not a counter).
  virtual void BeginUpdate() {}
  virtual void EndUpdate() {}
  // Adds the file as a new item (a picture the program wrote beside the shown ones); returns
  // the new item, null when none was added.
  virtual TThumbEx* AddFile(const QString& FileName) { return nullptr; }
  // Item's file was rewritten in place (turned). A rewrite keeps the file's name and
  // modification time and may keep its size, so nothing the next listing compares shows the
  // change: the source forgets the item's thumbnail, here and in its cache, so that the next
  // load reads the file again.
  virtual void PictureRewritten(TThumbEx* Item) {}
  // The camera the device items come from; null when none is open.
  virtual tw::CameraDevice* Device() const { return nullptr; }
};
