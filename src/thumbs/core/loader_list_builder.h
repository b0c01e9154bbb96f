#pragma once
// The loader's list building: brings the grid's items in line with the files of a source.
// Main thread only (the loader runs it inside a synchronised call).
#include <QString>
#include <QStringList>

class TThumbsLoaderHost;

// What the loader lists: every browsed folder (ReloadAllFolders), or Folder (when not empty)
// followed by the paths of FileList.
struct TLoaderSource {
  bool ReloadAllFolders = false;
  QString Folder;
  QStringList FileList;
};

// Lists the source and updates the host's items:
// - a new file becomes a new item (appended when the scan started on an empty list, otherwise
//   inserted at the position of the file among the accepted entries of its scan);
// - an item whose file has the same date (within 1e-10 days) and size is left as it is;
// - an item whose file changed gets the new date, size and key and is loaded again; its old
//   cache record is deleted;
// - an item whose file vanished is removed (device items stay), and its cache record deleted;
// - every remaining item gets Processed := false.
// Then the host sorts, filters and relayouts. Only regular files whose extension the host lists
// and whose extension passes its Filter are taken. Items are matched to files by exact full
// name (the first item of that name).
void BuildLoaderItemList(TThumbsLoaderHost& Host, const TLoaderSource& Source);
