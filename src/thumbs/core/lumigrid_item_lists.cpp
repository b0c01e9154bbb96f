/*
 * Keeps a grid's items in one owning list and four derived lists (visible, selected, checked,
 * rotation-marked), with each item's membership recorded as bits in a per-item table so membership
 * tests need no list search. The On...Changed callbacks run for an item whose flag has changed and
 * add it to or remove it from the matching list. Visible entries stay in the order of all items;
 * the other lists keep the order in which items were flagged. Positions in the full and visible
 * lists are cached in hash tables that are rebuilt lazily after any shift, and the anchor index
 * follows the latest selection. CheckInvariants verifies that lists, bits, flags and caches agree.
 */
#include "thumbs/core/lumigrid_item_lists.h"

#include <QSet>

#include <algorithm>
#include <utility>

namespace {

// Kind 0 tests the selected flag and 1 the checked flag; any other value accepts every item.
bool MatchesKind(const TThumbEx& Item, int Kind) {
  if (Kind == 0) return Item.Selected;
  if (Kind == 1) return Item.Checked;
  return true;
}

// Ends the update lock when a rebuild leaves, also by an exception.
struct UpdateScope {
  TLumigridItemLists& Lists;
  bool Active;
  UpdateScope(TLumigridItemLists& l, bool active) : Lists(l), Active(active) {
    if (Active) Lists.BeginUpdate();
  }
  ~UpdateScope() {
    if (Active) Lists.EndUpdate();
  }
};

}  // namespace

TLumigridItemLists::TLumigridItemLists() = default;

TLumigridItemLists::~TLumigridItemLists() {
  // The items are freed without telling anybody: the lists go with them.
  for (TThumbEx* item : All_) {
    item->Owner = nullptr;
    delete item;
  }
}

// ---- Membership -------------------------------------------------------------------------------

bool TLumigridItemLists::Has(const TThumbEx* Item, std::uint8_t Bit) const {
  // An item absent from the table has no bits, so this is false for foreign or already removed
  // items.
  auto it = Member_.constFind(Item);
  return it != Member_.constEnd() && (it.value() & Bit) != 0;
}

void TLumigridItemLists::SetBit(const TThumbEx* Item, std::uint8_t Bit, bool On) {
  auto it = Member_.find(Item);
  // Bits are kept only for members; a foreign item is ignored.
  if (it == Member_.end()) return;
  it.value() = On ? std::uint8_t(it.value() | Bit) : std::uint8_t(it.value() & ~Bit);
}

void TLumigridItemLists::RemoveFromBack(QList<TThumbEx*>& List, TThumbEx* Item) {
  // Entries usually leave from the back (ClearSelection, undoing the last click), so search
  // from there.
  const qsizetype i = List.lastIndexOf(Item);
  if (i >= 0) List.removeAt(i);
}

void TLumigridItemLists::RemoveVisible(TThumbEx* Item) {
  const qsizetype i = IndexOfVisibleItem(Item);
  // A hidden item (no visible bit) gives -1 and leaves everything unchanged.
  if (i < 0) return;
  Visible_.removeAt(i);
  SetBit(Item, kVisible, false);
  // After the removal, i equals the size only when the item was last; then no other entry moved
  // and only its cache entry is dropped, otherwise every later item shifted down by one and the
  // cache must be rebuilt.
  if (i == Visible_.size()) {
    VisiblePos_.remove(Item);  // the others keep their positions
  } else {
    VisiblePosValid_ = false;
  }
}

// ---- Access -----------------------------------------------------------------------------------

TThumbEx* TLumigridItemLists::GetItem(int Index) const {
  return (Index >= 0 && Index < All_.size()) ? All_[Index] : nullptr;
}

TThumbEx* TLumigridItemLists::GetVisibleItem(int Index) const {
  return (Index >= 0 && Index < Visible_.size()) ? Visible_[Index] : nullptr;
}

