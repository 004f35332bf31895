#include "console/main_window/status_row_match.h"

#include <cstdint>
#include <vector>

#include "common/records/event_object.h"

namespace qv {
namespace {

constexpr std::uint16_t kEventRowBit = 1u << 7;

}  // namespace

TreeRowTree::RowId FindStatusEventRow(const TreeRowTree& monitorList, const TreeRowRecord& statusRow) {
  const auto sourceId = static_cast<std::uint32_t>(statusRow.id);
  const auto* statusEvent = static_cast<const EventObject*>(statusRow.record);
  if (sourceId == 0 || statusEvent == nullptr) return TreeRowTree::kNoRow;
  // Depth first, first to last: a stack of the rows still to visit, the next
  // one on top.
  std::vector<TreeRowTree::RowId> pending;
  const auto pushChildren = [&](TreeRowTree::RowId parent) {
    const std::vector<TreeRowTree::RowId> children = monitorList.Children(parent);
    pending.insert(pending.end(), children.rbegin(), children.rend());
  };
  pushChildren(TreeRowTree::kNoRow);
  while (!pending.empty()) {
    const TreeRowTree::RowId row = pending.back();
    pending.pop_back();
    const TreeRowRecord* record = monitorList.Row(row);
    if (record == nullptr) continue;
    if ((record->flags & kEventRowBit) != 0 && record->record != nullptr) {
      const auto* event = static_cast<const EventObject*>(record->record);
      if ((event->Source() & kEventSourceIdMask) == sourceId && event->MonitorId() == statusEvent->MonitorId()) {
        return row;
      }
    }
    pushChildren(row);
  }
  return TreeRowTree::kNoRow;
}

}  // namespace qv
