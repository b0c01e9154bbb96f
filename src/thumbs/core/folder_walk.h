#pragma once
// What the grid's browse operations hand to the background loader: the list of browsed
// folders, the folders of a folder tree, and the files of an explicit list (dropped items,
// command-line arguments). Pure file-system reading; no widgets, no loader.
//
// Paths are absolute with "/" separators and compare exactly: two folders whose names differ
// only in case are two folders on Linux, and both are browsed.
#include <QSet>
#include <QString>
#include <QStringList>

#include <utility>

// Folder made absolute (against the current folder), with repeated "/" and "." components
// removed and no trailing "/" (except the root). Empty stays empty.
QString AbsoluteFolderPath(const QString& Folder);

// ---- The browsed folders --------------------------------------------------------------------

// Folder as an entry of the browsed-folder list: with one trailing "/", repeated "/" and "."
// components removed (".." is kept: resolving it by text would be wrong after a symbolic
// link). Empty stays empty.
QString BrowsedFolderEntry(const QString& Folder);

// Appends BrowsedFolderEntry(Folder) to BrowsedFolders unless an entry is exactly equal to it.
// Returns whether it was added. An empty Folder is never added.
bool AddBrowsedFolder(QStringList& BrowsedFolders, const QString& Folder);

// Position of Folder's entry in BrowsedFolders: the exact entry first, else the first entry
// equal to it ignoring the case of ASCII letters; -1 when none.
qsizetype IndexOfBrowsedFolder(const QStringList& BrowsedFolders, const QString& Folder);

// ---- Names left out -------------------------------------------------------------------------

// The folders whose listing a browse has counted the names it left out of, each known by its
// device and inode (so by any path that reaches it). A browse of every browsed folder walks a
// folder that is browsed of its own and also lies in the tree of another twice: its names that
// are not valid text are still one browse's names, said once.
class CountedFolders {
 public:
  // Whether Folder's names are counted now: true the first time (and for a folder that cannot
  // be identified), false when its names were counted before.
  bool CountNow(const QString& Folder);
  void Clear() { ids_.clear(); }

 private:
  QSet<std::pair<quint64, quint64>> ids_;
};

// ---- Folder trees ---------------------------------------------------------------------------

// The folders of one folder-tree browse, in the order the loader gets them: every folder below
// Folder depth first (each folder before its subfolders, the subfolders of one folder in name
// order, ignoring ASCII case), hidden folders and symbolic links to folders included, then
// Folder itself as the caller spelled it. Every listed folder is added to BrowsedFolders
// (AddBrowsedFolder).
//
// The walk never loops and never lists a folder twice: a folder already walked in this browse,
// recognised by its device and inode (so through a symbolic link, a link back to an ancestor or
// a bind mount of a folder already walked), is skipped with its subtree. An unreadable folder
// is listed without subfolders. A Folder that does not exist is still listed (the load then
// finds nothing). A subfolder whose name is not valid text is not walked (its text would name
// another folder, or none); such folders are counted in *SkippedNames when given, but those of
// a folder *Counted (when given) has counted already are not.
QStringList CollectFolderTree(const QString& Folder, QStringList& BrowsedFolders,
                              int* SkippedNames = nullptr, CountedFolders* Counted = nullptr);

// ---- Explicit lists of files ----------------------------------------------------------------

// The work list of a browse of explicit paths, in List order: a path naming an existing regular
// file is taken; a path naming an existing folder contributes the regular picture files
// directly in it (ListPictureFiles: readable extensions, hidden files included, not recursive);
// anything else (missing paths, FIFOs, sockets, devices, empty texts) is skipped. Paths are
// made absolute (against the current folder) with repeated "/" and "." components removed; a
// path that comes twice is taken once. Paths and picture files whose names are not valid text
// (PathRoundTrips, ListPictureFiles) are never taken; they are counted in *SkippedNames, but
// the pictures left out of a folder *Counted (when given) has counted already are not.
QStringList BuildBrowseFileList(const QStringList& List, int* SkippedNames = nullptr,
                                CountedFolders* Counted = nullptr);

// The folders (with their trailing "/") of the files of List, each once, in the order of their
// first file: what the browsed-folder list gains from a browse of explicit files.
QStringList FoldersOfFileList(const QStringList& List);

// The folder to browse for a command-line or handed-over argument: the argument itself when it
// names an existing folder (a link to one included), the folder holding it when it names an
// existing file of any kind (a FIFO's folder is browsed, only its pictures are listed), and
// empty when it names nothing: a missing path, a dangling link, a text that could stand for a
// name that is not valid text (PathRoundTrips). Never the parent of what names nothing: a typo
// would otherwise become a browse of a whole folder tree, up to the whole disk. Relative
// arguments are taken against the current folder. Empty gives empty. *NotText (when given) tells
// whether an empty result is for a text that could stand for a name that is not valid text:
// such a name may well exist, it only cannot be reached through the text.
QString BrowseFolderOfArgument(const QString& Argument, bool* NotText = nullptr);