TThumbEx* TLumigridItemLists::GetSelectedItem(int Index) const {
  // An out-of-range index trips the assertion in debug builds and gives null otherwise.
  Q_ASSERT(Index >= 0 && Index < Selected_.size());
  return (Index >= 0 && Index < Selected_.size()) ? Selected_[Index] : nullptr;
}

TThumbEx* TLumigridItemLists::GetCheckedItem(int Index) const {
  Q_ASSERT(Index >= 0 && Index < Checked_.size());
  return (Index >= 0 && Index < Checked_.size()) ? Checked_[Index] : nullptr;
}

TThumbEx* TLumigridItemLists::FindVisibleItem(const QString& FileName) const {
  const int i = FindVisibleIndex(FileName);
  return i >= 0 ? Visible_[i] : nullptr;
}

int TLumigridItemLists::FindVisibleIndex(const QString& FileName) const {
  // An exact match anywhere wins over a case-insensitive one: with "A.jpg" at 0 and "a.jpg" at 1,
  // "a.jpg" gives 1 and "A.JPG" gives 0.
  for (qsizetype i = 0; i < Visible_.size(); ++i) {
    if (Visible_[i]->FileName_Full == FileName) return int(i);
  }
  for (qsizetype i = 0; i < Visible_.size(); ++i) {
    if (Visible_[i]->FileName_Full.compare(FileName, Qt::CaseInsensitive) == 0) return int(i);
  }
  return -1;
}

int TLumigridItemLists::IndexOfVisibleItem(const TThumbEx* Item) const {
  // Testing the bit first keeps a lookup for a hidden item from rebuilding the cache.
  if (!Has(Item, kVisible)) return -1;
  // The whole table is rebuilt in one pass after any change that shifted positions; later lookups
  // are hash lookups until the next shift.
  if (!VisiblePosValid_) {
    VisiblePos_.clear();
    VisiblePos_.reserve(Visible_.size());
    for (qsizetype i = 0; i < Visible_.size(); ++i) VisiblePos_.insert(Visible_[i], int(i));
    VisiblePosValid_ = true;
  }
  return VisiblePos_.value(Item, -1);
}

int TLumigridItemLists::IndexOfItem(const TThumbEx* Item) const {
  // Same lazy scheme as IndexOfVisibleItem, for positions in the full list.
  if (!Member_.contains(Item)) return -1;
  if (!AllPosValid_) {
    AllPos_.clear();
    AllPos_.reserve(All_.size());
    for (qsizetype i = 0; i < All_.size(); ++i) AllPos_.insert(All_[i], int(i));
    AllPosValid_ = true;
  }
  return AllPos_.value(Item, -1);
}

// ---- Conversions ------------------------------------------------------------------------------

int TLumigridItemLists::VisibleToAllIndex(int VisibleIndex) const {
  // -1 for an index outside the visible list, and also when the item is not a member.
  const TThumbEx* item = GetVisibleItem(VisibleIndex);
  return item ? IndexOfItem(item) : -1;
}

int TLumigridItemLists::AllToVisibleIndex(int Index) const {
  const TThumbEx* item = GetItem(Index);
  return item ? IndexOfVisibleItem(item) : -1;
}

int TLumigridItemLists::AllToSelectedIndex(int Index) const {
  const TThumbEx* item = GetItem(Index);
  // The bit test skips the linear search for unselected items; the result is the position in
  // selection order, not in grid order.
  return (item && Has(item, kSelected)) ? int(Selected_.indexOf(item)) : -1;
}

int TLumigridItemLists::AllToCheckedIndex(int Index) const {
  const TThumbEx* item = GetItem(Index);
  return (item && Has(item, kChecked)) ? int(Checked_.indexOf(item)) : -1;
}

int TLumigridItemLists::AllToRotationMarkedIndex(int Index) const {
  const TThumbEx* item = GetItem(Index);
  return (item && Has(item, kMarked)) ? int(Marked_.indexOf(item)) : -1;
}

int TLumigridItemLists::SelectedToVisibleIndex(int SelectedIndex) const {
  if (SelectedIndex < 0 || SelectedIndex >= Selected_.size()) return -1;
  return IndexOfVisibleItem(Selected_[SelectedIndex]);
}

