// The pages of the device information window as data: their captions and
// Tags in form order, the groups of its content index, which page each
// "show device" order opens, and which pages offer Apply.
//
// Plain values; safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "console/information/information_index.h"

namespace qv {

// Page Tags as the form gives them (above 1000: folded into a group, see
// information_index.h).
inline constexpr int32_t kDevicePageOverview = 1;
inline constexpr int32_t kDevicePageDetails = 2;
inline constexpr int32_t kDevicePageGraphs = 1003;
inline constexpr int32_t kDevicePageManagement = 1005;
inline constexpr int32_t kDevicePageUsage = 10;
inline constexpr int32_t kDevicePageTaskDeadline = 1401;
inline constexpr int32_t kDevicePageNotes = 1402;
inline constexpr int32_t kDevicePageAudit = 1100;
inline constexpr int32_t kDevicePageMonitors = 200;
inline constexpr int32_t kDevicePageNotifications = 201;
inline constexpr int32_t kDevicePageSettings = 1300;
inline constexpr int32_t kDevicePageMonitoring = 1301;
inline constexpr int32_t kDevicePageAdvanced = 303;

// Bit 2 of the restriction word: a restricted console shows no Notes page.
inline constexpr uint32_t kRestrictNotesPage = 1u << 2;

class EngineData;

// Whether the console runs restricted with bit 2 of the restriction word:
// the information windows then show no Notes page.
bool RestrictsNotesPage(const EngineData& model);

// The pages in form order; with hideNotes the Notes page gets 1000 more on
// its Tag, which keeps it out of the index.
std::vector<InformationPage> DevicePages(bool hideNotes);
// The groups in creation order: Overview, Organization, Audit, Monitors,
// Setup.
std::vector<InformationGroup> DeviceIndexGroups();
// The index of the window's pages.
InformationIndex DeviceIndex(bool hideNotes);
// The page of a "show device" command (1 Overview, 2 _Monitors, 3 Graphs,
// 4 Notifications); 0 for any other command.
int32_t DeviceCommandPage(int32_t command);
// Whether the page offers Apply: _Task deadline, _Settings, _Monitoring,
// _Advanced, _Notes and _Management (the editable pages but _Monitors).
bool DevicePageHasApply(int32_t tag);

}  // namespace qv
