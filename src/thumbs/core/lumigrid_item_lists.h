#pragma once
// The five item lists of the thumbnail grid and every operation that changes them.
//
//   AllItems            every item, in list order (the sort order after a sort); owns them
//   VisibleItems        the items that pass the current filter, always in AllItems order
//   SelectedItems       the selected items, in the order they were selected
//   CheckedItems        the checked items, in the order they were checked
//   RotationMarkedItems the items whose rotation mark is not "no turn"
//
// Invariants: an item is in VisibleItems exactly when its Visible is set, in SelectedItems
// exactly when Selected, in CheckedItems exactly when Checked, in RotationMarkedItems exactly
// when Rotation is not rotNone; no list holds an item twice; every listed item is in AllItems.
// The items keep them themselves: their setters tell this object (it is their TThumbOwner).
// CheckInvariants() verifies all of it.
//
// Positions in VisibleItems ("visible indices") are what events, layout and selection use.
// Nothing here paints: the grid wraps the operations that end with a repaint.
// Main thread only.
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

#include "thumbs/core/thumb.h"

class TLumigridItemLists : public TThumbOwner {
 public:
  TLumigridItemLists();
  ~TLumigridItemLists() override;  // frees every item
  TLumigridItemLists(const TLumigridItemLists&) = delete;
  TLumigridItemLists& operator=(const TLumigridItemLists&) = delete;

  // ---- The lists (read-only views)
  const QList<TThumbEx*>& AllItems() const { return All_; }
  const QList<TThumbEx*>& VisibleItems() const { return Visible_; }
  const QList<TThumbEx*>& SelectedItems() const { return Selected_; }
  const QList<TThumbEx*>& CheckedItems() const { return Checked_; }
  const QList<TThumbEx*>& RotationMarkedItems() const { return Marked_; }

  int ItemCount() const { return int(All_.size()); }
  int VisibleCount() const { return int(Visible_.size()); }
  int SelectedCount() const { return int(Selected_.size()); }
  int CheckedCount() const { return int(Checked_.size()); }
  int RotationMarkedCount() const { return int(Marked_.size()); }

  // Visible index of the selection anchor: the item selected last, or after an unselection the
  // last remaining entry of SelectedItems (-1 when that one is hidden or none remains).
  int AnchorIndex = -1;

  // ---- The update lock: a flag, not a counter (an inner EndUpdate ends an outer BeginUpdate).
  void BeginUpdate() { UpdateLocked = true; }
  void EndUpdate() { UpdateLocked = false; }
  bool UpdateLocked = false;

  // ---- Access. GetItem/GetSelectedItem/GetCheckedItem return null for a bad index.
  TThumbEx* GetItem(int Index) const;
  TThumbEx* GetVisibleItem(int Index) const;
  TThumbEx* GetSelectedItem(int Index) const;
  TThumbEx* GetCheckedItem(int Index) const;
  bool Contains(const TThumbEx* Item) const { return Member_.contains(Item); }

  // The visible item whose FileName_Full equals FileName: the first exact match, else the first
  // match ignoring case (names on Linux are case-sensitive, so an exact one always wins).
  TThumbEx* FindVisibleItem(const QString& FileName) const;
  int FindVisibleIndex(const QString& FileName) const;
  int IndexOfVisibleItem(const TThumbEx* Item) const;
  int IndexOfItem(const TThumbEx* Item) const;

  // ---- Index conversions: -1 for an index outside the source list or an item absent from
  // the target list.
  int VisibleToAllIndex(int VisibleIndex) const;
  int AllToVisibleIndex(int Index) const;
  int AllToSelectedIndex(int Index) const;
  int AllToCheckedIndex(int Index) const;
  int AllToRotationMarkedIndex(int Index) const;
  int SelectedToVisibleIndex(int SelectedIndex) const;
  int CheckedToVisibleIndex(int CheckedIndex) const;
  int VisibleToSelectedIndex(int VisibleIndex) const;

  // ---- Selection, check and rotation by visible index; an index outside VisibleItems does
  // nothing. Ranges take their bounds in either order.
  void SelectItem(int I);
  void UnselectItem(int I);
  void ToggleSelected(int I);
  bool IsVisibleItemSelected(int I) const;
  void SetItemChecked(int I, bool Value);
  void SetItemRotation(int I, std::uint8_t Mark);
  void SelectRange(int First, int Last);
  void UnselectRange(int First, int Last);
  void ToggleSelectRange(int First, int Last);
  void ToggleCheckRange(int First, int Last);
  void ClearSelection();  // last to first
  void SelectAllNoRepaint();
  void CheckAllNoRepaint(bool Value);
  void SetAllRotationsNoRepaint(std::uint8_t Mark);

