#include "thumbs/ui/lumigrid_fill_folder.h"

#include <QDir>
#include <QFileInfo>

#include "thumbs/core/folder_walk.h"
#include "thumbs/ui/lumigrid.h"

void FillGridFromFolder(TLumigrid& Grid, const QString& Folder) {
  const QDir dir(Folder);
  if (Folder.isEmpty() || !dir.exists()) return;
  AddBrowsedFolder(Grid.BrowsedFolders, dir.absolutePath());

  const QFileInfoList files =
      dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
  Grid.BeginUpdate();
  struct EndAtExit {
    TLumigrid& G;
    ~EndAtExit() {
      G.EndUpdate();
      G.Relayout(true);
    }
  } end{Grid};
  for (const QFileInfo& f : files) {
    const QString name = f.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0 || !Grid.IsListedExtension(name.mid(dot))) continue;
    Grid.AddFile(f.absoluteFilePath());
  }
}
