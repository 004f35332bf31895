// The content index of an information window: the tree on the window's left
// that stands in for the tabs of its pages. The window names its pages in
// form order (caption and Tag) and its groups (caption and the range of
// folded Tags each lists); the index lists every group in its order with the
// pages that fall into its range below it, in page order.
//
// Tags: a page Tag above 1000 is folded by subtracting 1000 before it is
// placed into a group; a folded Tag of 500 or more is not listed at all (a
// window hides a page by adding 1000 to its Tag). A page node keeps its own,
// unfolded Tag (what SelectPage looks for), its caption without "_" and its
// page index. A caption that begins with "_" marks an editable page.
//
// Plain values and functions; the device and the user information windows
// share them. Safe from any thread.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/presentation/tree_rows.h"

namespace qv {

// A page in form order: the form's caption ("_Settings") and its Tag.
struct InformationPage {
  std::string caption;
  int32_t tag = 0;
};

// A group node and the folded Tags (low to high, both included) it lists.
struct InformationGroup {
  std::string caption;
  int32_t low = 0;
  int32_t high = 0;
};

// The row flags of a group node (bold, a bold level-0 row on the first
// background).
inline constexpr uint16_t kIndexGroupFlags = 0x1011;

// One node of the index, in display order.
struct InformationIndexNode {
  int depth = 0;           // 0 a group, 1 a page
  std::string caption;     // every "_" removed
  int32_t pageIndex = -1;  // the page's position in the form; -1 for a group
  int32_t tag = 0;         // the page's own Tag; 0 for a group
  bool editable = false;   // the form's caption begins with "_"
};

// The Tag as the groups see it: above 1000, 1000 less.
int32_t FoldPageTag(int32_t tag);
// Whether a form caption names an editable page.
bool IsEditablePageCaption(std::string_view caption);

class InformationIndex {
 public:
  InformationIndex() = default;
  InformationIndex(std::span<const InformationGroup> groups, std::span<const InformationPage> pages);

  const std::vector<InformationIndexNode>& Nodes() const { return nodes_; }
  // The node of a page index; null when the page is not listed.
  const InformationIndexNode* PageNode(int32_t pageIndex) const;
  // The first page node whose own Tag is `tag`; null when none.
  const InformationIndexNode* NodeOfTag(int32_t tag) const;

  // Appends the nodes to `tree` (groups at the top level with the group
  // flags, pages below them with flags 0 and the page index plus 1 as their
  // value) and answers each node's row, in node order.
  std::vector<TreeRowTree::RowId> Fill(TreeRowTree& tree) const;
  // The page index of a row filled by Fill (its value less 1); -1 for a
  // group row or no row.
  static int32_t PageIndexOfRow(const TreeRowTree& tree, TreeRowTree::RowId row);

 private:
  std::vector<InformationIndexNode> nodes_;
};

}  // namespace qv
