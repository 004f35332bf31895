#include "console/framework/tree_node_helpers.h"

namespace qv {

RowId AddTreeNode(RowTree& tree, RowId* slot, RowId parent, const std::string& caption, const std::string& secondText,
                  uint16_t flags, int16_t imageIndex, const void* data) {
  if (slot != nullptr && *slot != TreeRowTree::kNoRow && tree.Exists(*slot)) return tree.CopyRow(*slot, parent);
  TreeRowRecord row;
  row.caption = caption;
  row.secondText = secondText;
  row.flags = flags;
  row.imageIndex = imageIndex;
  row.record = data;
  const RowId id = tree.AppendRow(parent, row);
  if (slot != nullptr && id != TreeRowTree::kNoRow) *slot = id;
  return id;
}

RowId AddTreeNodeWithValue(RowTree& tree, RowId parent, const std::string& caption, uint16_t flags, int32_t value) {
  TreeRowRecord row;
  row.caption = caption;
  row.flags = flags;
  row.id = value;
  return tree.AppendRow(parent, row);
}

void AddNodeText(TreeRowRecord& record, const std::string& text) {
  if (!record.strings) record.strings.emplace();
  record.strings->push_back(text);
}

void SetNodeText(TreeRowRecord& record, const std::string& text, int index) {
  if (index < 0) return;
  if (!record.strings) record.strings.emplace();
  if (record.strings->size() <= static_cast<size_t>(index)) record.strings->resize(static_cast<size_t>(index) + 1);
  (*record.strings)[static_cast<size_t>(index)] = text;
}

void AddNodeText(RowTree& tree, RowId row, const std::string& text) { tree.AddNodeText(row, text); }

void SetNodeText(RowTree& tree, RowId row, const std::string& text, int index) { tree.SetNodeText(row, text, index); }

}  // namespace qv
