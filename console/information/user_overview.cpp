#include "console/information/user_overview.h"

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/presentation/event_message.h"
#include "common/presentation/model_event_texts.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "console/framework/tree_node_helpers.h"

namespace qv {

namespace {

using RowId = TreeRowTree::RowId;

constexpr int kUserDisplayOption = 1;
constexpr uint16_t kKnownDevicesFlags = 0x2;
constexpr uint16_t kNotificationsRowFlags = 0x200;

RowId Row(TreeRowTree& tree, RowId parent, const std::string& key, const std::string& value, uint16_t flags = 0) {
  return AddTreeNode(tree, TreeRowTree::kNoRow, parent, key, value, flags, 0, nullptr);
}

}  // namespace

const OverviewLabel* UserOverview::Label(std::string_view name) const {
  for (const OverviewLabel& label : labels) {
    if (label.name == name) return &label;
  }
  return nullptr;
}

UserOverview UserOverviewOf(const DynamicData& user, EngineData& model, const DomainWorkGroup* domain) {
  UserOverview page;
  const auto add = [&page](std::string name, std::string text, OverviewColour colour = OverviewColour::kWindowText,
                           std::string hint = {}) {
    page.labels.push_back({std::move(name), std::move(text), colour, std::move(hint), false});
    return &page.labels.back();
  };
  add("UserName", Utf16ToUtf8(user.DisplayName(kUserDisplayOption)))->strikeOut = user.IsObsolete();
  if (domain == nullptr || domain->id < 1) {
    add("LoginName", "");
    add("Info_Domain", "[Local]", OverviewColour::kBlue);
  } else {
    add("LoginName", domain->Name() + "\\" + user.Name());
    add("Info_Domain", domain->FullName());
  }
  page.domainImage = domain != nullptr ? domain->ImageIndex() : 0;
  page.userImage = user.ImageIndex(false);
  page.statusImage = user.StatusImageIndex();
  add("Info_UpPro", "Uptime: " + FormatTools::PercentText(user.secondsOnline,
                                                          double(user.secondsOnline) + double(user.secondsOffline), 2));
  add("ErrorInfo", user.basic.auditError != 0 ? "Error: " + DynamicData::AuditErrorText(user.basic.auditError)
                                             : std::string());
  if ((user.flags & kDdDeleted) != 0) page.statusText += ". Delete pending";
  if ((user.flags & (kDdIgnore | kDdDeleted)) != 0) page.statusText += ". Ignored";
  add("NotificationInfo", NotificationCountText(user.notificationCount));
  const int monitors = user.MonitorCount(domain, model.FirstMonitor());
  const std::string monitorHint = std::to_string(monitors) + " active monitors";
  if (user.basic.openEvents != 0) {
    add("EventInfo", std::to_string(user.basic.openEvents) + " events", OverviewColour::kRed, monitorHint);
  } else {
    add("EventInfo", "No events", OverviewColour::kWindowText,
        monitors > 0 ? monitorHint : "There are currently no active monitors");
  }
  return page;
}

void FillUserOverviewTree(TreeRowTree& tree, const DynamicData& user, EngineData& model, const UserOverviewFacts& facts,
                          DateTime now) {
  const RowId group = Row(tree, TreeRowTree::kNoRow, "User", "", kDetailsGroupFlags);
  if ((user.flags & (kDdIgnore | kDdDeleted)) != 0) Row(tree, group, "Ignored", "", kDetailsWarningFlags);
  if (user.taskDeadline.IsSet()) {
    Row(tree, group, "Note deadline", user.taskDeadline.DateText(),
        user.DeadlinePassedAt(now) ? kDetailsWarningFlags : kDetailsNoticeFlags);
  }
  const int inUse = user.devicesInUse;
  const int allowed = user.basic.watchCode;
  Row(tree, group, "Devices used now", std::to_string(inUse), inUse > allowed ? kDetailsWarningFlags : kDetailsNoticeFlags);
  Row(tree, group, "Allowed logins", std::to_string(allowed));
  const int used = user.basic.devicesUsed;
  Row(tree, group, "Devices used", std::to_string(used));
  if (facts.timelineDevices > 0 && facts.timelineDevices != used) {
    Row(tree, group, "",
        std::to_string(facts.timelineDevices) + " known and " + std::to_string(used - facts.timelineDevices) +
            " deleted",
        kKnownDevicesFlags);
  }
  Row(tree, group, "First seen", user.firstSeen.DateTimeText("Never"));
  Row(tree, group, "Last seen", user.lastSeen.DateTimeText("Never"));
  if (user.notificationCount != 0 && (model.store.engineOptions & kEngineOptionNotifications) != 0) {
    Row(tree, group, "Notifications", std::to_string(user.notificationCount), kNotificationsRowFlags);
  }
  AppendUptimeRows(tree, group, user);
  Row(tree, group, "Obsolescence date", user.ObsoleteDateText());

  const RowId database = Row(tree, TreeRowTree::kNoRow, "Database", "", kDetailsGroupFlags);
  Row(tree, database, "Database records",
      std::to_string(static_cast<uint64_t>(user.trackingCount) + user.auditCount));

  const RowId logs = Row(tree, TreeRowTree::kNoRow, "Per user logs", "", kDetailsGroupFlags);
  // The user's folder is in use whenever the database keeps per-device
  // folders: the note is kept there whatever the user's own log option.
  const bool perUser = (model.store.engineOptions & kEngineOptionPerNodeFolders) != 0 && !facts.folder.folder.empty();
  if (!perUser) {
    Row(tree, logs, "Disabled", "");
    return;
  }
  Row(tree, logs, facts.folder.exists ? "Folder" : "Folder [Not found]", facts.folder.folder);
  if (!facts.folder.exists) return;
  Row(tree, logs, "Note file", "Notes.rtf");
  if ((user.optionsB & (kDdOptionBDeviceLogNotifications | kDdOptionBDeviceLog)) != 0) {
    Row(tree, logs, "Event file", "Events.csv");
  }
  if ((user.optionsB & kDdOptionBGraphs) != 0) Row(tree, logs, "Device usage graph", "UserStatistics.ys3");
}

std::string NotificationCountText(int count) {
  return count == 0 ? std::string("No notifications") : std::to_string(count) + " notifications";
}

int FillUserNotifications(TreeRowTree& tree, const DynamicData& user, EngineData& model) {
  int rows = 0;
  for (const std::unique_ptr<EventObject>& held : model.Events()) {
    const EventObject& event = *held;
    if (!IsNotificationEvent(event)) continue;
    if ((event.Source() & kEventSourceDomain) != 0 || (event.Source() & kEventSourceIdMask) != user.recordId) continue;
    std::unique_ptr<EventMessage> message = ComposeEventMessage(model, event);
    if (message == nullptr) continue;
    message->LineSeparator = "\r\n";
    TreeRowRecord row;
    row.caption = message->Source.empty() ? user.Name() : message->Source;
    row.secondText = message->PlainText();
    row.flags = static_cast<uint16_t>(message->ListNodeFlags());
    row.imageIndex = static_cast<int16_t>(message->ImageIndex);
    row.record = &event;
    tree.SetMultiLine(tree.AppendRow(TreeRowTree::kNoRow, row));
    ++rows;
  }
  return rows;
}

}  // namespace qv
