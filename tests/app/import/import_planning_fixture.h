#pragma once
// Settings, an engine and the grid's real item lists for the tests of the import planning.
#include <QString>

#include "app/engine/engine.h"
#include "app/import/folders_manager.h"
#include "app/import/import_items.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/scripted_prompter.h"
#include "platform/datetime.h"
#include "platform/registry_store.h"
#include "thumbs/core/lumigrid_item_lists.h"

struct ImportPlanningFixture {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  ScriptedPrompter prompter;
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  TLumigridItemLists lists;
  TTW_ItemListsImportItems items{lists};
  TTW_Folders_Manager manager{observer};

  ImportPlanningFixture() {
    observer.NotifyEnabled = false;
    manager.Browser = &items;
  }

  // A picture with these dates; Exif may be tw::kNoDate.
  TThumbEx* Add(TDateTime FileDate, TDateTime Exif, bool Visible, bool Checked,
                const QString& Name = QString()) {
    TThumbEx t;
    t.Owner = &lists;
    t.SetFileName(Name.isEmpty() ? QStringLiteral("/in/p%1.jpg").arg(lists.ItemCount()) : Name);
    t.FileDate = FileDate;
    t.ExifFileDate = Exif;
    return lists.AddItem(t, Visible, Checked);
  }

  // Folder style "Subject | Date" (0) or "Date | Subject" (1) with DateFormat and UseExif.
  void SetFolderStyle(std::uint8_t RenameOptions, const QString& DateFormat, bool UseExif,
                      std::uint8_t PickMode, const QString& Subject = QStringLiteral("Trip")) {
    TLG_Shell_FolderRenameFormat f = observer.GetFolderFormat();
    f.RenameOptions = RenameOptions;
    f.DateFormat = DateFormat;
    f.SepMain = QStringLiteral("_");
    f.SepDate = QStringLiteral("-");
    f.UseExif = UseExif;
    f.Subject = Subject;
    observer.SetFolderFormat(f);
    observer.SetPickMode(PickMode);
  }
};

inline TDateTime Day(int Year, int Month, int D, int Hour = 12) {
  return tw::EncodeDateTime(Year, Month, D, Hour, 0, 0, 0);
}
