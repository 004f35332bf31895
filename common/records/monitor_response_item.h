// MonitorResponseItem: one monitor or response id in the lists that the
// model collects for a record, with whether it comes from the record's domain
// rather than from the record itself. Plain value type; vectors of it belong
// to their caller.
#pragma once

#include <cstdint>
#include <type_traits>
#include <vector>

namespace qv {

struct MonitorResponseItem {
  std::uint32_t id = 0;
  bool inherited = false;  // true: assigned to the domain, not to the member

  bool operator==(const MonitorResponseItem&) const = default;
};
static_assert(sizeof(MonitorResponseItem) == 8);
static_assert(std::is_trivially_copyable_v<MonitorResponseItem>);

namespace SystemTools {

// The index of the first item whose id equals `id`, or -1.
int FindMonitorResponseItem(const std::vector<MonitorResponseItem>& items, std::uint32_t id);

}  // namespace SystemTools
}  // namespace qv
