#pragma once
// The camera device layer: what the program needs from a camera (list its pictures, read
// their facts and thumbnails, fetch them into files, delete them after a move), behind one
// small interface. The real implementation talks to libgphoto2 (gphoto2_camera.h); tests and
// other layers' tests use FakeCamera (platform/testing/fake_camera.h).
//
// Threading: a CameraDevice is used from the main thread only. Implementations are not
// thread-safe, and a browse of the device runs on the main thread between event-loop turns.

#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/datetime.h"

namespace tw {

// Pauses of a device browse so that the camera is not flooded and the window stays
// responsive: after reading each item's facts, and after fetching each item's thumbnail.
inline constexpr int kCameraFactsPauseMs = 40;
inline constexpr int kCameraThumbPauseMs = 50;

// One picture on a device, by value: the folder on the device and the file name in it.
// It stays valid across browses (it never points into a list a new browse frees); an item
// that vanished from the device simply gives an error when used.
struct CameraItemRef {
  QString folder;  // absolute device folder, "/" separated, e.g. "/DCIM/100TEST" ("/" for the root)
  QString name;    // file name in that folder, e.g. "IMG_0001.JPG"

  bool IsNull() const { return name.isEmpty(); }
  QString Path() const;  // folder + "/" + name, e.g. "/DCIM/100TEST/IMG_0001.JPG"
  friend bool operator==(const CameraItemRef&, const CameraItemRef&) = default;
};

// What the device says about one item. The name fields are always filled (from the
// reference); the rest only when the device gives them.
struct CameraItemFacts {
  QString name;       // file name without the extension: "IMG_0001"
  QString fullName;   // device path without the extension: "/DCIM/100TEST/IMG_0001"
  QString extension;  // the extension as the device spells it, without a dot: "JPG" ("" if none)
  TDateTime time = kNoDate;  // the item's time (local), kNoDate when the device gives none
  qint64 size = -1;          // bytes, -1 when unknown
  int width = 0;             // picture size in pixels, 0 when unknown
  int height = 0;
};

// Splits a device file name into name and extension at the last dot ("a.b.JPG" -> "a.b",
// "JPG"; "README" -> "README", ""; ".hidden" -> ".hidden", "").
void SplitCameraFileName(const QString& fileName, QString* name, QString* extension);

// Every `QString* error` may be null; when given it is cleared on success and holds a
// message on failure.
class CameraDevice {
 public:
  virtual ~CameraDevice() = default;

  // A name to show for the device (its model).
  virtual QString Name() const = 0;

  // Every file item on every storage of the device, folders walked recursively, folder by
  // folder (the libgphoto2 camera: the files of a folder before its sub-folders, names in
  // case-insensitive order; the fake: the order the items were added). When the device or
  // a folder cannot be listed, *error says why and the items of the folders that could be
  // listed are returned.
  // A file whose name, or the name of a folder above it, is not valid UTF-8 text is left out:
  // every later call names an item by its text, and a lossy text names another item or none
  // (its facts would be empty and its import would fail). *skippedNames (when given) counts
  // those files, so that the caller can say so, as a folder browse does.
  virtual std::vector<CameraItemRef> ListItems(QString* error = nullptr,
                                               int* skippedNames = nullptr) = 0;

  // The item's facts; on failure *error is set and only the name fields are filled.
  virtual CameraItemFacts Facts(const CameraItemRef& item, QString* error = nullptr) = 0;

  // The device's own thumbnail of the item, decoded; a null image when it has none or it
  // cannot be read (never an error to the caller: a missing thumbnail is normal).
  virtual QImage Thumbnail(const CameraItemRef& item) = 0;

  // Fetches the item's bytes into localPath. Never replaces an existing file: the data is
  // written to a temporary file next to the target, synced, checked against the device's
  // size, and only then renamed into place without replacing. On any failure nothing is left
  // at localPath (and no temporary file remains), and false is returned with *error set.
  virtual bool TransferToFile(const CameraItemRef& item, const QString& localPath,
                              QString* error = nullptr) = 0;

  // Fetches and decodes the item; a null image with *error set on failure.
  virtual QImage TransferToImage(const CameraItemRef& item, QString* error = nullptr) = 0;

  // Removes the item from the device. Callers delete only after the local copy is complete.
  virtual bool Delete(const CameraItemRef& item, QString* error = nullptr) = 0;
};

// Moving a picture off a camera: fetch it into localPath, and delete it from the device only
// when the local file is complete (written, synced, and of the size the device reports).
enum class CameraMoveResult {
  Failed,      // nothing fetched; the picture stays on the device
  Moved,       // fetched and deleted from the device
  CopiedOnly,  // fetched, but the picture stays on the device (its size is unknown, or the
               // deletion failed); *error says why
};
CameraMoveResult MoveFromCamera(CameraDevice& device, const CameraItemRef& item,
                                const QString& localPath, QString* error = nullptr);

// A camera that can be opened: its display name, its libgphoto2 model and port.
struct CameraInfo {
  QString name;
  QString model;  // e.g. "Canon EOS 80D", "Directory Browse"
  QString port;   // e.g. "usb:001,004", "disk:/media/card"
  friend bool operator==(const CameraInfo&, const CameraInfo&) = default;
};

// The environment variable that adds one camera to ListCameras() as "model@port", e.g.
// TARNWICK_CAMERA="Directory Browse@disk:/path/to/folder". Autodetection does not see the
// folder-backed driver, so tests and demos add it this way (a setting may do the same
// through ParseCameraSetting).
inline constexpr char kCameraEnvVar[] = "TARNWICK_CAMERA";

// Parses "model@port" (split at the first "@"); nothing when either part is empty.
std::optional<CameraInfo> ParseCameraSetting(const QString& setting);
// The "model@port" text that ParseCameraSetting reads back as camera.
QString FormatCameraSetting(const CameraInfo& camera);

// The cameras libgphoto2 detects, followed by the one named by TARNWICK_CAMERA (if valid and
// not already listed).
std::vector<CameraInfo> ListCameras();

// Opens the camera of the given model on the given port (no autodetection). Null with
// *error set when it cannot be opened.
std::unique_ptr<CameraDevice> OpenCamera(const QString& model, const QString& port,
                                         QString* error = nullptr);

// A seam for tests of the layers above: while an opener is set, OpenCamera calls it instead
// of libgphoto2 (e.g. to hand out a FakeCamera for TARNWICK_CAMERA="Fake@fake:"). An empty
// function restores libgphoto2. Returns the opener it replaced.
using CameraOpener = std::function<std::unique_ptr<CameraDevice>(
    const QString& model, const QString& port, QString* error)>;
CameraOpener SetCameraOpener(CameraOpener opener);

}  // namespace tw
