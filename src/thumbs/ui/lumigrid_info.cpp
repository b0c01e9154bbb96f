// The grid's "Picture Info" window: made on first use, placed beside a thumbnail or at the
// grid's corner, and followed through its three callbacks (item saved, file renamed, window
// closed).
#include <QGuiApplication>
#include <QScreen>

#include "thumbs/core/screen_placement.h"
#include "thumbs/ui/lumigrid.h"
#include "thumbs/ui/lumigrid_infoform.h"

void TLumigrid::ShowItemInfo(TThumbEx* Item) {
  if (VisibleCount() == 0 || Item == nullptr) return;
  EnsureInfoForm();
  const int index = IndexOfVisibleItem(Item);
  if (index >= 0) {
    PlaceInfoFormBeside(Item, index);
  } else {
    PlaceInfoForm(0, 0);  // a hidden item has no place on screen
  }
  InfoForm->ShowItem(index, Item->FileName_Full, 7, WiaIO(), Item->DeviceItem, Item->IsDeviceItem);
  InfoForm->show();
  InfoForm->raise();
  InfoShowing_ = true;
}

void TLumigrid::ShowSelectionInfo() {
  if (SelectedCount() == 0) return;
  EnsureInfoForm();
  PlaceInfoForm(0, 0);
  QStringList names;
  for (const TThumbEx* item : Lists_.SelectedItems()) names.append(item->FileName_Full);
  InfoForm->ShowFiles(names);
  InfoForm->show();
  InfoForm->raise();
}

void TLumigrid::EnsureInfoForm() {
  if (InfoForm) return;
  InfoForm = new TLumigrid_InfoForm(this);
  InfoForm->OnItemChanged = [this](int VisibleIndex) { InfoItemChanged(VisibleIndex); };
  // Texts written into a picture rewrite it as a turn does: its cache record goes (the file
  // keeps its date, and often its size, so the key would stay and give the old texts), and
  // the rewrite is told through the shell processor.
  InfoForm->OnFileRewritten = [this](const QString& FileName) {
    for (TThumbEx* item : Lists_.AllItems())
      if (item->FileName_Full == FileName) PictureRewritten(item);
    if (ShellProcessor()->OnFileRewritten) ShellProcessor()->OnFileRewritten(FileName);
  };
  InfoForm->OnFileRenamed = [this](const QString& OldName, const QString& NewName) {
    InfoFileRenamed(OldName, NewName);
  };
  InfoForm->OnFormClosed = [this](QObject*, TCloseAction& Action) {
    Action = caFree;  // the window frees itself; the next use makes a fresh one
    InfoFormReleased();
  };
}

void TLumigrid::PlaceInfoFormBeside(TThumbEx* Item, int VisibleIndex) {
  EnsureInfoForm();
  const int x = ItemToClientX((Item->ItemWidth - InfoForm->width()) / 2, VisibleIndex);
  const int y = ItemToClientY(Item->ItemHeight, VisibleIndex);
  PlaceInfoForm(x, y);
}

void TLumigrid::PlaceInfoForm(int X, int Y) {
  EnsureInfoForm();
  if (InfoShowing_) return;  // a window the user may have moved stays where it is
  // The screen under the point, not the first one: with several monitors the window opens
  // beside the thumbnail, wherever the grid is.
  QList<TScreenArea> screens;
  for (const QScreen* screen : QGuiApplication::screens())
    screens.append({screen->geometry(), screen->availableGeometry()});
  InfoForm->move(PlaceOnScreen(mapToGlobal(QPoint(X, Y)), InfoForm->size(), screens));
}
