#pragma once
// The destination tree an import would create, built before anything is moved or copied so
// that the user can see it: the destination folder as root, the folders named by the current
// folder format (nested when the tree is divided), optional file-type folders, and under them
// each picture under the name the current file format gives it.
//
// It is built from the same nodes (TTW_Folders_Manager::BuildDestinationTree), the same naming
// functions, formats and minimum year, and the same per-folder serial numbering as the run
// itself, so what it shows is what the run would write. Picture nodes keep the picture's file name, never a pointer to the grid's
// item: the grid may drop its items (a new browse) while the preview still shows old nodes, and
// a click on such a node then finds nothing instead of reaching a freed item.
//
// Widget-free; the import preview frame shows it in a tree view. Main thread only (it reads the
// grid's items).
#include <QList>
#include <QString>

#include <functional>
#include <vector>

#include "thumbs/core/destination_tree.h"

class TThumbEx;
class TTW_Observer;

struct TTW_PreviewNode {
  // The root: the destination path. A folder: its name followed by "/". A picture: its new file
  // name (no folder part).
  QString Text;
  // A picture's full source file name; empty for the root and the folders.
  QString FileName;
  int Parent = -1;
  std::vector<int> Children;  // indices into TTW_ImportPreviewTree::Nodes, in display order

  bool IsPicture() const { return !FileName.isEmpty(); }
};

class TTW_ImportPreviewTree {
 public:
  static constexpr int kRoot = 0;

  // Nodes[kRoot] is the root once a tree has been built; empty before.
  std::vector<TTW_PreviewNode> Nodes;

  // Adds a node under Parent (-1 for the root) and returns its index.
  int AddNode(int Parent, const QString& Text, const QString& FileName = QString());

  // The first child of Parent whose text equals Text with "/" appended (unless Text already
  // ends with one); -1 when none matches. Names compare exactly: on Linux "Trip" and "trip"
  // are two folders, and the run would create both.
  int FindChildNode(int Parent, const QString& Text) const;

  // Every level below the root in natural name order (NaturalCompareNames without extension
  // handling, so "IMG_9" comes before "IMG_10"); equal texts keep their order.
  void SortBelowRoot();

  // The target path a node stands for: the texts from the root down to it.
  QString PathOf(int Node) const;

  // Pre-order (each node before its children, children in display order): the order a tree
  // view's nodes are scanned in.
  std::vector<int> PreOrder() const;

  // The first picture node, in pre-order, that stands for FileName; -1 when none does.
  int FindPictureNode(const QString& FileName) const;

  // The nodes a fresh tree opens: the root; its first child; and that child's first child with
  // everything below it. Only nodes with children are listed.
  std::vector<int> NodesToExpand() const;
  // The node selected after a build: the root's first child, -1 when the root has none.
  int InitialSelection() const;

  int PictureCount() const;
};

// The progress after folder node I of N: (I + 1) / N x 100 rounded to the nearest whole percent,
// ties to even (N = 8 gives 12, 25, 38, 50, 62, 75, 88, 100).
int PreviewProgressPercent(int I, int N);

// The caption of the preview: "Preview: |Exif Dates are enabled|" (the file format takes EXIF
// dates) or "...disabled|", with " |Filter Enabled|" appended while a thumbnail filter is chosen.
QString ImportPreviewCaption(const TTW_Observer& Observer);

// The preview of Folders (BuildDestinationTree's nodes for the same settings) over the grid's
// visible items. Everything comes from Observer, as the run takes it when it starts: the naming
// formats (resolved) and minimum year, the destination, the divide-tree flag and the type
// folders. For each folder node with pictures: its folder nodes (shared leading parts merged
// when the tree is divided, one node per folder otherwise, none for an empty name), an optional
// type-folder node, and a picture node per file whose recorded visible index still names an
// item, numbered from 1 in every folder, and named apart ("_1", "_2") from the pictures before
// it in the same folder as the run names them. A folder or picture whose name the naming refuses is
// left out, as the run refuses it. Progress, when set, is called once per folder node (with
// pictures or not) with PreviewProgressPercent. The result is sorted.
TTW_ImportPreviewTree BuildImportPreviewTreeOf(const TTW_Observer& Observer,
                                               const TLG_Shell_Tree_Folders_NodeArray& Folders,
                                               const QList<TThumbEx*>& Visible,
                                               const std::function<void(int Percent)>& Progress);
