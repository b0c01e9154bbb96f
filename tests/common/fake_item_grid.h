#pragma once
// A grid stand-in for tests of the shell processor: owns its items, keeps the visible,
// selected, checked and rotation-marked lists as the item setters change them, counts its
// update locks and records the files added to it. Items are added by file (facts read from
// disk) or as camera pictures.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

#include "thumbs/core/lumigrid_item_source.h"
#include "thumbs/core/thumb.h"

class FakeItemGrid : public TLumigridItemSource, public TThumbOwner {
 public:
  // A visible, unselected, unchecked item for an existing (or not) file; its FileDate comes
  // from the file when it exists.
  TThumbEx* AddFileItem(const QString& fileName);
  // A visible camera picture; its name is the device path.
  TThumbEx* AddDeviceItem(const tw::CameraItemRef& ref);
  // Takes a prepared item as a visible, unselected, unchecked, unmarked item of the grid.
  TThumbEx* Adopt(std::unique_ptr<TThumbEx> item);

  void Select(TThumbEx* item) { item->SetSelected(true); }
  void Check(TThumbEx* item) { item->SetChecked(true); }
  void Mark(TThumbEx* item, std::uint8_t rotation) { item->SetRotation(rotation); }
  void Hide(TThumbEx* item) { item->SetVisible(false); }

  tw::CameraDevice* camera = nullptr;
  int beginUpdates = 0;
  int endUpdates = 0;
  QStringList addedFiles;

  // TLumigridItemSource
  const QList<TThumbEx*>& VisibleItems() const override { return visible_; }
  const QList<TThumbEx*>& SelectedItems() const override { return selected_; }
  const QList<TThumbEx*>& CheckedItems() const override { return checked_; }
  const QList<TThumbEx*>& RotationMarkedItems() const override { return rotation_; }
  qsizetype AllItemsIndexOf(const TThumbEx* item) const override;
  TThumbEx* FindVisibleItem(const QString& fileName) const override;
  TThumbEx* AllItemAt(qsizetype index) const override;
  void BeginUpdate() override { ++beginUpdates; }
  void EndUpdate() override { ++endUpdates; }
  TThumbEx* AddFile(const QString& fileName) override;
  tw::CameraDevice* Device() const override { return camera; }

  // TThumbOwner
  void OnVisibleChanged(TThumbEx* item) override { Follow(visible_, item, item->Visible); }
  void OnSelectedChanged(TThumbEx* item) override { Follow(selected_, item, item->Selected); }
  void OnCheckedChanged(TThumbEx* item) override { Follow(checked_, item, item->Checked); }
  void OnRotationChanged(TThumbEx* item) override {
    Follow(rotation_, item, item->Rotation != rotNone);
  }

 private:
  static void Follow(QList<TThumbEx*>& list, TThumbEx* item, bool member);

  std::vector<std::unique_ptr<TThumbEx>> owned_;
  QList<TThumbEx*> all_, visible_, selected_, checked_, rotation_;
};