int TLumigridItemLists::CheckedToVisibleIndex(int CheckedIndex) const {
  if (CheckedIndex < 0 || CheckedIndex >= Checked_.size()) return -1;
  return IndexOfVisibleItem(Checked_[CheckedIndex]);
}

int TLumigridItemLists::VisibleToSelectedIndex(int VisibleIndex) const {
  const TThumbEx* item = GetVisibleItem(VisibleIndex);
  return (item && Has(item, kSelected)) ? int(Selected_.indexOf(item)) : -1;
}

// ---- Selection, check, rotation ---------------------------------------------------------------

template <typename Fn>
void TLumigridItemLists::ForRange(int First, int Last, Fn fn) {
  // The bounds may come in either order and are clamped to the visible list: First 5 and Last 2
  // with four visible items walks 2 and 3, and a range wholly outside makes no calls.
  const int lo = std::max(0, std::min(First, Last));
  const int hi = std::min(VisibleCount() - 1, std::max(First, Last));
  for (int i = lo; i <= hi; ++i) {
    if (TThumbEx* item = GetVisibleItem(i)) fn(item);
  }
}

void TLumigridItemLists::SelectItem(int I) {
  if (TThumbEx* item = GetVisibleItem(I)) item->SetSelected(true);
}

void TLumigridItemLists::UnselectItem(int I) {
  TThumbEx* item = GetVisibleItem(I);
  // Only a selected item is told, so unselecting an unselected one sets nothing.
  if (item && item->Selected) item->SetSelected(false);
}

void TLumigridItemLists::ToggleSelected(int I) {
  if (TThumbEx* item = GetVisibleItem(I)) item->SetSelected(!item->Selected);
}

bool TLumigridItemLists::IsVisibleItemSelected(int I) const {
  const TThumbEx* item = GetVisibleItem(I);
  return item && item->Selected;
}

void TLumigridItemLists::SetItemChecked(int I, bool Value) {
  if (TThumbEx* item = GetVisibleItem(I)) item->SetChecked(Value);
}

void TLumigridItemLists::SetItemRotation(int I, std::uint8_t Mark) {
  if (TThumbEx* item = GetVisibleItem(I)) item->SetRotation(Mark);
}

void TLumigridItemLists::SelectRange(int First, int Last) {
  ForRange(First, Last, [](TThumbEx* item) { item->SetSelected(true); });
}

void TLumigridItemLists::UnselectRange(int First, int Last) {
  ForRange(First, Last, [](TThumbEx* item) {
    if (item->Selected) item->SetSelected(false);
  });
}

void TLumigridItemLists::ToggleSelectRange(int First, int Last) {
  ForRange(First, Last, [](TThumbEx* item) { item->SetSelected(!item->Selected); });
}

void TLumigridItemLists::ToggleCheckRange(int First, int Last) {
  ForRange(First, Last, [](TThumbEx* item) { item->SetChecked(!item->Checked); });
}

void TLumigridItemLists::ClearSelection() {
  // Walked from the back so each removal takes the last entry, the cheap case of RemoveFromBack;
  // the size test skips indexes that a call left past the end.
  for (qsizetype i = Selected_.size() - 1; i >= 0; --i) {
    if (i < Selected_.size()) Selected_[i]->SetSelected(false);
  }
}

void TLumigridItemLists::SelectAllNoRepaint() {
  // A copy, so the loop runs over a fixed list whatever the setters do to Visible_.
  const QList<TThumbEx*> items = Visible_;
  for (TThumbEx* item : items) item->SetSelected(true);
}

void TLumigridItemLists::CheckAllNoRepaint(bool Value) {
  const QList<TThumbEx*> items = Visible_;
  for (TThumbEx* item : items) item->SetChecked(Value);
}

void TLumigridItemLists::SetAllRotationsNoRepaint(std::uint8_t Mark) {
  const QList<TThumbEx*> items = Visible_;
  for (TThumbEx* item : items) item->SetRotation(Mark);
}

