#pragma once
// An in-memory camera for tests: items with bytes, dates and thumbnails, injectable
// failures for transfers and deletions, and counts of calls. Transfers into files go through
// the same safe writer as the real camera, so they keep the same promises (never replace,
// never leave a partial file).

#include "platform/camera/camera_device.h"

#include <QByteArray>

#include <functional>

namespace tw {

enum class FakeTransferFailure {
  None,
  Refuse,  // fails before any byte is written
  Midway,  // writes half of the bytes, then fails
  Short,   // writes half of the bytes and claims success: the size check must catch it
};

struct FakeCameraItem {
  CameraItemRef ref;
  QByteArray bytes;
  TDateTime time = kNoDate;
  int width = 0;
  int height = 0;
  QImage thumbnail;           // the device's own thumbnail; null = none
  qint64 reportedSize = -1;   // the size the device reports; -1 = bytes.size()
  bool sizeKnown = true;      // false: the device reports no size at all
  FakeTransferFailure transferFailure = FakeTransferFailure::None;
  bool failDelete = false;

  qint64 Size() const {
    if (!sizeKnown) return -1;
    return reportedSize >= 0 ? reportedSize : bytes.size();
  }
};

class FakeCamera final : public CameraDevice {
 public:
  struct Calls {
    int list = 0;
    int facts = 0;
    int thumbnail = 0;
    int transferToFile = 0;
    int transferToImage = 0;
    int remove = 0;
  };

  explicit FakeCamera(QString name = QStringLiteral("Fake Camera"));

  // Adds an item at a device path such as "/DCIM/100TEST/IMG_0001.JPG" and returns it for
  // further setting (the reference stays valid until the next AddItem or Delete).
  FakeCameraItem& AddItem(const QString& devicePath, const QByteArray& bytes,
                          TDateTime time = kNoDate);
  FakeCameraItem* Find(const CameraItemRef& ref);
  bool Contains(const CameraItemRef& ref) const;
  const std::vector<FakeCameraItem>& Items() const { return items_; }

  // Failure injection and observation.
  QString listError;  // non-empty: ListItems lists nothing and reports this
  int skippedNames = 0;  // what ListItems reports as left out for names that are not text
  Calls calls;
  // Fired at the start of every operation with its name ("list", "facts", "thumbnail",
  // "transferToFile", "transferToImage", "delete") and the item (empty for "list"), e.g. to
  // stop a browse in the middle.
  std::function<void(const QString& operation, const CameraItemRef& item)> OnCall;

  QString Name() const override { return name_; }
  // The fake's names are text already; *skippedNames is the field of that name.
  std::vector<CameraItemRef> ListItems(QString* error = nullptr,
                                       int* skippedNames = nullptr) override;
  CameraItemFacts Facts(const CameraItemRef& item, QString* error = nullptr) override;
  QImage Thumbnail(const CameraItemRef& item) override;
  bool TransferToFile(const CameraItemRef& item, const QString& localPath,
                      QString* error = nullptr) override;
  QImage TransferToImage(const CameraItemRef& item, QString* error = nullptr) override;
  bool Delete(const CameraItemRef& item, QString* error = nullptr) override;

 private:
  void Notify(const QString& operation, const CameraItemRef& item) {
    if (OnCall) OnCall(operation, item);
  }
  const FakeCameraItem* FindConst(const CameraItemRef& ref) const;

  QString name_;
  std::vector<FakeCameraItem> items_;
};

}  // namespace tw
