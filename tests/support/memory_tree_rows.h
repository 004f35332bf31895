// An in-memory TreeRowTree: rows in a vector, each with its parent, for
// tests of code that fills tree lists without a window.
#pragma once

#include <string>
#include <vector>

#include "common/presentation/tree_rows.h"

namespace qv::test {

class MemoryTreeRows : public TreeRowTree {
 public:
  RowId AppendRow(RowId parent, const TreeRowRecord& row) override {
    if (parent != kNoRow && (parent < 0 || parent >= static_cast<RowId>(rows_.size()))) return kNoRow;
    rows_.push_back({parent, row});
    return static_cast<RowId>(rows_.size() - 1);
  }
  const TreeRowRecord* Row(RowId row) const override {
    if (row < 0 || row >= static_cast<RowId>(rows_.size())) return nullptr;
    return &rows_[static_cast<size_t>(row)].record;
  }

  RowId Parent(RowId row) const { return rows_.at(static_cast<size_t>(row)).parent; }
  std::vector<RowId> Children(RowId parent) const override {
    std::vector<RowId> children;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].parent == parent) children.push_back(static_cast<RowId>(i));
    }
    return children;
  }
  size_t Size() const { return rows_.size(); }
  void SetCaption(RowId row, const std::string& caption) override {
    if (row >= 0 && row < static_cast<RowId>(rows_.size())) rows_[static_cast<size_t>(row)].record.caption = caption;
  }
  void SetSecondText(RowId row, const std::string& text) override {
    if (row >= 0 && row < static_cast<RowId>(rows_.size())) rows_[static_cast<size_t>(row)].record.secondText = text;
  }
  void Clear() override {
    rows_.clear();
    selected = kNoRow;
    ++clears;
  }
  void HoldUpdates(bool hold) override { held = hold; }
  void SetMultiLine(RowId row) override { multiLine.push_back(row); }
  void MakeVisible(RowId row) override { visible.push_back(row); }
  void Select(RowId row) override { selected = row; }
  void FullExpand(RowId row) override { expanded.push_back(row); }
  void SortByHeader() override { ++sorts; }

  // What the fills asked of the view.
  RowId selected = kNoRow;
  bool held = false;
  int clears = 0;
  int sorts = 0;
  std::vector<RowId> multiLine, visible, expanded;

 private:
  struct Entry {
    RowId parent;
    TreeRowRecord record;
  };
  std::vector<Entry> rows_;
};

}  // namespace qv::test
