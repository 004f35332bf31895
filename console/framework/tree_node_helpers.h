// The helpers with which the console's windows add rows and texts to their
// trees (a RowTree each; the row record is TreeRowRecord):
//  - AddTreeNode: a child row at the end of parent's children; with a slot
//    that already names a row, a copy of that row sharing its extra texts;
//    with an empty slot, the slot receives the new row;
//  - AddTreeNodeWithValue: a row with a caption, flags and a value;
//  - AddNodeText / SetNodeText: extra texts of a record (or of a tree row
//    and the rows sharing its texts).
// They never sort or repaint. Same thread as the tree.
#pragma once

#include <cstdint>
#include <string>

#include "console/framework/row_tree.h"

namespace qv {

using RowId = TreeRowTree::RowId;

// `slot` may be null; otherwise see above. Answers the new row (kNoRow when
// the parent or the slot's row does not exist).
RowId AddTreeNode(RowTree& tree, RowId* slot, RowId parent, const std::string& caption, const std::string& secondText,
                  uint16_t flags, int16_t imageIndex, const void* data);
RowId AddTreeNodeWithValue(RowTree& tree, RowId parent, const std::string& caption, uint16_t flags, int32_t value);

void AddNodeText(TreeRowRecord& record, const std::string& text);
// Adds empty texts until the list holds more than `index`, then sets text
// `index`. A negative index changes nothing.
void SetNodeText(TreeRowRecord& record, const std::string& text, int index);
void AddNodeText(RowTree& tree, RowId row, const std::string& text);
void SetNodeText(RowTree& tree, RowId row, const std::string& text, int index);

}  // namespace qv
