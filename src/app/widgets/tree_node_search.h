#pragma once
// Looking up a node of a tree view by its caption, as the destination-tree previews do.
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// The first node, in pre-order (each node before its children), whose depth lies in
// MinLevel..MaxLevel (top-level nodes have depth 0) and whose text in column 0 equals Text when
// both are upper-cased; nullptr when there is none. With MakeVisible the found node's ancestors
// are expanded and the tree scrolls to it.
QTreeWidgetItem* FindTreeNode(QTreeWidget* Tree, const QString& Text, int MinLevel, int MaxLevel,
                              bool MakeVisible);
