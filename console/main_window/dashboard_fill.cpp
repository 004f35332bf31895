#include "console/main_window/dashboard_fill.h"

#include <algorithm>
#include <limits>

#include "common/base/fixed_text.h"
#include "common/base/rich_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/presentation/event_texts.h"
#include "common/presentation/tree_rows.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

constexpr const char* kFont = "Arial";

std::string N(std::int64_t n) { return std::to_string(n); }
// "1 device", "2 devices": a count with its noun in the number it takes.
std::string Counted(std::int64_t n, const char* noun) { return N(n) + " " + noun + (n == 1 ? "" : "s"); }

// `id` is the row's record field: the device or user a double click opens.
TreeRowTree::RowId AddRow(TreeRowTree& tree, TreeRowTree::RowId parent, const std::string& caption,
                          const std::string& second, std::uint16_t flags, std::int32_t id = 0) {
  TreeRowRecord row;
  row.id = id;
  row.flags = flags;
  row.caption = caption;
  row.secondText = second;
  return tree.AppendRow(parent, row);
}

// The population headline of a mounted database whose engine has not
// completed a scan yet.
std::string PopulationHeadline(const DashboardFacts& facts) {
  std::string headline;
  if (facts.engineRunning) {
    headline = "Please wait. The database is being populated.";
  } else if (facts.bothServicesInstalled) {
    headline = "Please wait for the service to start database population.";
  }
  const std::string status = facts.engineStatus ? facts.engineStatus() : std::string();
  if (!status.empty()) headline += " (" + status + ")";
  return headline;
}

void AddMonitoringEvents(EngineData& model, TreeRowTree& tree) {
  bool anySeverity = false;
  int lowest = std::numeric_limits<int>::max();
  int highest = std::numeric_limits<int>::min();
  std::optional<TimeTag> oldest;
  for (const auto& owned : model.Events()) {
    const EventObject& event = *owned;
    if (event.HasFlag(kEventFlagNotification)) continue;
    const MonitorObject* monitor =
        event.MonitorId() != 0 ? model.FindMonitor(static_cast<std::int16_t>(event.MonitorId()), false, false, false)
                               : nullptr;
    if (event.Kind() != kEventKindNotification && event.MonitorId() != 0 &&
        (!oldest || event.Time().ToDateTime().Value() < oldest->ToDateTime().Value())) {
      oldest = event.Time();
    }
    const int severity = monitor != nullptr ? event.EffectiveSeverity(monitor->Image().severity) : 0;
    if (severity == 0) continue;
    anySeverity = true;
    lowest = std::min(lowest, severity);
    highest = std::max(highest, severity);
  }
  if (model.openEventCount == 0) return;
  const TreeRowTree::RowId top = AddRow(tree, TreeRowTree::kNoRow, "Monitoring events", N(model.openEventCount),
                                        kDashboardTopRow);
  if (anySeverity) AddRow(tree, top, "Severity range", "From " + N(lowest) + " to " + N(highest), 0x0001);
  const std::int32_t responses = TriggeredResponseCount(model);
  if (responses != 0) AddRow(tree, top, "Responses triggered", N(responses), 0);
  if (oldest) AddRow(tree, top, "Oldest event", oldest->DateText(""), 0);
}

void AddDeadlines(EngineData& model, TreeRowTree& tree) {
  TreeRowTree::RowId top = TreeRowTree::kNoRow;
  for (DynamicData* chain : {model.FirstDevice(), model.FirstUser()}) {
    for (const DynamicData* record = chain; record != nullptr; record = record->Next()) {
      if (!record->taskDeadline.IsSet()) continue;
      if (top == TreeRowTree::kNoRow) top = AddRow(tree, TreeRowTree::kNoRow, "Task deadlines", "", kDashboardTopRow);
      std::string second = record->taskDeadline.DateTimeText("");
      if (record->taskUserId != 0) {
        if (const DynamicData* assignee = FindUserRecord(model, record->taskUserId)) {
          second += " - Assigned to " + model.NodeNameWithDomain(assignee, true);
        }
      }
      AddRow(tree, top, Utf16ToUtf8(record->DisplayName(1)), second, record->IsUser() ? kDashboardUserDeadline : 0,
             static_cast<std::int32_t>(record->recordId));
    }
  }
}

}  // namespace

std::int32_t TriggeredResponseCount(const EngineData& model) {
  std::int32_t count = 0;
  for (const auto& event : model.Events()) {
    if (event->HasFlag(kEventFlagResponded) && !event->HasFlag(kEventFlagDeleted)) ++count;
  }
  return count;
}