  // List := the items of visible indices First..Last that are selected (Kind 0), checked
  // (Kind 1) or all of them (any other Kind).
  void CollectShownItems(QList<TThumbEx*>& List, int Kind, int First, int Last) const;

  // The qualifying visible index nearest to Index (Kind 0 selected, 1 checked, else any),
  // the one before on a tie; -1 when Index is outside VisibleItems or nothing qualifies.
  int FindNearestMarked(int Index, int Kind) const;

  // ---- Items
  // A new item assigned from Template (whose Owner must be this object, see PrepareTemplate of
  // the grid) is appended, then made visible/checked through its setters so the lists follow.
  TThumbEx* AddItem(const TThumbEx& Template, bool Visible, bool Checked);
  // Takes ownership of Item (already filled, Owner set to this) and puts it at AllIndex of
  // AllItems (appended when AllIndex is outside 0..ItemCount-1). The other lists do NOT take it
  // in: the caller sets the flags through the setters afterwards. Used to move items.
  void InsertItem(int AllIndex, TThumbEx* Item);
  // The loader's bulk list building: appended to AllItems (and CheckedItems when Checked is
  // set) directly; VisibleItems is left to the filter that follows.
  void AppendBulk(TThumbEx* Item);

  // Removes and frees the item at Index of AllItems (nothing for a bad index). Clears the anchor
  // when it was the anchor item. No repaint.
  void RemoveItemAt(int Index);
  void RemoveItem(TThumbEx* Item);
  void Clear();  // frees every item; anchor -1
  void RemoveCheckedItems();
  void RemoveSelectedItems();
  void RemoveUncheckedItems();  // visible ones only; hidden items stay

  // Rebuilds VisibleItems in AllItems order: an item for which Passes is true becomes visible,
  // any other hidden and, when selected, unselected. The anchor follows its item (its visible
  // index afterwards, -1 when it was hidden). With UseUpdateLock it runs under the update lock
  // and ends it (a flag: an outer BeginUpdate ends too).
  void RebuildVisibleItems(const std::function<bool(TThumbEx*)>& Passes, bool UseUpdateLock);

  // AllItems takes the order of NewOrder, which must hold exactly the same items (a sort).
  // VisibleItems keeps its order until the next filter rebuilds it.
  void ReorderAllItems(const QList<TThumbEx*>& NewOrder);

  // Called with each item just before it is freed: the loader drops it from its queue so no
  // dangling reference remains.
  std::function<void(TThumbEx* Item)> OnItemRemoving;
  // Custom drawing relays: Which is 0 for the frame, 1 the picture, 2 the caption.
  std::function<void(int Which, int VisibleIndex, QPainter& Canvas, QRect R)> OnCustomDraw;

  // Empty when every invariant holds, else a description of the first violation found.
  QString CheckInvariants() const;

  // ---- TThumbOwner: the item callbacks (each does nothing for an item not in AllItems)
  void OnVisibleChanged(TThumbEx* Item) override;
  void OnSelectedChanged(TThumbEx* Item) override;
  void OnCheckedChanged(TThumbEx* Item) override;
  void OnRotationChanged(TThumbEx* Item) override;
  void OnDrawFrame(TThumbEx* Item, QPainter& Canvas, QRect R) override;
  void OnDrawPicture(TThumbEx* Item, QPainter& Canvas, QRect R) override;
  void OnDrawCaption(TThumbEx* Item, QPainter& Canvas, QRect R) override;

 private:
  enum : std::uint8_t { kVisible = 1, kSelected = 2, kChecked = 4, kMarked = 8 };

  bool Has(const TThumbEx* Item, std::uint8_t Bit) const;
  void SetBit(const TThumbEx* Item, std::uint8_t Bit, bool On);
  static void RemoveFromBack(QList<TThumbEx*>& List, TThumbEx* Item);
  void RemoveVisible(TThumbEx* Item);
  void InvalidatePositions() { VisiblePosValid_ = false; AllPosValid_ = false; }
  template <typename Fn>
  void ForRange(int First, int Last, Fn fn);

  QList<TThumbEx*> All_, Visible_, Selected_, Checked_, Marked_;
  // Which lists each item of AllItems is in (every item of AllItems has an entry), so that the
  // callbacks cost O(1) instead of a search of a list.
  QHash<const TThumbEx*, std::uint8_t> Member_;
  // Position caches, rebuilt on demand after a change that moves entries (selecting every item
  // of a big grid must not search VisibleItems once per item).
  mutable QHash<const TThumbEx*, int> VisiblePos_, AllPos_;
  mutable bool VisiblePosValid_ = true, AllPosValid_ = true;
};
