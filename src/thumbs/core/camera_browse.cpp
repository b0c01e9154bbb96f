#include "thumbs/core/camera_browse.h"

#include <QCoreApplication>
#include <QThread>

void TCameraBrowseHost::Pause(int Milliseconds) {
  if (Milliseconds > 0) QThread::msleep(static_cast<unsigned long>(Milliseconds));
}

void TCameraBrowseHost::ProcessEvents() { QCoreApplication::processEvents(); }

namespace {

// Ends the update lock and relayouts however the block between them ends.
class UpdateLockGuard {
 public:
  explicit UpdateLockGuard(TCameraBrowseHost& Host) : host_(Host) { host_.BeginUpdate(); }
  ~UpdateLockGuard() {
    host_.EndUpdate();
    host_.Relayout();
  }
  UpdateLockGuard(const UpdateLockGuard&) = delete;
  UpdateLockGuard& operator=(const UpdateLockGuard&) = delete;

 private:
  TCameraBrowseHost& host_;
};

}  // namespace

TCameraBrowseOutcome BrowseCameraDevice(TCameraBrowseHost& Host,
                                        std::shared_ptr<tw::CameraDevice> Device,
                                        std::shared_ptr<TCameraBrowseControl> Control) {
  TCameraBrowseOutcome out;
  if (!Control) Control = std::make_shared<TCameraBrowseControl>();
  // Everything the loops use is held here: the grid's own references may be replaced or freed
  // by whatever runs during the event-loop turns.
  const auto superseded = [&Control] { return Control->Superseded(); };

  if (Device) {
    QString error;
    for (const tw::CameraItemRef& ref : Device->ListItems(&error, &out.SkippedNames))
      if (!ref.IsNull()) out.Items.push_back(ref);  // file items only
    out.Error = error;
  } else {
    out.Error = QStringLiteral("No camera to browse.");
  }
  const int count = int(out.Items.size());

  // Items with their facts.
  for (int i = 0; i < count && !Control->StopRequested(); ++i) {
    TThumbEx* item = Host.AddDeviceItem();
    if (item) {
      item->ReadDeviceInfo(*Device, out.Items[size_t(i)]);
      ++out.ItemsMade;
    }
    Host.Pause(tw::kCameraFactsPauseMs);
    Host.ProcessEvents();  // the item may be gone after this: not touched again
    if (superseded()) {
      out.Result = TCameraBrowseResult::Superseded;
      return out;
    }
    Host.LoadProgress(i, 0, count - 1);
  }

  // Show them.
  {
    UpdateLockGuard lock(Host);
    for (TThumbEx* item : Host.AllItems())
      if (item && item->IsDeviceItem && !item->LoadDone) item->SetVisible(true);
  }
  Host.DeviceItemsShown();

  // Their thumbnails. The visible list is read afresh for every step, since the event-loop
  // turns may change it.
  int k = 0;
  for (int v = 0; !Control->StopRequested() && v < Host.VisibleItems().size(); ++v) {
    TThumbEx* item = Host.VisibleItems().at(v);
    if (!item || !item->IsDeviceItem) continue;
    try {
      if (Device) item->LoadFromDevice(*Device, item->DeviceItem);
    } catch (...) {
      item->LoadDone = true;  // never tried again
      throw;
    }
    item->LoadDone = true;
    ++out.ThumbsFetched;
    Host.RedrawItem(v);
    Host.Pause(tw::kCameraThumbPauseMs);
    Host.ProcessEvents();
    if (superseded()) {
      out.Result = TCameraBrowseResult::Superseded;
      return out;
    }
    Host.LoadProgress(k, 0, count - 1);
    ++k;
  }

  Host.Relayout();
  Host.SortItems();
  out.Result = Control->StopRequested() ? TCameraBrowseResult::Stopped : TCameraBrowseResult::Completed;
  return out;
}

std::shared_ptr<tw::CameraDevice> OpenCameraByIndex(int DeviceIndex, QString* Error) {
  if (Error) Error->clear();
  const std::vector<tw::CameraInfo> cameras = tw::ListCameras();
  if (DeviceIndex < 0 || DeviceIndex >= int(cameras.size())) {
    if (Error) *Error = QStringLiteral("There is no camera number %1.").arg(DeviceIndex);
    return nullptr;
  }
  const tw::CameraInfo& info = cameras[size_t(DeviceIndex)];
  return std::shared_ptr<tw::CameraDevice>(tw::OpenCamera(info.model, info.port, Error));
}
