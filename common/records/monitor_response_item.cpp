#include "common/records/monitor_response_item.h"

namespace qv::SystemTools {

int FindMonitorResponseItem(const std::vector<MonitorResponseItem>& items, std::uint32_t id) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i].id == id) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace qv::SystemTools
