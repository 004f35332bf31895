#include "console/information/device_details.h"

#include <filesystem>

#include "common/base/format_tools.h"
#include "common/model/engine_data.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"

namespace qv {

namespace {

using RowId = TreeRowTree::RowId;

RowId Row(TreeRowTree& tree, RowId parent, const std::string& key, const std::string& value, uint16_t flags = 0) {
  return AddTreeNode(tree, TreeRowTree::kNoRow, parent, key, value, flags, 0, nullptr);
}

}  // namespace

void AppendUptimeRows(TreeRowTree& tree, RowId parent, const DynamicData& node) {
  if (node.secondsOnline == 0 && node.secondsOffline == 0) return;
  Row(tree, parent, "Uptime",
      node.secondsOnline != 0 ? FormatTools::DurationText(static_cast<int>(node.secondsOnline)) : "Never online");
  Row(tree, parent, "Downtime",
      node.secondsOffline != 0 ? FormatTools::DurationText(static_cast<int>(node.secondsOffline)) : "Never offline");
}

DeviceFolderFacts DeviceFolderFactsOf(const std::string& folder) {
  DeviceFolderFacts facts;
  facts.folder = folder;
  std::error_code ignored;
  facts.exists = !folder.empty() && std::filesystem::is_directory(folder, ignored);
  return facts;
}

void FillDeviceDetails(TreeRowTree& tree, const DynamicData& device, EngineData& model, const DeviceFolderFacts& folder,
                       DateTime now) {
  const RowId general = Row(tree, TreeRowTree::kNoRow, "Device", "", kDetailsGroupFlags);
  if ((device.flags & (kDdIgnore | kDdDeleted)) != 0) Row(tree, general, "Ignored", "", kDetailsWarningFlags);
  if (device.taskDeadline.IsSet()) {
    Row(tree, general, "Note deadline", device.taskDeadline.DateText(),
        device.DeadlinePassedAt(now) ? kDetailsWarningFlags : kDetailsNoticeFlags);
  }
  Row(tree, general, "First seen", device.firstSeen.DateTimeText("Never"));
  Row(tree, general, "Last seen", device.lastSeen.DateTimeText("Never"));
  AppendUptimeRows(tree, general, device);
  Row(tree, general, "Obsolescence date", device.ObsoleteDateText());
  Row(tree, general, "Connect as", RecordLoginText(&model, device));

  const RowId audit = Row(tree, TreeRowTree::kNoRow, "Audit", "", kDetailsGroupFlags);
  if ((device.optionsA & kDdOptionAudit) == 0) Row(tree, audit, "Disabled", "", kDetailsWarningFlags);
  Row(tree, audit, "Last audit", device.lastAudit.DateTimeText());
  Row(tree, audit, "Audit interval (hours)", std::to_string(device.auditInterval));
  Row(tree, audit, "Audits", std::to_string(device.auditCount));

  const RowId database = Row(tree, TreeRowTree::kNoRow, "Database", "", kDetailsGroupFlags);
  Row(tree, database, "Tracking entries", std::to_string(device.trackingCount));
  Row(tree, database, "Database records",
      std::to_string(static_cast<uint64_t>(device.trackingCount) + device.auditCount));

  const RowId logs = Row(tree, TreeRowTree::kNoRow, "Per device logs", "", kDetailsGroupFlags);
  const bool perDevice = (model.store.engineOptions & kEngineOptionPerNodeFolders) != 0;
  const bool eventFile = (device.optionsB & (kDdOptionBDeviceLogNotifications | kDdOptionBDeviceLog)) != 0;
  if (perDevice && eventFile && !folder.folder.empty()) {
    Row(tree, logs, folder.exists ? "Folder" : "Folder [Not found]", folder.folder);
    if (folder.exists) {
      Row(tree, logs, "Note file", "Notes.rtf");
      Row(tree, logs, "Event file", "Events.csv");
      if ((device.optionsB & kDdOptionBGraphs) != 0) {
        Row(tree, logs, "Ping graph", "Ping.ys3");
        Row(tree, logs, "CPU file", "CPU.ys3");
        Row(tree, logs, "Memory file", "RAM.ys3");
      }
    }
  } else {
    Row(tree, logs, "Disabled", "");
  }
}

}  // namespace qv
