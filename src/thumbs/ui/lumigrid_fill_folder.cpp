/*
 * Fills a grid with one folder's files whose extension the grid lists. The folder is recorded as
 * browsed, its names are read, sorted and added one by one. All additions happen inside one
 * BeginUpdate, ended by a guard. The return value is the number of unreadable names that had a
 * listed extension.
 */
#include "thumbs/ui/lumigrid_fill_folder.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "platform/path_parts.h"
#include "platform/file_names.h"
#include "thumbs/core/folder_walk.h"
#include "thumbs/core/lumigrid_shell.h"
#include "thumbs/ui/lumigrid.h"

int FillGridFromFolder(TLumigrid& Grid, const QString& Folder) {
  // An empty path or a non-folder returns 0 before anything is recorded.
  if (Folder.isEmpty() || !QFileInfo(Folder).isDir()) return 0;
  const QString folder = AbsoluteFolderPath(Folder);
  AddBrowsedFolder(Grid.BrowsedFolders, folder);

  const auto listedExtension = [&Grid](const QString& name) {
    const QString extension = tw::ExtensionPart(name);
    return !extension.isEmpty() && Grid.IsListedExtension(extension);
  };
  // Names read as bytes: one that is not valid text would load (and later move) another file,
  // so it is left out and counted.
  tw::fs::FolderNameList listing = tw::fs::ListFolderNames(folder);
  QStringList& names = listing.names;
  std::sort(names.begin(), names.end());
  // Only skipped names with a listed extension are counted, so skipped non-picture files are not
  // reported.
  const int skipped = int(std::count_if(listing.skipped.cbegin(), listing.skipped.cend(),
                                        listedExtension));

  Grid.BeginUpdate();
  // The guard calls EndUpdate and Relayout even if AddFile throws, so BeginUpdate is always
  // matched.
  struct EndAtExit {
    TLumigrid& G;
    ~EndAtExit() {
      G.EndUpdate();
      G.Relayout(true);
    }
  } end{Grid};
  const QString prefix = AddTrailingBackslash(folder);
  for (const QString& name : names) {
    // isFile leaves out subfolders whose names end in a listed extension.
    if (!listedExtension(name) || !QFileInfo(prefix + name).isFile()) continue;
    Grid.AddFile(prefix + name);
  }
  return skipped;
}
