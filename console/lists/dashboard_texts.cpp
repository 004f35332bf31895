// The dashboard's rich texts and statistics tree, the details pane and the
// statistic of one list column.
#include <optional>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/mac_address.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/monitor_event_counts.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "console/lists/domain_statistics.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

// One line of the pane: its text, then colour, style and size.
void Line(RichTextSink& edit, const std::string& text, RichColour colour, bool bold, bool italic, int size) {
  TextTools::AddRichLine(edit, text, size, bold, italic, colour, "");
}
void Plain(RichTextSink& edit, const std::string& text, RichColour colour = RichColour::Black(), int size = 8) {
  Line(edit, text, colour, false, false, size);
}
void Bold(RichTextSink& edit, const std::string& text, RichColour colour, int size) {
  Line(edit, text, colour, true, false, size);
}
void Empty(RichTextSink& edit) { Plain(edit, ""); }

std::string N(std::int32_t n) { return std::to_string(n); }

// "__n <online>" and "__n <offline>" of one kind, then an empty line, when
// either count is set.
void OnlineOffline(RichTextSink& edit, std::int32_t online, std::int32_t offline, const char* onlineText,
                   const char* offlineText) {
  if (online + offline == 0) return;
  if (online != 0) Plain(edit, "__" + N(online) + onlineText);
  if (offline != 0) Plain(edit, "__" + N(offline) + offlineText);
  Empty(edit);
}

bool ShowDetails(const ListSettings* settings) { return settings != nullptr && settings->ShowDashboardDetails(); }

// The audit facts of the list settings as the reporting unit reads them.
class SettingsAuditReader : public ReportAuditReader {
 public:
  explicit SettingsAuditReader(ListSettings* settings) : settings_(settings) {}
  std::optional<ReportAuditFacts> AuditFacts(const DynamicData& record) override {
    if (settings_ == nullptr || record.auditLocator == 0) return std::nullopt;
    const std::optional<RecordAuditFacts> facts = settings_->AuditFacts(record, true);
    if (!facts) return std::nullopt;
    ReportAuditFacts out;
    out.partitions = facts->partitions;
    out.installableMemoryMb = static_cast<std::int16_t>(facts->installableMemoryMb);
    out.processorName = facts->processorName;
    out.processorVendor = facts->processorText;
    out.osInstallDate = facts->installDate == 0x7FFFFFFF ? 0 : static_cast<std::uint32_t>(facts->installDate);
    out.systemId = facts->identifier;
    out.systemModel = facts->model;
    out.systemVendor = facts->vendor;
    out.processingCores = static_cast<std::int8_t>(facts->logicalProcessors);
    return out;
  }

 private:
  ListSettings* settings_;
};

}  // namespace

void VListViewHandler::ShowDeviceSummary(RichTextSink& edit, const console::DomainStatistics& s) const {
  if (s[13] + s[14] + s[15] == 0) {
    Bold(edit, "Warning", RichColour::Black(), 12);
    Plain(edit, "Quorvantis did not find any devices during the last scan.");
    Plain(edit,
          "This indicates an error, and can be caused by Quorvantis not running with proper security privileges.");
    Empty(edit);
  }
  if (s[5] != 0) {
    Bold(edit, N(s[5]) + " monitoring events on " + N(s[7]) + " devices", RichColour::Red(), 12);
    Empty(edit);
  }
  if (s[9] != 0) {
    Bold(edit, N(s[9]) + " notifications", RichColour::Black(), 10);
    Empty(edit);
  }
  if (s[11] != 0) {
    Bold(edit, N(s[11]) + " new devices found", RichColour::Green(), 10);
    Empty(edit);
  }
  const bool anyDevice = s[13] != 0 || s[14] != 0 || s[15] != 0 || s[19] != 0 || s[20] != 0 || s[21] != 0 || s[25] != 0;
  if (ShowDetails(settings_) && anyDevice) {
    Bold(edit, "Details", RichColour::Black(), 8);
    OnlineOffline(edit, s[14], s[20], " computers online", " computers offline");
    OnlineOffline(edit, s[13], s[19], " servers online", " servers offline");
    OnlineOffline(edit, s[15], s[21], " other devices online", " other devices offline");
    if (s[25] != 0) {
      Plain(edit, "__" + N(s[25]) + " obsolete devices", RichColour::Gray());
      Empty(edit);
    }
  }
  if (s[1] != 0) {
    Bold(edit, "Monitoring", RichColour::Black(), 8);
    Plain(edit, N(s[1]) + " devices is being monitored by " + N(s[3]) + " Quorvantis monitors");
    Empty(edit);
  }
}

