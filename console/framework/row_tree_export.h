// Whole-list exports of a RowTree, as the console's copy commands write
// them: plain text (the cells of a row separated by tabs, each row indented
// by one tab per level, lines ending in "\r\n") and an HTML table captioned
// "Result" (a header row, then one row per tree row; every text escaped, the
// first cell indented by level).
//
// Cells come from a RowTextFunction, so an export shows what the list shows;
// DefaultRowText gives the record's caption, second text and extra texts.
//
// Pure functions over a tree; run them on the tree's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "console/framework/row_tree.h"

namespace qv {

using RowTextFunction = std::function<std::string(TreeRowTree::RowId row, int column)>;

// Column 0 the caption, 1 the second text, from 2 the extra texts (empty
// beyond them).
std::string DefaultRowText(const TreeRowRecord& record, int column);

// `headers` gives the columns (their number and the header line of the
// HTML table; the text export has no header line).
std::string RowTreeAsText(const RowTree& tree, const std::vector<std::string>& headers, const RowTextFunction& text);
std::string RowTreeAsHtmlTable(const RowTree& tree, const std::vector<std::string>& headers,
                               const RowTextFunction& text);

}  // namespace qv
