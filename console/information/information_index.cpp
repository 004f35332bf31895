#include "console/information/information_index.h"

#include <algorithm>

namespace qv {

namespace {

constexpr int32_t kFoldStep = 1000;
constexpr int32_t kFirstUnlistedTag = 500;

}  // namespace

int32_t FoldPageTag(int32_t tag) { return tag > kFoldStep ? tag - kFoldStep : tag; }

bool IsEditablePageCaption(std::string_view caption) { return !caption.empty() && caption.front() == '_'; }

InformationIndex::InformationIndex(std::span<const InformationGroup> groups, std::span<const InformationPage> pages) {
  for (const InformationGroup& group : groups) {
    nodes_.push_back({0, group.caption, -1, 0, false});
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const int32_t folded = FoldPageTag(pages[i].tag);
      if (folded >= kFirstUnlistedTag || folded < group.low || folded > group.high) continue;
      std::string caption = pages[i].caption;
      caption.erase(std::remove(caption.begin(), caption.end(), '_'), caption.end());
      nodes_.push_back({1, std::move(caption), static_cast<int32_t>(i), pages[i].tag,
                        IsEditablePageCaption(pages[i].caption)});
    }
  }
}

const InformationIndexNode* InformationIndex::PageNode(int32_t pageIndex) const {
  for (const InformationIndexNode& node : nodes_) {
    if (node.pageIndex == pageIndex && pageIndex >= 0) return &node;
  }
  return nullptr;
}

const InformationIndexNode* InformationIndex::NodeOfTag(int32_t tag) const {
  for (const InformationIndexNode& node : nodes_) {
    if (node.pageIndex >= 0 && node.tag == tag) return &node;
  }
  return nullptr;
}

std::vector<TreeRowTree::RowId> InformationIndex::Fill(TreeRowTree& tree) const {
  std::vector<TreeRowTree::RowId> rows;
  rows.reserve(nodes_.size());
  TreeRowTree::RowId group = TreeRowTree::kNoRow;
  for (const InformationIndexNode& node : nodes_) {
    TreeRowRecord row;
    row.caption = node.caption;
    if (node.depth == 0) {
      row.flags = kIndexGroupFlags;
      group = tree.AppendRow(TreeRowTree::kNoRow, row);
      rows.push_back(group);
    } else {
      row.id = node.pageIndex + 1;
      rows.push_back(tree.AppendRow(group, row));
    }
  }
  return rows;
}

int32_t InformationIndex::PageIndexOfRow(const TreeRowTree& tree, TreeRowTree::RowId row) {
  const TreeRowRecord* record = tree.Row(row);
  return record != nullptr && record->id > 0 ? record->id - 1 : -1;
}

}  // namespace qv