void VListViewHandler::ShowUserSummary(RichTextSink& edit, const console::DomainStatistics& s) const {
  if (s[6] != 0) {
    Bold(edit, N(s[6]) + " monitoring events on " + N(s[8]) + " users", RichColour::Red(), 12);
    Empty(edit);
  }
  if (s[10] != 0) {
    Bold(edit, N(s[10]) + " notifications", RichColour::Black(), 10);
    Empty(edit);
  }
  if (s[12] != 0) {
    Bold(edit, N(s[12]) + " new users found", RichColour::Green(), 10);
    Empty(edit);
  }
  if (ShowDetails(settings_) && (s[17] != 0 || s[22] != 0 || s[24] != 0)) {
    Bold(edit, "Details", RichColour::Black(), 8);
    if (s[16] + s[22] != 0) {
      if (s[16] != 0) Plain(edit, "__" + N(s[17]) + " users online on " + N(s[16]) + " devices");
      if (s[22] != 0) Plain(edit, "__" + N(s[22]) + " users offline");
      Empty(edit);
    }
    if (s[24] != 0) {
      Plain(edit, "__" + N(s[24]) + " obsolete users", RichColour::Gray());
      Empty(edit);
    }
  }
  if (s[2] != 0) {
    Bold(edit, "Monitoring", RichColour::Black(), 8);
    Plain(edit, N(s[2]) + " users is being monitored by " + N(s[4]) + " Quorvantis monitors");
    Empty(edit);
  }
}