void TLumigridItemLists::CollectShownItems(QList<TThumbEx*>& List, int Kind, int First,
                                           int Last) const {
  List.clear();
  // Clamped but not reordered: First above Last collects nothing. Entries keep visible order.
  const int lo = std::max(0, First);
  const int hi = std::min(VisibleCount() - 1, Last);
  for (int i = lo; i <= hi; ++i) {
    if (MatchesKind(*Visible_[i], Kind)) List.append(Visible_[i]);
  }
}

int TLumigridItemLists::FindNearestMarked(int Index, int Kind) const {
  // -1 for an index outside the visible list or when no item matches Kind; for a Kind other than 0
  // or 1 every item matches, so Index itself comes back.
  if (Index < 0 || Index >= VisibleCount()) return -1;
  int back = -1;
  for (int i = Index; i >= 0; --i) {
    if (MatchesKind(*Visible_[i], Kind)) {
      back = i;
      break;
    }
  }
  int fwd = -1;
  for (int i = Index; i < VisibleCount(); ++i) {
    if (MatchesKind(*Visible_[i], Kind)) {
      fwd = i;
      break;
    }
  }
  if (fwd < 0) return back;
  if (back < 0) return fwd;
  // A tie goes backward: Index 5 with matches at 3 and 7 gives 3; a matching Index is found by
  // both searches and returned.
  return (Index - back <= fwd - Index) ? back : fwd;
}

// ---- Items ------------------------------------------------------------------------------------

TThumbEx* TLumigridItemLists::AddItem(const TThumbEx& Template, bool Visible, bool Checked) {
  auto* item = new TThumbEx;
  // The item joins All_ with no membership bits before its flags are copied, so the callbacks
  // below find it a member.
  InsertItem(-1, item);
  item->Assign(Template);
  // Owner is written again after Assign, so whatever Assign copied from Template, the item points
  // to these lists.
  item->Owner = this;
  // Assign copies the flags silently; bring the lists in line with them before the two that
  // are asked for.
  OnSelectedChanged(item);
  OnRotationChanged(item);
  item->SetVisible(Visible);
  item->SetChecked(Checked);
  return item;
}

void TLumigridItemLists::InsertItem(int AllIndex, TThumbEx* Item) {
  // A null or already listed item is ignored; a new member starts with no bits whatever its flags,
  // so it is in none of the derived lists yet.
  if (!Item || Member_.contains(Item)) return;
  Item->Owner = this;
  Member_.insert(Item, 0);
  // An index out of range, -1 included, appends. Only an append keeps the position cache valid, by
  // adding the one new entry; an insert shifts every later item.
  if (AllIndex < 0 || AllIndex >= All_.size()) {
    All_.append(Item);
    if (AllPosValid_) AllPos_.insert(Item, int(All_.size() - 1));
  } else {
    All_.insert(AllIndex, Item);
    AllPosValid_ = false;
  }
}

void TLumigridItemLists::AppendBulk(TThumbEx* Item) {
  // Only the Checked flag is brought into the lists here; visible, selected and rotation-marked
  // state stay unlisted until RebuildVisibleItems or the item callbacks add them.
  if (!Item || Member_.contains(Item)) return;
  InsertItem(-1, Item);
  if (Item->Checked) {
    Checked_.append(Item);
    SetBit(Item, kChecked, true);
  }
}

void TLumigridItemLists::RemoveItemAt(int Index) {
  TThumbEx* item = GetItem(Index);
  if (!item) return;
  // The item leaves every derived list before OnItemRemoving runs, so the callback sees it only in
  // All_ and the membership table.
  if (Has(item, kSelected)) {
    RemoveFromBack(Selected_, item);
    // Compared while the item is still visible, since IndexOfVisibleItem gives -1 once
    // RemoveVisible has run.
    if (IndexOfVisibleItem(item) == AnchorIndex) AnchorIndex = -1;
  }
  if (Has(item, kChecked)) RemoveFromBack(Checked_, item);
  if (Has(item, kMarked)) RemoveFromBack(Marked_, item);
  RemoveVisible(item);
  if (OnItemRemoving) OnItemRemoving(item);
  All_.removeAt(Index);
  Member_.remove(item);
  // Removing the last item shifts no other, so only its cache entry goes.
  if (Index == All_.size()) {
    AllPos_.remove(item);
  } else {
    AllPosValid_ = false;
  }
  item->Owner = nullptr;
  delete item;
}

