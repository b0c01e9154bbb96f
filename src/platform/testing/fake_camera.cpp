#include "platform/testing/fake_camera.h"

#include "platform/camera/camera_image.h"
#include "platform/camera/new_file_writer.h"

#include <algorithm>

#include <cerrno>
#include <unistd.h>

namespace tw {
namespace {

void SetError(QString* error, const QString& text) {
  if (error) *error = text;
}

QString NotFound(const CameraItemRef& item) {
  return QStringLiteral("\"%1\" is not on the camera").arg(item.Path());
}

bool WriteBytes(int fd, const char* data, qsizetype size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= n;
  }
  return true;
}

}  // namespace

FakeCamera::FakeCamera(QString name) : name_(std::move(name)) {}

FakeCameraItem& FakeCamera::AddItem(const QString& devicePath, const QByteArray& bytes,
                                    TDateTime time) {
  const qsizetype slash = devicePath.lastIndexOf(QLatin1Char('/'));
  FakeCameraItem item;
  item.ref.folder = slash <= 0 ? QStringLiteral("/") : devicePath.left(slash);
  item.ref.name = devicePath.mid(slash + 1);
  item.bytes = bytes;
  item.time = time;
  items_.push_back(std::move(item));
  return items_.back();
}

const FakeCameraItem* FakeCamera::FindConst(const CameraItemRef& ref) const {
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const FakeCameraItem& item) { return item.ref == ref; });
  return it == items_.end() ? nullptr : &*it;
}

FakeCameraItem* FakeCamera::Find(const CameraItemRef& ref) {
  return const_cast<FakeCameraItem*>(FindConst(ref));
}

bool FakeCamera::Contains(const CameraItemRef& ref) const { return FindConst(ref) != nullptr; }

std::vector<CameraItemRef> FakeCamera::ListItems(QString* error, int* skippedNames) {
  ++calls.list;
  if (skippedNames) *skippedNames = this->skippedNames;
  Notify(QStringLiteral("list"), {});
  std::vector<CameraItemRef> refs;
  if (!listError.isEmpty()) {
    SetError(error, listError);
    return refs;
  }
  for (const FakeCameraItem& item : items_) refs.push_back(item.ref);
  if (error) error->clear();
  return refs;
}

CameraItemFacts FakeCamera::Facts(const CameraItemRef& ref, QString* error) {
  ++calls.facts;
  Notify(QStringLiteral("facts"), ref);
  CameraItemFacts facts;
  SplitCameraFileName(ref.name, &facts.name, &facts.extension);
  QString ignored;
  SplitCameraFileName(ref.Path(), &facts.fullName, &ignored);
  const FakeCameraItem* item = FindConst(ref);
  if (!item) {
    SetError(error, NotFound(ref));
    return facts;
  }
  facts.time = item->time;
  facts.size = item->Size();
  facts.width = item->width;
  facts.height = item->height;
  if (error) error->clear();
  return facts;
}

QImage FakeCamera::Thumbnail(const CameraItemRef& ref) {
  ++calls.thumbnail;
  Notify(QStringLiteral("thumbnail"), ref);
  const FakeCameraItem* item = FindConst(ref);
  return item ? item->thumbnail : QImage();
}

bool FakeCamera::TransferToFile(const CameraItemRef& ref, const QString& localPath,
                                QString* error) {
  ++calls.transferToFile;
  Notify(QStringLiteral("transferToFile"), ref);
  const FakeCameraItem* item = FindConst(ref);
  if (!item) {
    SetError(error, NotFound(ref));
    return false;
  }
  const FakeCameraItem copy = *item;  // the fill below must not see a changed list
  const auto fill = [&](int fd, QString* fillError) {
    const QString failed = QStringLiteral("Cannot fetch \"%1\" from the camera").arg(ref.Path());
    switch (copy.transferFailure) {
      case FakeTransferFailure::Refuse:
        *fillError = failed;
        return false;
      case FakeTransferFailure::Midway:
        WriteBytes(fd, copy.bytes.constData(), copy.bytes.size() / 2);
        *fillError = failed;
        return false;
      case FakeTransferFailure::Short:
        return WriteBytes(fd, copy.bytes.constData(), copy.bytes.size() / 2);
      case FakeTransferFailure::None:
        break;
    }
    if (!WriteBytes(fd, copy.bytes.constData(), copy.bytes.size())) {
      *fillError = QStringLiteral("Cannot write \"%1\"").arg(localPath);
      return false;
    }
    return true;
  };
  if (!camera_detail::WriteNewFile(localPath, fill, copy.Size(), -1, error)) return false;
  if (error) error->clear();
  return true;
}

QImage FakeCamera::TransferToImage(const CameraItemRef& ref, QString* error) {
  ++calls.transferToImage;
  Notify(QStringLiteral("transferToImage"), ref);
  const FakeCameraItem* item = FindConst(ref);
  if (!item) {
    SetError(error, NotFound(ref));
    return {};
  }
  const QImage image = item->transferFailure == FakeTransferFailure::None
                           ? camera_detail::DecodeCameraImage(item->bytes)
                           : QImage();
  if (image.isNull()) {
    SetError(error, QStringLiteral("Cannot decode \"%1\" from the camera").arg(ref.Path()));
    return {};
  }
  if (error) error->clear();
  return image;
}

bool FakeCamera::Delete(const CameraItemRef& ref, QString* error) {
  ++calls.remove;
  Notify(QStringLiteral("delete"), ref);
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const FakeCameraItem& item) { return item.ref == ref; });
  if (it == items_.end()) {
    SetError(error, NotFound(ref));
    return false;
  }
  if (it->failDelete) {
    SetError(error, QStringLiteral("Cannot delete \"%1\" from the camera").arg(ref.Path()));
    return false;
  }
  items_.erase(it);
  if (error) error->clear();
  return true;
}

}  // namespace tw