int VListViewHandler::ShowRecordDetails(RichTextSink& edit, const DynamicData* record) {
  if (record == nullptr) return -1;
  ListSettings* settings = settings_;
  EngineData* model = settings != nullptr ? settings->Model() : nullptr;
  if (model == nullptr) return -2;
  const DynamicData& r = *record;
  const DomainWorkGroup* domain = model->FindDomain(static_cast<std::int16_t>(r.basic.domainId));
  if (domain == nullptr) return -2;
  const int monitors = r.MonitorCount(domain, model->FirstMonitor());
  const int responses = r.ResponseCount(domain);
  const bool obsolete = r.IsObsolete();
  const bool user = r.IsUser();

  if (obsolete) Line(edit, "[Obsolete]", RichColour::Red(), false, false, 10);
  Bold(edit, Utf16ToUtf8(r.DisplayName(user ? 1 : 2)), RichColour::Black(), 12);
  Plain(edit, domain->FullName() + "\n");
  const auto notifications = static_cast<std::int8_t>(r.notificationCount);
  if (r.basic.openEvents != 0 || notifications != 0) {
    if (notifications != 0) Bold(edit, "Notifications: " + N(notifications), kDetailsOlive, 10);
    if (r.basic.openEvents != 0) {
      Bold(edit, "Events: " + N(r.basic.openEvents), RichColour::Red(), 10);
      std::vector<MonitorResponseItem> items;
      CollectNodeMonitors(*model, r, true, items, true);
      for (const MonitorResponseItem& item : items) {
        const MonitorObject* monitor =
            model->FindMonitor(static_cast<std::int16_t>(item.id), false, false, false);
        if (monitor == nullptr || !monitor->AppliesToDeviceType(false, r.basic.deviceType)) continue;
        if (SummarizeMonitorEvents(model, monitor, &r, nullptr, nullptr, nullptr, nullptr) <= 0) continue;
        Plain(edit, "\t" + monitor->GetName(), RichColour::Red());
      }
    }
    Empty(edit);
  }
  if (r.basic.auditError != 0) Bold(edit, DynamicData::AuditErrorText(r.basic.auditError), RichColour::Red(), 10);
  const bool deadlinePassed = r.DeadlinePassed();
  if (deadlinePassed) {
    Bold(edit, "Task deadline reached (" + r.taskDeadline.DateText("") + ")\n", RichColour::Red(), 10);
  }
  if (!obsolete && !r.IsOnline()) Line(edit, "Offline\n", RichColour::Red(), false, false, 10);
  const bool deadlineAhead = r.taskDeadline.IsSet() && !deadlinePassed;
  if (user || deadlineAhead || monitors != 0 || responses != 0) {
    Bold(edit, "Settings", RichColour::Black(), 8);
    if (deadlineAhead) Plain(edit, "__Task deadline: " + r.taskDeadline.DateText(""));
    if (monitors != 0) Plain(edit, "__" + N(monitors) + " monitors");
    if (responses != 0) Plain(edit, "__" + N(responses) + " possible responses");
  }

  if (!user) {
    const DeviceIdentity& id = r.plus.identity;
    Bold(edit, id.osVersion != 0 ? "\n" + id.OsNameWithServicePack() : std::string("\nInformation"),
         RichColour::Black(), 8);
    bool anyLine = false;
    const auto measured = [&](const char* label, std::string amount, std::string usage) {
      std::string text = std::move(amount);
      if (!usage.empty()) text += (text.empty() ? "" : ". ") + usage;
      if (text.empty()) return;
      Plain(edit, std::string("__") + label + text);
      anyLine = true;
    };
    const int load = r.basic.CpuLoad();
    measured("CPU: ", r.processorMhz != 0 ? FormatTools::FrequencyText(2, 0, r.processorMhz) : "",
             load != 0 ? "Load: " + N(load) + "%" : "");
    measured("RAM: ", id.memoryMb != 0 ? FormatTools::ByteSizeText(2, 0, id.memoryMb) : "",
             r.memoryInUseMb != 0 ? "(" + FormatTools::PercentText(r.memoryInUseMb, id.memoryMb, 0) + " used)" : "");
    measured("Disk: ", r.plus.diskTotalGb != 0 ? FormatTools::ByteSizeText(1, 0, r.plus.diskTotalGb) : "",
             r.diskInUseGb != 0 ? "(" + FormatTools::PercentText(r.diskInUseGb, r.plus.diskTotalGb, 0) + " used)"
                                : "");
    if (anyLine) Empty(edit);
    std::optional<RecordAuditFacts> audit;
    if (r.auditLocator != 0) audit = settings->AuditFacts(r, false);
    Plain(edit, "__IPv4: " + (id.ipv4 != 0 || !audit ? id.IPv4Text() : FormatIPv4OrNA(audit->ipv4)));
    bool ipv6 = false;
    for (std::uint32_t word : id.IPv6Words()) ipv6 = ipv6 || word != 0;
    if (ipv6) Plain(edit, "__IPv6: " + id.IPv6Text());
    const std::int64_t mac = settings->GetDeviceMAC(r);
    if (mac > 0) Plain(edit, "__MAC: " + SystemTools::MacText(mac));
    if (audit && !TextTools::Trim(audit->model).empty()) {
      Empty(edit);
      Plain(edit, "\tID: " + std::string(TextTools::Trim(audit->identifier)));
      Plain(edit, "\tVender: " + std::string(TextTools::Trim(audit->vendor)));
      Plain(edit, "\tModel: " + std::string(TextTools::Trim(audit->model)));
    }
  } else {
    const int allowed = r.basic.watchCode;
    Plain(edit, allowed != 0 ? "__" + N(allowed) + " logins allowed" : std::string("__Warn if online"));
    if (r.devicesInUse != 0) {
      Plain(edit, "\nUsing " + N(r.devicesInUse) + " devices",
            allowed < r.devicesInUse ? RichColour::Red() : RichColour::Green());
    }
  }
  Line(edit, "", RichColour::Black(), true, false, 8);
  Bold(edit, "Tips", RichColour::Gray(), 8);
  Plain(edit, "Press Enter for more information", RichColour::Gray());
  Plain(edit, "Right click your mouse for more options", RichColour::Gray());
  Empty(edit);
  return 1;
}

