#pragma once
// The loader's queue of deferred items (OnAddToQue_SetConditions said "later").
//
// It holds the grid's items by pointer but never dereferences one the host no longer lists:
// every entry is checked against the host's AllItems (a pointer comparison) before use, and the
// grid removes an item it is about to free with Forget. Main thread only.
#include <QList>
#include <QSet>

class TThumbEx;
class TThumbsLoaderHost;

class TLoaderQueue {
 public:
  void Append(TThumbEx* Item);
  bool Contains(const TThumbEx* Item) const { return members_.contains(Item); }
  void Forget(const TThumbEx* Item);
  void Clear();
  int Count() const { return int(items_.size()); }
  bool IsEmpty() const { return items_.isEmpty(); }
  // The entries in the order they were deferred (check each with the host before use).
  const QList<TThumbEx*>& Items() const { return items_; }

  // Takes the next item to load off the queue: the first one shown on screen or after it (by
  // visible index from the host's FirstShownIndex), else the oldest entry. Entries the host
  // no longer lists, or whose Queued flag was cleared, are dropped on the way. Null when none
  // is left.
  TThumbEx* TakeNext(const TThumbsLoaderHost& Host);

 private:
  void RemoveAt(int Index);

  QList<TThumbEx*> items_;
  QSet<const TThumbEx*> members_;
};
