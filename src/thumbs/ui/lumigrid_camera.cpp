// The grid's camera browse: the grid side of BrowseCameraDevice (core/camera_browse.h).
#include <QPointer>
#include <QThread>

#include <exception>

#include "thumbs/core/camera_browse.h"
#include "thumbs/ui/lumigrid.h"

namespace {

// The grid as the browse sees it. A separate small object because several of the host's names
// (RedrawItem, Relayout, SortItems) are the grid's own with other parameters.
class GridCameraHost final : public TCameraBrowseHost {
 public:
  explicit GridCameraHost(TLumigrid& Grid) : G(Grid) {}

  TThumbEx* AddDeviceItem() override { return G.AddItem(false, true); }
  const QList<TThumbEx*>& AllItems() const override { return G.Lists().AllItems(); }
  const QList<TThumbEx*>& VisibleItems() const override { return G.Lists().VisibleItems(); }
  void BeginUpdate() override { G.BeginUpdate(); }
  void EndUpdate() override { G.EndUpdate(); }
  void Relayout() override { G.Relayout(true); }
  void RedrawItem(int VisibleIndex) override { G.RedrawItem(VisibleIndex, true); }
  void DeviceItemsShown() override {
    if (G.OnInitialized) G.OnInitialized(&G, bmWiaDevice);
  }
  void LoadProgress(int Position, int Min, int Max) override {
    if (G.OnLoadProgress) G.OnLoadProgress(&G, Position, Min, Max);
  }
  void SortItems() override { G.SortItems(G.SortType()); }
  void Pause(int Milliseconds) override {
    if (G.CameraPause) {
      // A copy: the pause may free the grid (and its function) while it runs.
      const auto pause = G.CameraPause;
      pause(Milliseconds);
    } else {
      TCameraBrowseHost::Pause(Milliseconds);
    }
  }

 private:
  TLumigrid& G;
};

}  // namespace

void TLumigrid::BrowseWiaDevice(int DeviceIndex) {
  QString error;
  std::shared_ptr<tw::CameraDevice> device = OpenCameraByIndex(DeviceIndex, &error);
  BrowseDevice(std::move(device), DeviceIndex);
  if (WiaError.isEmpty()) WiaError = error;
}

void TLumigrid::BrowseDevice(std::shared_ptr<tw::CameraDevice> Device, int DeviceIndex) {
  BeginBrowse();  // stops loading; this browse's skipped names are counted afresh
  const int serial = BrowseSerial_;
  if (OnStartedLoading) OnStartedLoading(this);
  RemoveDeviceItems();
  ReloadAllFolders = false;
  WiaStopRequested = false;
  WiaDeviceIndex = DeviceIndex;
  WiaError.clear();
  // A browse still running further up the stack (this one was started from one of its
  // event-loop turns) ends without touching the grid again.
  if (CameraControl_) CameraControl_->Supersede();
  auto control = std::make_shared<TCameraBrowseControl>();
  CameraControl_ = control;
  WiaIO_ = Device;

  GridCameraHost host(*this);
  std::exception_ptr error;
  TCameraBrowseOutcome outcome;
  try {
    outcome = BrowseCameraDevice(host, Device, control);
  } catch (...) {
    error = std::current_exception();
  }
  // Superseded: a newer browse owns the grid's state now, or the grid is gone.
  if (control->Superseded()) {
    if (error) std::rethrow_exception(error);
    return;
  }
  CameraControl_.reset();
  WiaItems = std::move(outcome.Items);
  WiaError = outcome.Error;
  // Pictures the camera holds under names that are not text are said once, as a folder
  // browse says them; not when a folder browse began during this one's event-loop turns (it
  // stopped this one, and counts and says its own names).
  if (serial == BrowseSerial_) {
    AddSkippedNames(outcome.SkippedNames);
    const QPointer<TLumigrid> alive(this);
    ReportSkippedNames();  // its handler may free the grid
    if (!alive) {
      if (error) std::rethrow_exception(error);
      return;
    }
  }
  if (OnfinishedLoading) OnfinishedLoading(this);
  if (error) std::rethrow_exception(error);
}

void TLumigrid::RemoveDeviceItems() {
  BeginUpdate();
  for (int i = ItemCount() - 1; i >= 0; --i) {
    if (GetItem(i)->IsDeviceItem) RemoveItemAt(i);
  }
  EndUpdate();
  WiaItems.clear();
  Relayout(true);
}
