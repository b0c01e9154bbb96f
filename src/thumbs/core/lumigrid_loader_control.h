#pragma once
// A loader slot: whether a load runs, a restart, a stop that returns with nothing running, and
// a way to drop an item that is about to be freed. TThumbsLoaderControl implements it for hosts
// of the loader other than the grid; the grid drives its TThumbsLoader itself (lumigrid.h).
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