void TLumigridItemLists::RemoveItem(TThumbEx* Item) { RemoveItemAt(IndexOfItem(Item)); }

void TLumigridItemLists::Clear() {
  // All_ and every other list are emptied before the callbacks, so each OnItemRemoving sees empty
  // lists; the empty caches are then correct and marked valid.
  const QList<TThumbEx*> items = std::exchange(All_, {});
  Visible_.clear();
  Selected_.clear();
  Checked_.clear();
  Marked_.clear();
  Member_.clear();
  VisiblePos_.clear();
  AllPos_.clear();
  VisiblePosValid_ = AllPosValid_ = true;
  AnchorIndex = -1;
  for (TThumbEx* item : items) {
    if (OnItemRemoving) OnItemRemoving(item);
    item->Owner = nullptr;
    delete item;
  }
}

void TLumigridItemLists::RemoveCheckedItems() {
  // Back to front, with the size test guarding against the list shrinking by more than one entry
  // during a call.
  for (qsizetype i = Checked_.size() - 1; i >= 0; --i) {
    if (i < Checked_.size()) RemoveItem(Checked_[i]);
  }
}

void TLumigridItemLists::RemoveSelectedItems() {
  // Same walk as RemoveCheckedItems, over the selection.
  for (qsizetype i = Selected_.size() - 1; i >= 0; --i) {
    if (i < Selected_.size()) RemoveItem(Selected_[i]);
  }
}

void TLumigridItemLists::RemoveUncheckedItems() {
  // Only visible unchecked items go; hidden items stay whatever their check.
  for (qsizetype i = Visible_.size() - 1; i >= 0; --i) {
    if (i < Visible_.size() && !Visible_[i]->Checked) RemoveItem(Visible_[i]);
  }
}

void TLumigridItemLists::ReorderAllItems(const QList<TThumbEx*>& NewOrder) {
  // Refused with nothing changed when the size differs or an entry is not a member.
  if (NewOrder.size() != All_.size()) return;
  for (const TThumbEx* item : NewOrder) {
    if (!Member_.contains(item)) return;
  }
  All_ = NewOrder;
  AllPosValid_ = false;
}

void TLumigridItemLists::RebuildVisibleItems(const std::function<bool(TThumbEx*)>& Passes,
                                             bool UseUpdateLock) {
  // The anchor is saved as a full-list index, since visible indexes mean nothing once the list is
  // emptied.
  const int anchorAll = VisibleToAllIndex(AnchorIndex);
  Visible_.clear();
  // All visible bits are cleared together with the list, so every item counts as unlisted when
  // SetVisible runs.
  for (auto it = Member_.begin(); it != Member_.end(); ++it) {
    it.value() = std::uint8_t(it.value() & ~kVisible);
  }
  VisiblePos_.clear();
  VisiblePosValid_ = true;
  {
    UpdateScope lock(*this, UseUpdateLock);
    // Declared after the lock, so its destructor runs first: the anchor is mapped back to a
    // visible index (-1 if that item is now hidden) before EndUpdate, also on an exception.
    struct AnchorAtEnd {
      TLumigridItemLists& L;
      int A;
      ~AnchorAtEnd() { L.AnchorIndex = L.AllToVisibleIndex(A); }
    } anchor{*this, anchorAll};
    // A copy of All_, walked in full-list order so visible entries arrive in order; an unset
    // Passes hides every item.
    const QList<TThumbEx*> items = All_;
    for (TThumbEx* item : items) {
      if (Passes && Passes(item)) {
        item->SetVisible(true);
      } else {
        item->SetVisible(false);
        // Hidden items lose their selection, so after a rebuild no selected item is out of view.
        if (item->Selected) item->SetSelected(false);
      }
    }
  }
}

