#include "common/fake_item_grid.h"

#include <QFileInfo>

#include "platform/datetime.h"

TThumbEx* FakeItemGrid::Adopt(std::unique_ptr<TThumbEx> item) {
  TThumbEx* raw = item.get();
  raw->Selected = false;
  raw->Checked = false;
  raw->Rotation = rotNone;
  raw->Visible = true;
  raw->Owner = this;
  owned_.push_back(std::move(item));
  all_.push_back(raw);
  visible_.push_back(raw);
  return raw;
}

TThumbEx* FakeItemGrid::AddFileItem(const QString& fileName) {
  auto item = std::make_unique<TThumbEx>();
  item->SetFileName(fileName);
  if (QFileInfo::exists(fileName)) {
    item->FileDate = tw::FileDate(fileName);
    item->FileSize = QFileInfo(fileName).size();
  }
  return Adopt(std::move(item));
}

TThumbEx* FakeItemGrid::AddDeviceItem(const tw::CameraItemRef& ref) {
  auto item = std::make_unique<TThumbEx>();
  item->SetFileName(ref.Path());
  item->IsDeviceItem = true;
  item->DeviceItem = ref;
  item->FileDate = tw::EncodeDateTime(2024, 5, 6, 7, 8, 9, 0);
  return Adopt(std::move(item));
}

qsizetype FakeItemGrid::AllItemsIndexOf(const TThumbEx* item) const {
  return all_.indexOf(const_cast<TThumbEx*>(item));
}

TThumbEx* FakeItemGrid::FindVisibleItem(const QString& fileName) const {
  for (TThumbEx* item : visible_)
    if (item->FileName_Full == fileName) return item;
  for (TThumbEx* item : visible_)
    if (item->FileName_Full.compare(fileName, Qt::CaseInsensitive) == 0) return item;
  return nullptr;
}

TThumbEx* FakeItemGrid::AllItemAt(qsizetype index) const {
  return index >= 0 && index < all_.size() ? all_[index] : nullptr;
}

TThumbEx* FakeItemGrid::AddFile(const QString& fileName) {
  addedFiles << fileName;
  return AddFileItem(fileName);
}

void FakeItemGrid::Follow(QList<TThumbEx*>& list, TThumbEx* item, bool member) {
  const bool listed = list.contains(item);
  if (member && !listed) list.push_back(item);
  if (!member && listed) list.removeOne(item);
}
