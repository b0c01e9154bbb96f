#include "app/import/import_preview_tree.h"

#include <QHash>
#include <QSet>

#include <algorithm>

#include "app/engine/engine.h"
#include "app/helpers/tw_utils.h"
#include "app/settings/observer.h"
#include "platform/path_parts.h"
#include "platform/rounding.h"
#include "platform/safe_name.h"
#include "thumbs/core/shell_rename_formats.h"
#include "thumbs/core/lumigrid_utils.h"
#include "thumbs/core/name_building.h"
#include "thumbs/core/thumb.h"

int TTW_ImportPreviewTree::AddNode(int Parent, const QString& Text, const QString& FileName) {
  const int index = int(Nodes.size());
  TTW_PreviewNode node;
  node.Text = Text;
  node.FileName = FileName;
  node.Parent = Parent;
  Nodes.push_back(std::move(node));
  if (Parent >= 0) Nodes[std::size_t(Parent)].Children.push_back(index);
  return index;
}

int TTW_ImportPreviewTree::FindChildNode(int Parent, const QString& Text) const {
  if (Parent < 0 || Parent >= int(Nodes.size())) return -1;
  const QString wanted = Text.endsWith(u'/') ? Text : Text + u'/';
  for (const int child : Nodes[std::size_t(Parent)].Children)
    if (Nodes[std::size_t(child)].Text == wanted) return child;
  return -1;
}

void TTW_ImportPreviewTree::SortBelowRoot() {
  for (TTW_PreviewNode& node : Nodes) {
    std::stable_sort(node.Children.begin(), node.Children.end(), [this](int A, int B) {
      return NaturalCompareNames(Nodes[std::size_t(A)].Text, Nodes[std::size_t(B)].Text, false) <
             0;
    });
  }
}

QString TTW_ImportPreviewTree::PathOf(int Node) const {
  QString path;
  for (int n = Node; n >= 0 && n < int(Nodes.size()); n = Nodes[std::size_t(n)].Parent) {
    const QString& text = Nodes[std::size_t(n)].Text;
    // The root shows the destination as the settings hold it, without a "/" while the folder
    // does not exist yet.
    path.prepend(n == kRoot && n != Node ? EnsureTrailingBackslash(text) : text);
  }
  return path;
}

std::vector<int> TTW_ImportPreviewTree::PreOrder() const {
  std::vector<int> order;
  if (Nodes.empty()) return order;
  order.reserve(Nodes.size());
  std::vector<int> stack{kRoot};
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    order.push_back(n);
    const std::vector<int>& children = Nodes[std::size_t(n)].Children;
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(*it);
  }
  return order;
}

int TTW_ImportPreviewTree::FindPictureNode(const QString& FileName) const {
  if (FileName.isEmpty()) return -1;
  for (const int n : PreOrder())
    if (Nodes[std::size_t(n)].FileName == FileName) return n;
  return -1;
}

std::vector<int> TTW_ImportPreviewTree::NodesToExpand() const {
  std::vector<int> expand;
  if (Nodes.empty()) return expand;
  const auto hasChildren = [this](int n) { return !Nodes[std::size_t(n)].Children.empty(); };
  if (!hasChildren(kRoot)) return expand;
  expand.push_back(kRoot);
  const int first = Nodes[kRoot].Children.front();
  if (!hasChildren(first)) return expand;
  expand.push_back(first);
  // The first grandchild opens completely: every folder below it too.
  std::vector<int> stack{Nodes[std::size_t(first)].Children.front()};
  while (!stack.empty()) {
    const int n = stack.back();
    stack.pop_back();
    if (!hasChildren(n)) continue;
    expand.push_back(n);
    for (const int child : Nodes[std::size_t(n)].Children) stack.push_back(child);
  }
  return expand;
}

int TTW_ImportPreviewTree::InitialSelection() const {
  if (Nodes.empty() || Nodes[kRoot].Children.empty()) return -1;
  return Nodes[kRoot].Children.front();
}

int TTW_ImportPreviewTree::PictureCount() const {
  return int(std::count_if(Nodes.begin(), Nodes.end(),
                           [](const TTW_PreviewNode& n) { return n.IsPicture(); }));
}

int PreviewProgressPercent(int I, int N) {
  if (N <= 0) return 100;
  return tw::Round(double(I + 1) / double(N) * 100.0);
}

QString ImportPreviewCaption(const TTW_Observer& Observer) {
  QString caption = Observer.GetFileFormat().UseExif
                        ? QStringLiteral("Preview: |Exif Dates are enabled|")
                        : QStringLiteral("Preview: |Exif Dates are disabled|");
  if (Observer.Filter.Type != 0) caption += QStringLiteral(" |Filter Enabled|");
  return caption;
}

