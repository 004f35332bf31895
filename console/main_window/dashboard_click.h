// What a double click on a row of the dashboard's tree (or of the status
// list) asks for: the monitor page for the "Monitoring events" group, the
// notification centre for "Notifications", else the window of the row's
// record (a domain when its id is negative, a user or a device).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/framework/tova_order.h"

namespace qv {

class EngineData;

struct DashboardClick {
  bool showMonitorPage = false;
  // The order to post into the main record; none for nothing.
  std::optional<TovaOrderItem> order;
};

// `topCaption` is the caption of the row's top-level row (the row itself at
// the top level); `recordId` the row's record field. `fromDashboard` picks
// the information window's page (3 from the dashboard tree, 2 from the
// status list).
DashboardClick DashboardDoubleClick(EngineData& model, const std::string& topCaption, int32_t recordId,
                                    bool fromDashboard);

}  // namespace qv
