#pragma once
// What the thumbnail grid needs of its background loader: whether it runs, a restart, a stop
// that returns with nothing running, and a way to drop an item the grid is about to free. The loader thread
// implements it; the grid holds at most one and works without any (items added directly).
// Main thread only.
class TThumbEx;

class TLumigridLoaderControl {
 public:
  virtual ~TLumigridLoaderControl() = default;

  virtual bool IsRunning() const = 0;
  // Lists every browsed folder of the grid again (keeping unchanged items, refreshing changed
  // ones, adding new and dropping vanished ones) and loads every item not loaded yet.
  virtual void Start() = 0;
  // Ends the run and waits for it; while waiting, the worker's pending synchronised calls are
  // served, so a worker blocked in one never deadlocks the wait. Returns with nothing running.
  virtual void Stop() = 0;
  // Item is about to be freed by the grid: every reference the loader keeps to it (its queue,
  // the item in hand) is dropped, so no dangling pointer survives the removal.
  virtual void ForgetItem(TThumbEx* Item) = 0;
};
