#pragma once
// A camera reached through libgphoto2 (PTP cameras over USB, card readers through the
// "Directory Browse" driver on a "disk:<folder>" port, ...).
//
// Not thread-safe: one instance holds one libgphoto2 camera and its own context, and is
// used from the main thread only.

#include "platform/camera/camera_device.h"

#include <QByteArray>

#include <memory>

struct _Camera;
struct _GPContext;

namespace tw {

class Gphoto2Camera final : public CameraDevice {
 public:
  // Opens `model` on `port`, both as libgphoto2 names them. Null with *error set on failure.
  static std::unique_ptr<Gphoto2Camera> Open(const QString& model, const QString& port,
                                             QString* error = nullptr);
  ~Gphoto2Camera() override;
  Gphoto2Camera(const Gphoto2Camera&) = delete;
  Gphoto2Camera& operator=(const Gphoto2Camera&) = delete;

  QString Name() const override { return model_; }
  QString Port() const { return port_; }

  std::vector<CameraItemRef> ListItems(QString* error = nullptr,
                                       int* skippedNames = nullptr) override;
  CameraItemFacts Facts(const CameraItemRef& item, QString* error = nullptr) override;
  QImage Thumbnail(const CameraItemRef& item) override;
  bool TransferToFile(const CameraItemRef& item, const QString& localPath,
                      QString* error = nullptr) override;
  QImage TransferToImage(const CameraItemRef& item, QString* error = nullptr) override;
  bool Delete(const CameraItemRef& item, QString* error = nullptr) override;

 private:
  Gphoto2Camera(const QString& model, const QString& port);

  // libgphoto2's text for `code`, with the driver's own message when it gave one.
  QString Describe(int code) const;
  void ClearDriverMessage() { driverMessage_.clear(); }
  static void OnDriverError(_GPContext* context, const char* text, void* self);

  // Lists `folder`'s files and, recursively, its sub-folders into `out`; the first failure
  // goes to *firstError. Files whose names (or whose folder's path, `folderIsText` false) are
  // not text are only counted in *skipped.
  void Walk(const QByteArray& folder, bool folderIsText, int depth,
            std::vector<CameraItemRef>& out, QString* firstError, int* skipped);
  // The item's bytes in memory, or an empty array with *error set.
  bool ReadWhole(const CameraItemRef& item, int fileType, QByteArray* data, QString* error);

  QString model_;
  QString port_;
  _GPContext* context_ = nullptr;
  _Camera* camera_ = nullptr;
  QString driverMessage_;
};

}  // namespace tw
