#include "console/main_window/dashboard_click.h"

#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"

namespace qv {

DashboardClick DashboardDoubleClick(EngineData& model, const std::string& topCaption, int32_t recordId,
                                    bool fromDashboard) {
  DashboardClick click;
  if (topCaption == "Monitoring events") {
    click.showMonitorPage = true;
    return click;
  }
  if (topCaption == "Notifications") {
    click.order = TovaOrderItem{18, 1, 0, 0, {}};
    return click;
  }
  if (recordId < 0) {
    const auto domainId = static_cast<int16_t>(recordId & 0xFFFF);
    if (model.FindDomain(domainId) != nullptr) {
      click.order = TovaOrderItem{17, 1, static_cast<uint16_t>(domainId), 0, {}};
    }
    return click;
  }
  if (recordId == 0) return click;
  const DynamicData* node =
      model.FindNode(nullptr, static_cast<uint32_t>(recordId), true);
  if (node == nullptr) return click;  // gone since the fill
  const int32_t command = fromDashboard ? 3 : 2;
  click.order = TovaOrderItem{node->basic.deviceType == 0 ? 2 : 1, command, recordId, 0, {}};
  return click;
}

}  // namespace qv
