#pragma once
// Browsing a camera: its pictures become grid items, first with their facts, then with the
// camera's own thumbnails. The browse runs on the main thread and lets the event loop run
// between items, so the window stays responsive and the user can stop it, start another
// browse or close the window while it runs. No widgets: the grid plugs in through
// TCameraBrowseHost.
//
// Re-entrancy: whatever runs inside the event-loop turns may stop this browse
// (TCameraBrowseControl::RequestStop: it ends its loops before their next item and finishes as
// a stopped browse), start a new one or free the grid (Supersede: it returns at once and never
// touches the host again). The camera and the control are held by shared pointers, so they
// outlive whatever the nested code does with the grid's own references.
#include <QList>
#include <QString>

#include <memory>
#include <vector>

#include "platform/camera/camera_device.h"
#include "thumbs/core/thumb.h"

// What the browse needs of the grid. Every call comes on the main thread, never after the
// browse was superseded.
class TCameraBrowseHost {
 public:
  virtual ~TCameraBrowseHost() = default;

  // A new item of the grid, hidden and checked (AddItem(False, True)), appended to AllItems.
  virtual TThumbEx* AddDeviceItem() = 0;
  virtual const QList<TThumbEx*>& AllItems() const = 0;
  virtual const QList<TThumbEx*>& VisibleItems() const = 0;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
  virtual void Relayout() = 0;                    // Relayout(True)
  virtual void RedrawItem(int VisibleIndex) = 0;  // RedrawItem(VisibleIndex, True)
  // The device's items have been made and shown: OnInitialized with bmWiaDevice.
  virtual void DeviceItemsShown() = 0;
  // OnLoadProgress(Position, Min, Max).
  virtual void LoadProgress(int Position, int Min, int Max) = 0;
  // SortItems(SortType): reorders AllItems only; the visible list keeps its order.
  virtual void SortItems() = 0;

  // The pause after an item (the camera is not flooded) and the event-loop turn after it.
  // Defaults: QThread::msleep and QCoreApplication::processEvents.
  virtual void Pause(int Milliseconds);
  virtual void ProcessEvents();
};

// One browse's stop flag, shared by the grid and the running browse.
class TCameraBrowseControl {
 public:
  // The grid's StopLoading: the loops end before their next item; the browse still shows the
  // items made so far (their thumbnails stay blank) and finishes normally.
  void RequestStop() { StopRequested_ = true; }
  // A newer browse replaced this one, or the grid is going away: the browse returns at its next
  // check without touching the host again.
  void Supersede() {
    Superseded_ = true;
    StopRequested_ = true;
  }
  bool StopRequested() const { return StopRequested_; }
  bool Superseded() const { return Superseded_; }

 private:
  bool StopRequested_ = false;
  bool Superseded_ = false;
};

enum class TCameraBrowseResult {
  Completed,   // every item made and every thumbnail fetched
  Stopped,     // a stop was requested; the items made so far are shown
  Superseded,  // ended at once for a newer browse (or the grid's end); the host was left alone
};

struct TCameraBrowseOutcome {
  TCameraBrowseResult Result = TCameraBrowseResult::Completed;
  std::vector<tw::CameraItemRef> Items;  // the device's file items, as listed
  int ItemsMade = 0;                     // grid items made by this browse
  int ThumbsFetched = 0;
  QString Error;  // why the device could not be (fully) listed; empty otherwise
  int SkippedNames = 0;  // files the listing left out: their names are not valid text
};

// The browse, after the grid stopped loading, announced the start and removed its previous
// device items:
//  1. the device's file items are listed (a null Device or a listing error lists nothing,
//     or what could be listed, and says why in Error; files whose names are not valid text
//     are left out and counted in SkippedNames);
//  2. for each, while no stop is requested: a hidden, checked item with the item's facts
//     (TThumbEx::ReadDeviceInfo), a pause of tw::kCameraFactsPauseMs, an event-loop turn,
//     LoadProgress(index, 0, count - 1);
//  3. under the update lock, every device item of the grid not loaded yet becomes visible;
//     EndUpdate and Relayout (also after an exception); DeviceItemsShown;
//  4. for each visible device item, while no stop is requested: its thumbnail from the device
//     (TThumb::LoadFromDevice), its loading marked done (also when the load throws), its
//     redraw, a pause of tw::kCameraThumbPauseMs, an event-loop turn, then
//     LoadProgress(k, 0, count - 1) with k counting the thumbnails fetched;
//  5. Relayout; SortItems.
// Exceptions of the item loads reach the caller (the item in hand is marked done first); the
// grid still reports the end of loading in its own finally step. A superseded browse returns
// right after the event-loop turn that superseded it.
TCameraBrowseOutcome BrowseCameraDevice(TCameraBrowseHost& Host,
                                        std::shared_ptr<tw::CameraDevice> Device,
                                        std::shared_ptr<TCameraBrowseControl> Control);

// The camera at DeviceIndex of tw::ListCameras(), opened; null with *Error set when there is
// no such camera or it cannot be opened.
std::shared_ptr<tw::CameraDevice> OpenCameraByIndex(int DeviceIndex, QString* Error = nullptr);
