// The monitor cells of the main window's matrix, computed when asked instead
// of stored in every row: a matrix of 10,000 rows and 200 monitor columns
// would otherwise hold two million mostly empty texts.
//
// The fill records, per row, the columns in which the row has a cell and
// what the cell depends on (the device or user, or whether a range address
// has an event), and keeps the event counts per (monitor, source) it built
// once. A cell then costs a scan of the row's few columns and one hash
// lookup: "Ok", "Error" or "Error (n)" for a device or user, "Error" or "Ok"
// for a range address, empty where the row has no cell.
//
// Rows are known by the ids the tree answered while filling; a tree that
// merges a refill into its old rows (RowTree) hands out ids that resolve to
// surviving rows, so its owner calls ResolveRows after the fill.
//
// Thread-safety: none; used on the thread that owns the tree.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/presentation/tree_rows.h"

namespace qv {

class MonitorMatrixCells {
 public:
  using RowId = TreeRowTree::RowId;

  void Clear();
  // The monitor shown in `column`.
  void SetColumnMonitor(int32_t column, int16_t monitorId);
  // Counted events per (monitor, source id), keyed (monitor id << 32) |
  // source id.
  void SetCounts(std::unordered_map<uint64_t, int> counts) { counts_ = std::move(counts); }
  // A device's or user's row: its cells count the events of `sourceId`.
  void AddSourceRow(RowId row, uint32_t sourceId, const std::vector<int32_t>& columns);
  // A range address's row: its cell reads "Error" with an event, else "Ok".
  void AddAddressRow(RowId row, bool event, int32_t column);
  // Re-keys every row by `resolve` (rows it answers kNoRow for are dropped).
  void ResolveRows(const std::function<RowId(RowId)>& resolve);

  // The cell's text; empty where the row has none.
  std::string Text(RowId row, int column) const;
  // Whether the cell reads "Error" (with or without a count).
  bool IsError(RowId row, int column) const;

 private:
  struct Row {
    uint32_t sourceId = 0;
    uint32_t first = 0;  // the row's columns in columns_
    uint32_t count = 0;
    bool address = false;  // a range address's row
    bool event = false;
  };
  // -1 where the row has no cell in the column, else the number of events
  // (a range address: 1 with an event).
  int Events(RowId row, int column) const;

  std::unordered_map<RowId, Row> rows_;
  std::vector<int32_t> columns_;
  std::vector<int16_t> monitorOfColumn_;
  std::unordered_map<uint64_t, int> counts_;
};

}  // namespace qv
