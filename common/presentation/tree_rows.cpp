#include "common/presentation/tree_rows.h"

namespace qv {

TreeRowTree::RowId AddTreeNode(TreeRowTree& tree, TreeRowTree::RowId copyFrom, TreeRowTree::RowId parent,
                               const std::string& caption, const std::string& secondText, uint16_t flags,
                               int16_t imageIndex, const void* record) {
  if (copyFrom != TreeRowTree::kNoRow) {
    const TreeRowRecord* source = tree.Row(copyFrom);
    if (source == nullptr) return TreeRowTree::kNoRow;
    const TreeRowRecord copy = *source;  // the tree may move rows while appending
    return tree.AppendRow(parent, copy);
  }
  TreeRowRecord row;
  row.caption = caption;
  row.secondText = secondText;
  row.flags = flags;
  row.imageIndex = imageIndex;
  row.record = record;
  return tree.AppendRow(parent, row);
}

}  // namespace qv
