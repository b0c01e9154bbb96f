#pragma once
// What the import planning reads, over an in-memory settings store: the settings (check boxes
// shown, destination "/photos/sorted", the program's folder naming by EXIF date, every checked
// item picked) and a card of pictures in the grid's item lists.
#include "app/engine/engine.h"
#include "app/import/folders_manager.h"
#include "app/import/import_items.h"
#include "app/settings/observer.h"
#include "app/settings/registry.h"
#include "common/silent_ui_services.h"
#include "platform/registry_store.h"
#include "thumbs/core/lumigrid_item_lists.h"

struct ImportPlanningObjects {
  tw::RegistryStore store{":memory:"};
  TW_Registry registry{store};
  SilentUiServices prompter{TW_UserPrompter::Answer::Yes};
  TTW_Engine engine{registry, prompter};
  TTW_Observer observer{engine};
  TLumigridItemLists lists;
  TTW_ItemListsImportItems items{lists};
  TTW_Folders_Manager manager{observer};

  ImportPlanningObjects();
  // Count checked pictures /card/DCIM/100CAM/IMG_00000.JPG..., the first dated First, each
  // Step days after the one before (EXIF and file date alike).
  void AddCard(int Count, TDateTime First, double Step);
};