// ---- Item callbacks ---------------------------------------------------------------------------

void TLumigridItemLists::OnVisibleChanged(TThumbEx* Item) {
  if (!Member_.contains(Item)) return;
  const bool listed = Has(Item, kVisible);
  if (Item->Visible && !listed) {
    // Keep AllItems order: the place after the last visible item that comes before it in
    // AllItems. VisibleItems is in AllItems order, so a binary search finds it; a filter that
    // rebuilds the list in order always appends.
    const int allIndex = IndexOfItem(Item);
    qsizetype at = Visible_.size();
    // The binary search runs only when the item belongs before the last visible entry. Example:
    // items a,b,c,d with a and d visible; b (index 1) becomes visible, d's index 3 is greater,
    // lower_bound stops at d, and the list becomes a,b,d.
    if (!Visible_.isEmpty() && IndexOfItem(Visible_.last()) > allIndex) {
      auto pos = std::lower_bound(Visible_.cbegin(), Visible_.cend(), allIndex,
                                  [this](const TThumbEx* v, int a) { return IndexOfItem(v) < a; });
      at = pos - Visible_.cbegin();
    }
    Visible_.insert(at, Item);
    SetBit(Item, kVisible, true);
    // Only an entry at the end leaves the other cached positions correct.
    if (at == Visible_.size() - 1) {
      if (VisiblePosValid_) VisiblePos_.insert(Item, int(at));
    } else {
      VisiblePosValid_ = false;
    }
  } else if (!Item->Visible && listed) {
    RemoveVisible(Item);
  }
}

void TLumigridItemLists::OnSelectedChanged(TThumbEx* Item) {
  if (!Member_.contains(Item)) return;
  const bool listed = Has(Item, kSelected);
  // Selected_ grows in selection order; a visible new selection becomes the anchor.
  if (Item->Selected && !listed) {
    Selected_.append(Item);
    SetBit(Item, kSelected, true);
    if (Item->Visible) AnchorIndex = IndexOfVisibleItem(Item);
  } else if (!Item->Selected && listed) {
    RemoveFromBack(Selected_, Item);
    SetBit(Item, kSelected, false);
    // The anchor falls back to the latest remaining selection, and is -1 if there is none or that
    // item is hidden.
    AnchorIndex = Selected_.isEmpty() ? -1 : IndexOfVisibleItem(Selected_.last());
  }
}

void TLumigridItemLists::OnCheckedChanged(TThumbEx* Item) {
  if (!Member_.contains(Item)) return;
  const bool listed = Has(Item, kChecked);
  if (Item->Checked && !listed) {
    Checked_.append(Item);
    SetBit(Item, kChecked, true);
  } else if (!Item->Checked && listed) {
    RemoveFromBack(Checked_, Item);
    SetBit(Item, kChecked, false);
  }
}

void TLumigridItemLists::OnRotationChanged(TThumbEx* Item) {
  if (!Member_.contains(Item)) return;
  const bool listed = Has(Item, kMarked);
  // Any rotation other than rotNone counts as marked.
  const bool marked = Item->Rotation != rotNone;
  if (marked && !listed) {
    Marked_.append(Item);
    SetBit(Item, kMarked, true);
  } else if (!marked && listed) {
    RemoveFromBack(Marked_, Item);
    SetBit(Item, kMarked, false);
  }
}

void TLumigridItemLists::OnDrawFrame(TThumbEx* Item, QPainter& Canvas, QRect R) {
  // The index passed is -1 for a member that is not visible.
  if (Member_.contains(Item) && OnCustomDraw) OnCustomDraw(0, IndexOfVisibleItem(Item), Canvas, R);
}

void TLumigridItemLists::OnDrawPicture(TThumbEx* Item, QPainter& Canvas, QRect R) {
  if (Member_.contains(Item) && OnCustomDraw) OnCustomDraw(1, IndexOfVisibleItem(Item), Canvas, R);
}

