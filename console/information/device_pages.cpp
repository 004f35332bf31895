#include "console/information/device_pages.h"

#include "common/model/engine_data.h"

namespace qv {

namespace {

constexpr int32_t kHiddenStep = 1000;

}  // namespace

std::vector<InformationPage> DevicePages(bool hideNotes) {
  return {{"Overview", kDevicePageOverview},
          {"Details", kDevicePageDetails},
          {"Graphs", kDevicePageGraphs},
          {"_Management", kDevicePageManagement},
          {"Usage tracking", kDevicePageUsage},
          {"_Task deadline", kDevicePageTaskDeadline},
          {"_Notes", hideNotes ? kDevicePageNotes + kHiddenStep : kDevicePageNotes},
          {"Audit", kDevicePageAudit},
          {"_Monitors", kDevicePageMonitors},
          {"Notifications", kDevicePageNotifications},
          {"_Settings", kDevicePageSettings},
          {"_Monitoring", kDevicePageMonitoring},
          {"_Advanced", kDevicePageAdvanced}};
}

std::vector<InformationGroup> DeviceIndexGroups() {
  return {{"Overview", 0, 99}, {"Organization", 400, 499}, {"Audit", 100, 199}, {"Monitors", 200, 299},
          {"Setup", 300, 399}};
}

InformationIndex DeviceIndex(bool hideNotes) {
  const std::vector<InformationGroup> groups = DeviceIndexGroups();
  const std::vector<InformationPage> pages = DevicePages(hideNotes);
  return InformationIndex(groups, pages);
}

int32_t DeviceCommandPage(int32_t command) {
  switch (command) {
    case 1: return kDevicePageOverview;
    case 2: return kDevicePageMonitors;
    case 3: return kDevicePageGraphs;
    case 4: return kDevicePageNotifications;
    default: return 0;
  }
}

bool RestrictsNotesPage(const EngineData& model) {
  return model.IsRestrictedClient() && (model.store.restrictionWord & kRestrictNotesPage) != 0;
}

bool DevicePageHasApply(int32_t tag) {
  switch (tag) {
    case kDevicePageTaskDeadline:
    case kDevicePageSettings:
    case kDevicePageMonitoring:
    case kDevicePageAdvanced:
    case kDevicePageNotes:
    case kDevicePageManagement:
      return true;
    default:
      return false;
  }
}

}  // namespace qv
