#include "thumbs/ui/lumigrid_fill_folder.h"

#include <QDir>
#include <QFileInfo>

#include "thumbs/ui/lumigrid.h"

void FillGridFromFolder(TLumigrid& Grid, const QString& Folder) {
  const QDir dir(Folder);
  if (Folder.isEmpty() || !dir.exists()) return;
  QString browsed = dir.absolutePath();
  if (!browsed.endsWith(u'/')) browsed += u'/';
  if (!Grid.BrowsedFolders.contains(browsed)) Grid.BrowsedFolders.append(browsed);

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
