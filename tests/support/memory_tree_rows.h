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
  std::vector<RowId> Children(RowId parent) const {
    std::vector<RowId> children;
    for (size_t i = 0; i < rows_.size(); ++i) {
      if (rows_[i].parent == parent) children.push_back(static_cast<RowId>(i));
    }
    return children;
  }
  size_t Size() const { return rows_.size(); }

 private:
  struct Entry {
    RowId parent;
    TreeRowRecord record;
  };
  std::vector<Entry> rows_;
};

}  // namespace qv::test
