/*
 * Lists a folder's sub-folders by recursive depth-first descent and cuts cycles with one set of
 * canonical paths. FolderTreeOf seeds that set with the root, so a link back to the root is
 * skipped, and appends the root last.
 */
#include "thumbs/core/folder_tree.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "thumbs/core/lumigrid_shell.h"

namespace {

void Walk(const QString& Folder, QSet<QString>& Visited, QStringList& Tree) {
  const QString dir = AddTrailingBackslash(Folder);
  QStringList names = QDir(dir).entryList(QDir::Dirs | QDir::Hidden | QDir::System |
                                              QDir::NoDotAndDotDot,
                                          QDir::Unsorted);
  std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
    const int c = a.compare(b, Qt::CaseInsensitive);
    // The exact comparison breaks ties, so names that differ only in case keep a fixed order: "A"
    // comes before "a".
    return c != 0 ? c < 0 : a < b;
  });
  for (const QString& name : names) {
    const QString sub = dir + name;
    const QString canonical = QFileInfo(sub).canonicalFilePath();
    // An empty canonical path means the entry vanished or is a dangling link, so it is skipped.
    if (canonical.isEmpty() || Visited.contains(canonical)) continue;
    Visited.insert(canonical);
    // The path is kept as it was reached (through links), not in its canonical form.
    Tree.append(sub);
    Walk(sub, Visited, Tree);
  }
}

}  // namespace

QStringList FolderTreeOf(const QString& Folder) {
  QStringList tree;
  QSet<QString> visited;
  const QString root = QFileInfo(Folder).canonicalFilePath();
  if (!root.isEmpty()) {
    visited.insert(root);
    Walk(Folder, visited, tree);
  }
  tree.append(Folder);
  return tree;
}