DashboardCounts GatherDashboardCounts(EngineData& model, console::UserCounters* users) {
  DashboardCounts counts;
  GatherAllDomainStatistics(model, &counts.stats);
  // The boxes' notifications are the open ones the tree and the navigation
  // pane count, split by source, not the sum of the records' counters.
  const OpenNotificationCounts notifications = CountOpenNotificationsBySource(model);
  counts.stats[9] = notifications.OfOthers();
  counts.stats[10] = notifications.ofUsers;
  console::UserCounters local;
  console::UserCounters& target = users != nullptr ? *users : local;
  counts.usersOnline = CountAllUsersByState(model, target);
  counts.usersHeld = target.online + target.offline + target.obsolete;
  // Every place shows the users of that one count: the headline, the
  // summary, the status bar, the tray and qvdiag.
  counts.stats[17] = target.online;
  counts.stats[22] = target.offline;
  counts.stats[24] = target.obsolete;
  return counts;
}

std::string DevicesStatusText(const DashboardCounts& counts) {
  return Counted(counts.OnlineDevices(), "device") + " online. " + Counted(counts.OfflineDevices(), "device") +
         " offline. ";
}

std::string UsersStatusText(const DashboardCounts& counts) {
  return Counted(counts.usersOnline, "user") + " online on " + Counted(counts.stats[16], "device") + ". " +
         Counted(counts.stats[22], "user") + " offline. ";
}

std::string DashboardCountsText(EngineData& model, const DashboardCounts& counts) {
  // What the database holds, with how many of it are online.
  std::string text = "\rDomains: " + N(counts.HeldDomains()) + "\rDevices: " + N(counts.HeldDevices()) + " (" +
                     N(counts.OnlineDevices()) + " online)\rUsers: " + N(counts.usersHeld) + " (" +
                     N(counts.usersOnline) + " online)\r\rEvents: " + N(model.openEventCount);
  const int notifications = CountOpenNotificationsBySource(model).all;
  if (notifications > 0) text += "\rNotifications: " + N(notifications);
  return text;
}

void AddGeneralInformation(EngineData& model, const DashboardFacts& facts, TreeRowTree& information) {
  AddMonitoringEvents(model, information);
  AddDeadlines(model, information);
  const int notifications = CountOpenNotificationsBySource(model).all;
  if (notifications > 0) AddRow(information, TreeRowTree::kNoRow, "Notifications", N(notifications), kDashboardTopRow);
  if (facts.newerRevision) {
    const std::uint32_t version = facts.databaseVersion;
    AddRow(information, TreeRowTree::kNoRow, "Newer database revision",
           "The database (rev " + N(version >> 16) + "." + N(version & 0xFFFF) +
               ") is newer than the current version of Quorvantis (rev " + N(kSupportedDatabaseRevision >> 16) + "." +
               N(kSupportedDatabaseRevision & 0xFFFF) + " compliant",
           kDashboardTopRow);
  }
}

DashboardContent FillDashboardContent(EngineData& model, const DashboardFacts& facts, const VListViewHandler& handler,
                                      RichTextSink& deviceText, RichTextSink& userText, TreeRowTree& information,
                                      console::UserCounters* users) {
  DashboardContent content;
  information.HoldUpdates(true);
  deviceText.Clear();
  userText.Clear();
  information.Clear();
  if (facts.mounted) {
    if (facts.initialScan) {
      // Not populated yet: only the headline.
      content.wizardHeadline = PopulationHeadline(facts);
    } else {
      const DashboardCounts counts = GatherDashboardCounts(model, users);
      content.deviceHeadline = Counted(counts.OnlineDevices(), "device") + " online";
      handler.ShowDeviceSummary(deviceText, counts.stats);
      content.userHeadline = Counted(counts.stats[17], "user") + " online";
      handler.ShowUserSummary(userText, counts.stats);
      content.devicesStatus = DevicesStatusText(counts);
      content.usersStatus = UsersStatusText(counts);
      content.counts = counts;
      AddGeneralInformation(model, facts, information);
    }
  } else if (facts.initialScan) {
    content.wizardHeadline = "The database is being prepared";
    TextTools::AddRichLine(deviceText, "\n\nPlease wait", 8, true, false, RichColour::Black(), kFont);
    TextTools::AddRichLine(deviceText, "Quorvantis will scan the network and prepare the database.", 8, false, false,
                           RichColour::Black(), kFont);
    TextTools::AddRichLine(deviceText,
                           "\nThis may take a few minutes, depending on the size and complexity of the network.", 8,
                           false, false, RichColour::Black(), kFont);
  } else {
    content.wizardHeadline = "Database not mounted";
  }
  information.HoldUpdates(false);
  for (TreeRowTree::RowId row : information.Children(TreeRowTree::kNoRow)) information.FullExpand(row);
  return content;
}

}  // namespace qv
