/*
 * Sets the planning settings once, then lets AddCard fill the grid's item lists with a card of
 * dated pictures.
 */
#include "common/import_planning.h"

#include "thumbs/core/shell_rename_formats.h"

ImportPlanningObjects::ImportPlanningObjects() {
  observer.NotifyEnabled = false;
  observer.ShowCheckBoxes = true;
  observer.SetDestPath("/photos/sorted");
  TLG_Shell_FolderRenameFormat folder = FactoryFolderRenameFormat();
  folder.UseExif = true;
  observer.SetFolderFormat(folder);
  observer.SetPickMode(15);
  // The manager reads the pictures through items, which was built over lists, so items added later
  // are seen too.
  manager.Browser = &items;
}

void ImportPlanningObjects::AddCard(int Count, TDateTime First, double Step) {
  for (int i = 0; i < Count; ++i) {
    TThumbEx t;
    t.Owner = &lists;
    t.SetFileName(QString("/card/DCIM/100CAM/IMG_%1.JPG").arg(i, 5, 10, QChar('0')));
    t.FileDate = First + i * Step;
    t.ExifFileDate = First + i * Step;
    lists.AddItem(t, true, true);
  }
}