namespace {

// Adds the record of every row below `parent`, depth first; false once a
// result was negative.
bool AddRows(const TreeRowTree& tree, TreeRowTree::RowId parent, ReportingUnit& unit, int code, int& last) {
  for (TreeRowTree::RowId row : tree.Children(parent)) {
    const TreeRowRecord* record = tree.Row(row);
    const auto* data = record != nullptr ? static_cast<const DynamicData*>(record->record) : nullptr;
    if (data != nullptr && data->basic.deviceType < 99) {
      last = unit.AddRecord(*data, code);
      if (last < 0) return false;
    }
    if (!AddRows(tree, row, unit, code, last)) return false;
  }
  return true;
}

}  // namespace

int VListViewHandler::ShowColumnStatistics(RichTextSink& edit, const TreeRowTree& tree, const std::string& title,
                                           bool force, bool devices, int code) {
  ListSettings* settings = settings_;
  if (settings == nullptr) return -1;
  const std::optional<ListColumnElement> element = settings->ColumnElement(devices, code);
  if (!element) return -1;
  SettingsAuditReader audits(settings);
  ReportingUnit unit(settings->Model(), &audits, settings->CurrencyText());
  int last = -1;
  AddRows(tree, TreeRowTree::kNoRow, unit, code, last);
  const bool filled = !unit.IsEmpty();
  if (force || filled) {
    edit.Clear();
    if (!title.empty()) {
      Line(edit, title, RichColour::Blue(), true, true, 12);
      Empty(edit);
    }
    Bold(edit, element->name, RichColour::Black(), 12);
    Line(edit, element->description, RichColour::Gray(), false, true, 8);
    Empty(edit);
    if (last != -1) unit.WriteRichText(edit, code, devices);
  }
  return filled ? 1 : 0;
}

void VListViewHandler::FillStatisticsTree(TreeRowTree& tree, const console::DomainStatistics& s, bool withDevices,
                                          bool withUsers, int usersOnline) {
  const auto add = [&tree](TreeRowTree::RowId parent, const std::string& caption, const std::string& second,
                           std::uint16_t flags) {
    return AddTreeNode(tree, TreeRowTree::kNoRow, parent, caption, second, flags, 0, nullptr);
  };
  if (withDevices) {
    const TreeRowTree::RowId devices = add(TreeRowTree::kNoRow, "Devices", N(s[13] + s[14] + s[15]), 0x1001);
    const auto pair = [&](std::int32_t online, std::int32_t offline, const char* onlineText, const char* offlineText) {
      if (online + offline == 0) return;
      add(devices, onlineText, N(online), 0x0100);
      add(devices, offlineText, N(offline), 0x0400);
    };
    pair(s[14], s[20], "Computers online", "Computers offline");
    pair(s[13], s[19], "Servers online", "Servers offline");
    pair(s[15], s[21], "Network devices online", "Network devices offline");
    if (s[25] != 0) add(devices, "Obsolete devices", N(s[25]), 0x0800);
    if (s[24] != 0) add(devices, "Obsolete users", N(s[24]), 0x0800);
  }
  if (withUsers) {
    const TreeRowTree::RowId users = add(TreeRowTree::kNoRow, "Users", N(usersOnline) + " online", 0x1001);
    add(users, "Offline", N(s[22]), 0x0400);
  }
}

}  // namespace qv