namespace {

// The folder node the pictures of one destination folder go under, created as needed.
int FolderParentOf(TTW_ImportPreviewTree& Tree, bool Divide, const QString& FolderName,
                   const QStringList& Parts) {
  int parent = TTW_ImportPreviewTree::kRoot;
  if (Divide && !Parts.isEmpty()) {
    // Folders that share leading parts (subject, year, month) share nodes: a part is looked up
    // only while the parts before it were found; from the first new part on, each is a new node.
    bool matching = true;
    for (const QString& part : Parts) {
      if (matching) {
        const int found = Tree.FindChildNode(parent, part);
        if (found >= 0) {
          parent = found;
          continue;
        }
        matching = false;
      }
      if (!part.isEmpty()) parent = Tree.AddNode(parent, EnsureTrailingBackslash(part));
    }
    return parent;
  }
  // One node per destination folder, also when another folder has the same name; an empty name
  // puts the pictures into the destination itself.
  if (!FolderName.isEmpty()) parent = Tree.AddNode(parent, EnsureTrailingBackslash(FolderName));
  return parent;
}

// The run never replaces a file: a name that an earlier picture of the same import took in the
// same folder gets "_1", "_2", ... before its extension, as UniqueFileName gives it. Pictures
// that share a second (bursts) would otherwise show under one name. Folders are told apart by
// their path, since two undivided nodes of one name are one folder on disk. Files already in
// the destination are not looked at: the preview does not read the disk.
class TakenNames {
 public:
  explicit TakenNames(const TTW_ImportPreviewTree& Tree) : tree_(Tree) {}

  QString Claim(int Folder, const QString& Name) {
    auto key = keys_.constFind(Folder);
    if (key == keys_.constEnd()) key = keys_.insert(Folder, tree_.PathOf(Folder));
    QSet<QString>& taken = names_[key.value()];
    QString candidate = Name;
    if (taken.contains(candidate)) {
      const qsizetype dot = tw::ExtensionDot(Name);
      const QString stem = dot < 0 ? Name : Name.left(dot);
      const QString ext = dot < 0 ? QString() : Name.mid(dot);
      for (int n = 1; taken.contains(candidate); ++n)
        candidate = stem + u'_' + QString::number(n) + ext;
    }
    taken.insert(candidate);
    return candidate;
  }

 private:
  const TTW_ImportPreviewTree& tree_;
  QHash<int, QString> keys_;
  QHash<QString, QSet<QString>> names_;
};

}  // namespace

TTW_ImportPreviewTree BuildImportPreviewTreeOf(const TTW_Observer& Observer,
                                               const TLG_Shell_Tree_Folders_NodeArray& Folders,
                                               const QList<TThumbEx*>& Visible,
                                               const std::function<void(int Percent)>& Progress) {
  TTW_ImportPreviewTree tree;
  tree.AddNode(-1, Observer.DestPath);

  // The run names with these very values, taken from the settings when it starts.
  const TLG_Shell_FolderRenameFormat folderFormat = ResolveFolderFormat(Observer.GetFolderFormat());
  const TLG_Shell_FileRenameFormat fileFormat = ResolveFileFormat(Observer.GetFileFormat());
  const int minimumYear = Observer.GetMinimumYear();
  const bool divide = Observer.GetDivideTree();
  const bool typeFolders = Observer.GetFolderFormat().AddFileTypeFolder;
  TakenNames taken(tree);
  const int n = int(Folders.size());
  for (int i = 0; i < n; ++i) {
    const TLG_Shell_Tree_Folder_Node& node = Folders[std::size_t(i)];
    QString folderName;
    QStringList parts;
    // The run refuses a folder its naming refuses; so does the preview.
    if (node.FileCount > 0 &&
        BuildFolderName(folderFormat, node.Date, QString(), folderName, parts)) {
      const int folderParent = FolderParentOf(tree, divide, folderName, parts);
      const int files = std::min(node.FileCount, int(node.Files.size()));
      for (int j = 0; j < files; ++j) {
        const int index = node.Files[std::size_t(j)].Index;
        const TThumbEx* item = index >= 0 && index < Visible.size() ? Visible[index] : nullptr;
        if (!item) continue;
        // Serial j + 1: numbering restarts in every destination folder, as in the run, whose
        // transfer of one folder numbers the pictures it selects from 1.
        TLG_NameFacts facts;
        facts.SourceFile = item->FileName_Full;
        facts.FileDate = item->FileDate;
        facts.ExifFileDate = item->ExifFileDate;
        facts.Index = j;
        const QString target = BuildTargetFileName(fileFormat, facts, QString(), minimumYear, false);
        if (target.isEmpty()) continue;
        int parent = folderParent;
        if (typeFolders) {
          const QString type = Observer.Engine.TypeFolderName(target);
          if (!type.isEmpty()) {
            const QString typeName = tw::SafeNameComponent(type);
            parent = tree.FindChildNode(folderParent, typeName);
            if (parent < 0) parent = tree.AddNode(folderParent, EnsureTrailingBackslash(typeName));
          }
        }
        tree.AddNode(parent, taken.Claim(parent, tw::FileNamePart(target)), item->FileName_Full);
      }
    }
    if (Progress) Progress(PreviewProgressPercent(i, n));
  }
  tree.SortBelowRoot();
  return tree;
}
