/*
 * Finds a tree node by its caption by walking every item in pre-order, measuring each item's depth
 * along its parent chain and comparing upper-cased column-0 texts.
 */
#include "app/widgets/tree_node_search.h"

#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// Depth is the number of ancestors: a top-level item gives 0, its child 1.
int depthOf(const QTreeWidgetItem* item) {
  int depth = 0;
  for (const QTreeWidgetItem* p = item->parent(); p; p = p->parent()) ++depth;
  return depth;
}

}  // namespace

QTreeWidgetItem* FindTreeNode(QTreeWidget* Tree, const QString& Text, int MinLevel, int MaxLevel,
                              bool MakeVisible) {
  if (!Tree) return nullptr;
  const QString wanted = Text.toUpper();
  for (QTreeWidgetItemIterator it(Tree); *it; ++it) {
    QTreeWidgetItem* node = *it;
    const int level = depthOf(node);
    // With MinLevel above MaxLevel no node qualifies and nullptr is returned.
    if (level < MinLevel || level > MaxLevel) continue;
    if (node->text(0).toUpper() != wanted) continue;
    if (MakeVisible) {
      for (QTreeWidgetItem* p = node->parent(); p; p = p->parent()) p->setExpanded(true);
      Tree->scrollToItem(node);
    }
    return node;
  }
  return nullptr;
}
