/*
 * Helpers shared over the CameraDevice interface: item paths, name splitting, the checked move
 * (facts, fetch, size check, delete), "model@port" settings, camera listing, and OpenCamera. A
 * function-local static holds the test opener, so SetCameraOpener and OpenCamera share that one
 * state.
 */
#include "platform/camera/camera_device.h"

#include "platform/camera/gphoto2_camera.h"

#include <gphoto2/gphoto2.h>

#include <QFileInfo>

#include <algorithm>
#include <utility>

namespace tw {

QString CameraItemRef::Path() const {
  // A folder of "/" gives "/IMG_0001.JPG" rather than "//IMG_0001.JPG".
  if (folder.endsWith(QLatin1Char('/'))) return folder + name;
  return folder + QLatin1Char('/') + name;
}

void SplitCameraFileName(const QString& fileName, QString* name, QString* extension) {
  const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
  const qsizetype slash = fileName.lastIndexOf(QLatin1Char('/'));
  // A leading dot of the last path part starts a hidden name, not an extension.
  if (dot <= slash + 1) {
    *name = fileName;
    extension->clear();
    return;
  }
  *name = fileName.left(dot);
  *extension = fileName.mid(dot + 1);
}

CameraMoveResult MoveFromCamera(CameraDevice& device, const CameraItemRef& item,
                                const QString& localPath, QString* error) {
  QString why;
  const CameraItemFacts facts = device.Facts(item, &why);
  // Facts are read first for the size that the local file is checked against; any error from Facts
  // stops the move before anything is fetched.
  if (!why.isEmpty()) {
    if (error) *error = why;
    return CameraMoveResult::Failed;
  }
  if (!device.TransferToFile(item, localPath, &why)) {
    if (error) *error = why;
    return CameraMoveResult::Failed;
  }
  // The device's own copy is the user's only other copy: it goes only when the local file
  // is provably whole.
  const qint64 localSize = QFileInfo(localPath).size();
  // An unknown size (-1) can never be confirmed, so the picture stays on the camera even when the
  // copy is whole.
  if (facts.size < 0 || localSize != facts.size) {
    if (error)
      *error = QStringLiteral("\"%1\" was copied but kept on the camera: its size could not be "
                              "confirmed")
                   .arg(item.Path());
    return CameraMoveResult::CopiedOnly;
  }
  if (!device.Delete(item, &why)) {
    if (error) *error = why;
    return CameraMoveResult::CopiedOnly;
  }
  if (error) error->clear();
  return CameraMoveResult::Moved;
}

std::optional<CameraInfo> ParseCameraSetting(const QString& setting) {
  const qsizetype at = setting.indexOf(QLatin1Char('@'));
  if (at < 0) return std::nullopt;
  const QString model = setting.left(at).trimmed();
  const QString port = setting.mid(at + 1).trimmed();
  if (model.isEmpty() || port.isEmpty()) return std::nullopt;
  return CameraInfo{model, model, port};
}

QString FormatCameraSetting(const CameraInfo& camera) {
  return camera.model + QLatin1Char('@') + camera.port;
}

std::vector<CameraInfo> ListCameras() {
  std::vector<CameraInfo> cameras;
  GPContext* context = gp_context_new();
  CameraList* list = nullptr;
  // Results below GP_OK are errors; the list is freed only when it was created, and the context
  // whenever it exists.
  if (context && gp_list_new(&list) >= GP_OK) {
    if (gp_camera_autodetect(list, context) >= GP_OK) {
      const int count = gp_list_count(list);
      for (int i = 0; i < count; ++i) {
        const char* model = nullptr;
        const char* port = nullptr;
        if (gp_list_get_name(list, i, &model) >= GP_OK && gp_list_get_value(list, i, &port) >= GP_OK &&
            model && port)
          cameras.push_back({QString::fromUtf8(model), QString::fromUtf8(model), QString::fromUtf8(port)});
      }
    }
    gp_list_free(list);
  }
  if (context) gp_context_unref(context);

  // An unset or malformed variable parses to nothing and adds no camera; a camera already detected
  // with the same model and port is not listed twice.
  if (const auto extra = ParseCameraSetting(qEnvironmentVariable(kCameraEnvVar))) {
    const bool listed = std::any_of(cameras.begin(), cameras.end(), [&](const CameraInfo& c) {
      return c.model == extra->model && c.port == extra->port;
    });
    if (!listed) cameras.push_back(*extra);
  }
  return cameras;
}

namespace {
CameraOpener& InstalledOpener() {
  static CameraOpener opener;
  return opener;
}
}  // namespace

CameraOpener SetCameraOpener(CameraOpener opener) {
  return std::exchange(InstalledOpener(), std::move(opener));
}

std::unique_ptr<CameraDevice> OpenCamera(const QString& model, const QString& port, QString* error) {
  // An empty std::function tests false, so after SetCameraOpener({}) calls fall through to
  // libgphoto2.
  if (const CameraOpener& opener = InstalledOpener()) return opener(model, port, error);
  return Gphoto2Camera::Open(model, port, error);
}

}  // namespace tw
