/*
 * Keeps the tree pointer and the element text function in two file-level variables, both null
 * until set; nothing here deletes the tree.
 */
#include "metadata/QNBlockTree.h"

namespace {

QNBlockTree* g_tree = nullptr;
QNBlockTree::ElementTextFunction g_elementText = nullptr;

} // namespace

QNBlockTree* QNBlockTree::Instance() { return g_tree; }

void QNBlockTree::SetInstance(QNBlockTree* tree) { g_tree = tree; }

void QNBlockTree::SetElementTextFunction(ElementTextFunction function) { g_elementText = function; }

QNBlockTree::ElementTextFunction QNBlockTree::ElementText() { return g_elementText; }
