// The main window's monitor page: the monitors of the model with their
// targets and events, as a list (one row per monitor) or as a matrix (one
// row per device, user or range address under "Error" or "Ok", one column
// per monitor), the summary rows of the navigation page and the page's
// status text. The filters (mask "Main_Monitor" and three texts) decide what
// appears.
//
// The matrix reads its cells from an index of the model's events built once
// per fill: counts per (monitor, source) as SummarizeMonitorEvents counts
// them, and the first event per (monitor, address) as FindRangeEvent finds
// it, so a cell costs a hash lookup instead of a walk over every event.
//
// IP range monitors: the record holds one flag byte for each of the first
// 256 addresses, so only those can be excluded; a range whose end lies below
// its start lists nothing, and at most 65,536 addresses of a range are
// listed, so that a damaged record cannot flood the view.
//
// Thread-safety: the user-interface thread fills; the model is not replaced
// during a fill.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/presentation/tree_rows.h"
#include "common/records/monitor_object.h"
#include "console/main_window/monitor_matrix_cells.h"

namespace qv {

class DynamicData;
class EngineData;
class EventObject;
class MonitorObject;

// Bits of the mask "Main_Monitor".
inline constexpr uint32_t kMonitorMaskDevices = 1u << 0;
inline constexpr uint32_t kMonitorMaskDomains = 1u << 1;
inline constexpr uint32_t kMonitorMaskEvents = 1u << 2;
inline constexpr uint32_t kMonitorMaskUserMonitors = 1u << 4;
inline constexpr uint32_t kMonitorMaskRanges = 1u << 5;

// At most this many addresses of one range are listed.
inline constexpr int64_t kRangeListLimit = kRangeAddressLimit;

struct MonitorListFilter {
  uint32_t mask = 0xFFFFFFFFu;
  std::string monitor;  // the "Monitor" filter text
  std::string device;
  std::string user;
};

// One column of the list: caption, width in pixels and tag (a monitor id in
// the matrix's monitor columns, else 0).
struct MonitorListColumn {
  std::string caption;
  int32_t width = 0;
  int32_t tag = 0;
};

// The columns of the filled list, with the lookup of a column by its tag.
class MonitorListColumns {
 public:
  void Clear();
  int32_t Add(const std::string& caption, int32_t width, int32_t tag);
  // The column whose tag is `tag`; -1 when none.
  int32_t FindColumnByTag(int32_t tag) const;
  const std::vector<MonitorListColumn>& All() const { return columns_; }

 private:
  std::vector<MonitorListColumn> columns_;
  std::unordered_map<int32_t, int32_t> byTag_;
};

struct MonitorListFill {
  int32_t activeMonitors = 0;
  std::string status;  // page status text 3 (list view)
  MonitorListColumns columns;
  // The matrix's monitor cells (from column 3); empty after a list fill.
  MonitorMatrixCells cells;
};


// Fills `tree` (the monitor list) and `summary` (the navigation page's
// summary rows) from the model. `textWidth` measures a column caption in
// pixels (the matrix's monitor columns are that wide plus 12).
MonitorListFill FillMonitorList(TreeRowTree& tree, TreeRowTree& summary, EngineData& model,
                                const MonitorListFilter& filter, bool matrix, int32_t treeWidth,
                                const std::function<int32_t(const std::string&)>& textWidth);

}  // namespace qv
