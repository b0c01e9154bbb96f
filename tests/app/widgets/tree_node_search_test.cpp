#include "app/widgets/tree_node_search.h"

#include <gtest/gtest.h>

#include <QTreeWidget>

namespace {

TEST(FindTreeNode, LevelWindowCaseAndVisibility) {
  QTreeWidget tree;
  EXPECT_EQ(FindTreeNode(&tree, "x", 0, 5, false), nullptr);  // empty tree
  auto* root = new QTreeWidgetItem(&tree, QStringList{"2009"});
  auto* child = new QTreeWidgetItem(root, QStringList{"2009"});
  auto* other = new QTreeWidgetItem(&tree, QStringList{"Other"});
  auto* grandchild = new QTreeWidgetItem(new QTreeWidgetItem(other, QStringList{"Sub"}),
                                         QStringList{"holiday"});
  EXPECT_EQ(FindTreeNode(&tree, "2009", 0, 1, false), root);
  EXPECT_EQ(FindTreeNode(&tree, "2009", 1, 1, false), child);  // passes over the matching root
  EXPECT_EQ(FindTreeNode(&tree, "2009", 2, 9, false), nullptr);
  EXPECT_EQ(FindTreeNode(&tree, "HOLIDAY", 0, 1, false), nullptr);  // deeper than the window
  EXPECT_FALSE(grandchild->parent()->isExpanded());
  EXPECT_EQ(FindTreeNode(&tree, "HoliDay", 2, 2, true), grandchild);
  EXPECT_TRUE(grandchild->parent()->isExpanded());
  EXPECT_TRUE(other->isExpanded());
  EXPECT_EQ(FindTreeNode(nullptr, "2009", 0, 1, false), nullptr);
}

}  // namespace