void TLumigridItemLists::OnDrawCaption(TThumbEx* Item, QPainter& Canvas, QRect R) {
  if (Member_.contains(Item) && OnCustomDraw) OnCustomDraw(2, IndexOfVisibleItem(Item), Canvas, R);
}

// ---- Invariants -------------------------------------------------------------------------------

QString TLumigridItemLists::CheckInvariants() const {
  // Returns the first broken rule as a message, or an empty string when all hold; the checks only
  // read and leave the lazy caches as they are.
  if (Member_.size() != All_.size()) {
    return QStringLiteral("membership table has %1 entries for %2 items")
        .arg(Member_.size())
        .arg(All_.size());
  }
  QSet<const TThumbEx*> all;
  for (const TThumbEx* item : All_) {
    if (!item) return QStringLiteral("AllItems holds a null entry");
    if (all.contains(item)) return QStringLiteral("AllItems holds an item twice");
    all.insert(item);
    if (!Member_.contains(item)) return QStringLiteral("an item of AllItems has no membership");
    if (item->Owner != this) return QStringLiteral("an item of AllItems has another owner");
  }
  struct ListCheck {
    const char* Name;
    const QList<TThumbEx*>* List;
    std::uint8_t Bit;
    bool (*Flag)(const TThumbEx&);
  };
  const ListCheck checks[] = {
      {"VisibleItems", &Visible_, kVisible, [](const TThumbEx& t) { return t.Visible; }},
      {"SelectedItems", &Selected_, kSelected, [](const TThumbEx& t) { return t.Selected; }},
      {"CheckedItems", &Checked_, kChecked, [](const TThumbEx& t) { return t.Checked; }},
      {"RotationMarkedItems", &Marked_, kMarked,
       [](const TThumbEx& t) { return t.Rotation != rotNone; }},
  };
  // Together these checks make each derived list hold exactly the items whose flag is set, once
  // each, with matching bits.
  for (const ListCheck& c : checks) {
    QSet<const TThumbEx*> seen;
    for (const TThumbEx* item : *c.List) {
      if (!all.contains(item)) return QStringLiteral("%1 holds an item not in AllItems").arg(c.Name);
      if (seen.contains(item)) return QStringLiteral("%1 holds an item twice").arg(c.Name);
      seen.insert(item);
      if (!c.Flag(*item)) return QStringLiteral("%1 holds an item whose flag is clear").arg(c.Name);
    }
    for (qsizetype i = 0; i < All_.size(); ++i) {
      const TThumbEx* item = All_[i];
      const bool bit = (Member_.value(item) & c.Bit) != 0;
      if (bit != seen.contains(item)) {
        return QStringLiteral("%1: membership bit of item %2 is wrong").arg(c.Name).arg(i);
      }
      if (c.Flag(*item) && !bit) {
        return QStringLiteral("%1 lacks item %2 whose flag is set").arg(c.Name).arg(i);
      }
    }
  }
  int lastAll = -1;
  for (qsizetype v = 0; v < Visible_.size(); ++v) {
    // Strictly rising full-list positions mean visible order follows All_ with no duplicates.
    const int a = int(All_.indexOf(Visible_[v]));
    if (a <= lastAll) return QStringLiteral("VisibleItems is out of AllItems order at %1").arg(v);
    lastAll = a;
  }
  // An invalid cache may be stale; only a valid one must match.
  if (VisiblePosValid_) {
    for (qsizetype v = 0; v < Visible_.size(); ++v) {
      if (VisiblePos_.value(Visible_[v], -1) != v) {
        return QStringLiteral("visible position cache is wrong at %1").arg(v);
      }
    }
  }
  if (AllPosValid_) {
    for (qsizetype i = 0; i < All_.size(); ++i) {
      if (AllPos_.value(All_[i], -1) != i) {
        return QStringLiteral("item position cache is wrong at %1").arg(i);
      }
    }
  }
  // -1 means no anchor.
  if (AnchorIndex < -1) return QStringLiteral("AnchorIndex is below -1");
  return {};
}
