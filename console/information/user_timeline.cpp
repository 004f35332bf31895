#include "console/information/user_timeline.h"

#include <algorithm>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/model/engine_data.h"
#include "common/records/engine_data_store.h"
#include "console/framework/row_tree.h"
#include "console/framework/tree_node_helpers.h"
#include "console/information/device_history.h"

namespace qv {

namespace {

using RowId = TreeRowTree::RowId;

constexpr uint32_t kIdMask = 0x7FFFFFFFu;
constexpr uint16_t kPingOffline = 0x8000;
constexpr int kDeviceDisplayOption = 1;

bool DeviceOnline(const DynamicData& device) {
  return device.basic.pingResult != 0 && (device.basic.pingResult & kPingOffline) == 0;
}

std::string ToText(const TimeTag& end, int32_t length, const UserTimelineRequest& request) {
  if (end.Raw() == request.lastScan.Raw() && length >= 0) return "Now";
  return end.DateTimeText();
}

int32_t SecondsOf(const DynamicDataBasic& entry) {
  return static_cast<int32_t>(FormatTools::SecondsBetween(entry.recorded.Decode(), entry.created.Decode()));
}

}  // namespace

std::vector<UsedDevice> UsedDevices(EngineData& model, const std::vector<uint32_t>& ids, uint32_t userId) {
  std::vector<UsedDevice> devices;
  std::unordered_set<uint32_t> listed;
  for (const uint32_t id : ids) {
    if (!listed.insert(id).second) continue;
    const DynamicData* device = id != 0 && model.FirstDevice() != nullptr ? model.FindNode(model.FirstDevice(), id, false)
                                                                           : nullptr;
    if (device == nullptr || device->IsUser()) continue;
    UsedDevice used;
    used.id = id;
    used.caption = Utf16ToUtf8(device->DisplayName(kDeviceDisplayOption));
    used.image = device->ImageIndex(false);
    used.online = DeviceOnline(*device);
    used.loggedOnHere = (device->basic.loggedOnUserId & kIdMask) == userId && userId != 0;
    devices.push_back(std::move(used));
  }
  std::stable_sort(devices.begin(), devices.end(), [](const UsedDevice& a, const UsedDevice& b) {
    return a.caption != b.caption ? a.caption < b.caption : a.id < b.id;
  });
  return devices;
}

RowId FillDeviceUsage(TreeRowTree& tree, const std::vector<UsedDevice>& devices) {
  TreeRowRecord root;
  root.flags = kUsageRootFlags;
  root.caption = "Currently used devices";
  const RowId current = tree.AppendRow(TreeRowTree::kNoRow, root);
  root.caption = "Devices used";
  const RowId used = tree.AppendRow(TreeRowTree::kNoRow, root);
  for (const UsedDevice& device : devices) {
    TreeRowRecord row;
    row.id = static_cast<int32_t>(device.id);
    row.imageIndex = static_cast<int16_t>(device.image);
    if (device.loggedOnHere) {
      row.caption = device.caption;
      tree.AppendRow(current, row);
    }
    row.caption = device.MenuCaption();
    row.flags = device.online ? kUsageOnlineFlags : kUsageOfflineFlags;
    tree.AppendRow(used, row);
  }
  return current;
}

void FillTimelineDevices(TreeRowTree& tree, const std::vector<UsedDevice>& devices) {
  for (const UsedDevice& device : devices) {
    TreeRowRecord row;
    row.id = static_cast<int32_t>(device.id);
    row.caption = device.caption;
    row.imageIndex = static_cast<int16_t>(device.image);
    row.flags = device.loggedOnHere ? kTimelineLoggedOnFlags : !device.online ? kTimelineOfflineDeviceFlags
                                                                              : kTimelineDeviceFlags;
    tree.AppendRow(TreeRowTree::kNoRow, row);
  }
}

UserTimelineEntries LoadUserTimelineEntries(EngineData& model, uint32_t userId, TimeTag from,
                                            const UserHeadReader& reader) {
  UserTimelineEntries result;
  std::vector<DynamicDataBasic> current;
  for (const DynamicData* device = model.FirstDevice(); device != nullptr && userId != 0; device = device->Next()) {
    if ((device->basic.loggedOnUserId & kIdMask) != userId) continue;
    current.push_back(device->basic);
    current.back().recordId = device->recordId;  // the session is this device's
  }
  result.currentSessions = static_cast<int>(current.size());
  const DynamicData* user = userId != 0 ? model.FindNode(nullptr, userId, true) : nullptr;
  if (user != nullptr && user->IsUser() && reader) {
    std::vector<DynamicDataBasic> history;  // newest first while walking
    std::unordered_set<uint64_t> seen;
    uint64_t locator = user->basic.userTrackingLocator;
    uint32_t counted = 0;
    while (locator != 0 && counted < user->trackingCount && seen.insert(locator).second) {
      DynamicDataBasic head;
      ++result.reads;
      if (!reader(locator, head)) break;
      const uint32_t owner = head.loggedOnUserId & kIdMask;
      if (head.loggedOnUserId != 0 && owner != userId) {
        result.otherUser = true;
        break;
      }
      ++counted;
      if (head.loggedOnUserId == 0) break;
      history.push_back(head);
      if (!TagAfter(head.created, from)) break;
      locator = head.userTrackingLocator;
    }
    result.heads.assign(history.rbegin(), history.rend());
  }
  result.heads.insert(result.heads.end(), current.begin(), current.end());
  return result;
}

UserTimelineResult BuildUserTimeline(RowTree& tree, const UserTimelineEntries& entries, const DynamicData& user,
                                     const UserTimelineRequest& request) {
  UserTimelineResult result;
  std::unordered_map<int32_t, RowId> deviceRows;
  for (const RowId row : tree.Children(TreeRowTree::kNoRow)) {
    deviceRows.emplace(tree.Row(row)->id, row);
    result.devices.push_back(row);
  }
  // The stored end (raw) and length of each device's last period.
  struct LastPeriod {
    RowId row = TreeRowTree::kNoRow;
    uint32_t end = 0;
    int32_t length = 0;
  };
  std::unordered_map<RowId, LastPeriod> last;
  for (const DynamicDataBasic& entry : entries.heads) {
    const auto found = deviceRows.find(static_cast<int32_t>(entry.recordId & kIdMask));
    if (found == deviceRows.end()) continue;
    if (!TagAfter(entry.created, request.filterStart) || !TagAfter(request.filterEnd, entry.created)) continue;
    const int32_t seconds = SecondsOf(entry);
    LastPeriod& period = last[found->second];
    if (period.row != TreeRowTree::kNoRow && period.end == entry.created.Raw()) {
      period.length += seconds;
      period.end = entry.recorded.Raw();
      TreeRowRecord* record = tree.MutableRow(period.row);
      record->id = period.length;
      SetNodeText(*record, ToText(entry.recorded, period.length, request), 2);
      tree.RowChanged(period.row);
      continue;
    }
    TreeRowRecord row;
    row.id = seconds;
    AddNodeText(row, "");
    AddNodeText(row, entry.created.DateTimeText());
    AddNodeText(row, ToText(entry.recorded, seconds, request));
    period.row = tree.AppendRow(found->second, row);
    period.end = entry.recorded.Raw();
    period.length = seconds;
  }
  for (const RowId device : result.devices) {
    int64_t sum = 0;
    for (const RowId child : tree.Children(device)) sum += tree.Row(child)->id;
    if (sum == 0) continue;
    TreeRowRecord total;
    total.flags = kTimelineTotalFlags;
    AddNodeText(total, FormatTools::DurationText(static_cast<int>(sum)));
    tree.AppendRow(device, total);
    result.combinedSeconds += sum;
  }
  result.boxCaption = "Timeline. " + std::to_string(entries.heads.size()) + " out of " +
                      std::to_string(static_cast<uint64_t>(user.devicesInUse) + user.trackingCount) + " records shown";
  result.combinedText = "Combined uptime: " + FormatTools::DurationText(static_cast<int>(result.combinedSeconds));
  return result;
}

UserGraphSource UserGraphSourceOf(const EngineData& model, const DynamicData& user, const std::string& folder) {
  if ((model.store.engineOptions & kEngineOptionPerNodeFolders) == 0 || (user.optionsB & kDdOptionBGraphs) == 0 ||
      folder.empty()) {
    return {{}, "Logons and used devices (disabled)"};
  }
  return {(std::filesystem::path(folder) / "UserStatistics.ys3").string(), kUserGraphShownCaption};
}

}  // namespace qv
