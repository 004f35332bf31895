#include "console/main_window/monitor_matrix_cells.h"

#include <algorithm>

namespace qv {

void MonitorMatrixCells::Clear() {
  rows_.clear();
  columns_.clear();
  monitorOfColumn_.clear();
  counts_.clear();
}

void MonitorMatrixCells::SetColumnMonitor(int32_t column, int16_t monitorId) {
  if (column < 0) return;
  const auto index = static_cast<size_t>(column);
  if (monitorOfColumn_.size() <= index) monitorOfColumn_.resize(index + 1, 0);
  monitorOfColumn_[index] = monitorId;
}

void MonitorMatrixCells::AddSourceRow(RowId row, uint32_t sourceId, const std::vector<int32_t>& columns) {
  Row entry;
  entry.sourceId = sourceId;
  entry.first = static_cast<uint32_t>(columns_.size());
  entry.count = static_cast<uint32_t>(columns.size());
  columns_.insert(columns_.end(), columns.begin(), columns.end());
  rows_[row] = entry;
}

void MonitorMatrixCells::AddAddressRow(RowId row, bool event, int32_t column) {
  Row entry;
  entry.first = static_cast<uint32_t>(columns_.size());
  entry.count = 1;
  entry.address = true;
  entry.event = event;
  columns_.push_back(column);
  rows_[row] = entry;
}

void MonitorMatrixCells::ResolveRows(const std::function<RowId(RowId)>& resolve) {
  std::unordered_map<RowId, Row> resolved;
  resolved.reserve(rows_.size());
  for (const auto& [row, entry] : rows_) {
    const RowId now = resolve(row);
    if (now != TreeRowTree::kNoRow) resolved[now] = entry;
  }
  rows_ = std::move(resolved);
}

int MonitorMatrixCells::Events(RowId row, int column) const {
  const auto it = rows_.find(row);
  if (it == rows_.end()) return -1;
  const Row& entry = it->second;
  const auto begin = columns_.begin() + entry.first;
  if (std::find(begin, begin + entry.count, column) == begin + entry.count) return -1;
  if (entry.address) return entry.event ? 1 : 0;
  const auto index = static_cast<size_t>(column);
  if (index >= monitorOfColumn_.size()) return 0;
  const uint64_t key = (static_cast<uint64_t>(static_cast<uint16_t>(monitorOfColumn_[index])) << 32) | entry.sourceId;
  const auto count = counts_.find(key);
  return count == counts_.end() ? 0 : count->second;
}

std::string MonitorMatrixCells::Text(RowId row, int column) const {
  const int events = Events(row, column);
  if (events < 0) return {};
  if (events == 0) return "Ok";
  if (events == 1) return "Error";
  return "Error (" + std::to_string(events) + ")";
}

bool MonitorMatrixCells::IsError(RowId row, int column) const { return Events(row, column) > 0; }

}  // namespace qv
