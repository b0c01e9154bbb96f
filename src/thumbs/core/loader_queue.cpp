#include "thumbs/core/loader_queue.h"

#include "thumbs/core/thumb.h"
#include "thumbs/core/thumbs_loader_host.h"

void TLoaderQueue::Append(TThumbEx* Item) {
  if (!Item || members_.contains(Item)) return;
  items_.append(Item);
  members_.insert(Item);
}

void TLoaderQueue::Forget(const TThumbEx* Item) {
  if (!members_.contains(Item)) return;
  RemoveAt(int(items_.indexOf(Item)));
}

void TLoaderQueue::Clear() {
  items_.clear();
  members_.clear();
}

void TLoaderQueue::RemoveAt(int Index) {
  members_.remove(items_.at(Index));
  items_.removeAt(Index);
}

TThumbEx* TLoaderQueue::TakeNext(const TThumbsLoaderHost& Host) {
  const int firstShown = Host.FirstShownIndex();
  int best = -1;
  int bestVisible = -1;
  for (int i = 0; i < items_.size();) {
    TThumbEx* item = items_.at(i);
    // Only a listed item may be looked at; a listed one that is no longer Queued was taken
    // care of elsewhere.
    if (Host.IndexOfItem(item) < 0 || !item->Queued) {
      RemoveAt(i);
      continue;
    }
    const int visible = Host.IndexOfVisibleItem(item);
    if (visible >= firstShown && visible >= 0 && (bestVisible < 0 || visible < bestVisible)) {
      best = i;
      bestVisible = visible;
    }
    ++i;
  }
  if (items_.isEmpty()) return nullptr;
  if (best < 0) best = 0;
  TThumbEx* item = items_.at(best);
  RemoveAt(best);
  return item;
}
