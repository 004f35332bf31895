#include "common/presentation/event_texts.h"

#include <fmt/format.h>

#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/port_name_table.h"
#include "common/records/response_object.h"

namespace qv {
namespace {

constexpr std::uint8_t kUserKindFirst = 64;
constexpr std::uint8_t kUserKindLast = 190;
constexpr std::int32_t kPortStateAborted = 2;
constexpr int kUnitMb = 2;
constexpr int kUnitKb = 3;

// The event's counted data array as the texts read it: index 1 is the first
// value, index 0 the count. Missing values read as 0.
class EventData {
 public:
  explicit EventData(const EventObject& event) : values_(event.Data()) {}
  bool Empty() const { return values_.empty(); }
  std::size_t Count() const { return values_.size(); }
  std::int32_t operator[](std::size_t index) const {
    if (index == 0) return static_cast<std::int32_t>(values_.size());
    return index <= values_.size() ? values_[index - 1] : 0;
  }
  std::uint32_t Word(std::size_t index) const { return static_cast<std::uint32_t>((*this)[index]); }

 private:
  const std::vector<std::int32_t>& values_;
};

bool Has(std::uint32_t flags, std::uint32_t bit) { return (flags & bit) != 0; }

// Names and texts that come from outside (devices, users, queries, event
// texts) enter the lines as text, never as markup.
std::string Esc(std::string_view text) { return TextTools::EscapeHtml(text); }

std::string Decimal(std::int64_t value) { return std::to_string(value); }

// Appends the items of a list ("<li>...</li><br />" each) to a line that
// already holds `detail`, whole items only, while the line stays within the
// rendering limit (kEventLineLimit): the items that do not fit are counted
// in a last item, "and N more", so a long list is never cut inside an item
// or a tag.
void AppendListItems(std::string& detail, const std::vector<std::string>& items) {
  const auto more = [](std::size_t left) {
    return "<li>and " + Decimal(static_cast<std::int64_t>(left)) + " more</li><br />";
  };
  for (std::size_t i = 0; i < items.size(); ++i) {
    const std::size_t after = items.size() - i - 1;
    const std::size_t needed = detail.size() + items[i].size() + (after > 0 ? more(after).size() : 0);
    if (needed > kEventLineLimit) {
      detail += more(items.size() - i);
      return;
    }
    detail += items[i];
  }
}

void PortTexts(EventMessage& message, const EventObject& event, std::uint8_t kind) {
  const EventData data(event);
  if (data.Empty()) {
    message.AddLine("Offline", true);
    return;
  }
  std::size_t listed = data.Count();
  if (kind == kMonitorKindIpRange) --listed;  // the last value is the member's address
  message.AddLine("<b>" + Decimal(static_cast<std::int64_t>(listed)) + " ports failed to reply</b><br />", true);
  std::vector<std::string> items;
  for (std::size_t i = 1; i <= listed; ++i) {
    const std::uint32_t value = data.Word(i);
    std::string item = "<li>" + Esc(GlobalPortText(value & 0xFFFF, true));
    if (static_cast<std::int32_t>(value >> 16) == kPortStateAborted) item += " (Scan aborted)";
    items.push_back(item + "</li><br />");
  }
  std::string detail = "Failed ports:<br />";
  AppendListItems(detail, items);
  message.AddLine(detail, false);
}

// The failing lines of a query event's text, each enclosed in braces,
// in the form the texts list them.
std::vector<std::string> QueryItems(std::string text) {
  std::vector<std::string> items;
  while (!text.empty() && text.front() == '{') {
    const std::size_t close = text.find('}');
    if (close == std::string::npos) break;
    std::string item = text.substr(1, close - 1);
    text.erase(0, close + 1);
    const std::size_t bar = item.find("]|");
    if (!item.empty() && item.front() == '[' && bar != std::string::npos) {
      items.push_back(" '" + Esc(item.substr(1, bar - 1)) + "' returned: '" + Esc(item.substr(bar + 2)));
    } else {
      items.push_back(" -> '" + Esc(item));
    }
  }
  return items;
}

// How many failing lines a headline of several failures names; the rest
// are counted.
constexpr std::size_t kHeadlineFailures = 5;

// One failing line for a headline: what the agent or query returned, or
// the runner's error.
std::string FailureText(const std::string& item) {
  const std::size_t bar = item.find("]|");
  if (!item.empty() && item.front() == '[' && bar != std::string::npos) {
    return "'" + Esc(item.substr(1, bar - 1)) + "' returned '" + Esc(item.substr(bar + 2)) + "'";
  }
  return Esc(item);
}

// The failing lines of a query event's text for its headline: ": " and the
// first kHeadlineFailures of them, then "and N more" for the failures not
// named (of `failures`, the event's count); empty without a line.
std::string FailureSummary(const std::string& text, std::uint32_t failures) {
  std::string summary;
  std::size_t named = 0;
  std::size_t at = 0;
  while (named < kHeadlineFailures && at + 1 < text.size() && text[at] == '{') {
    const std::size_t close = text.find('}', at);
    if (close == std::string::npos) break;
    summary += (named == 0 ? ": " : ", ") + FailureText(text.substr(at + 1, close - at - 1));
    ++named;
    at = close + 1;
  }
  if (named > 0 && failures > named) summary += " and " + Decimal(failures - named) + " more";
  return summary;
}

std::string ReferenceText(const MonitorObject& monitor) {
  const MonitorQuerySetup& query = monitor.Image().query;
  switch (query.valueKind) {
    case kValueKindString: return monitor.ExpectedText();
    case kValueKindOldNumber: return Decimal(query.expectedBool);  // the 32-bit reference word
    case kValueKindNumber: return fmt::format("{}", query.expectedNumber);
    case kValueKindBoolean: return query.expectedBool != 0 ? "True" : "False";
    case kValueKindDate: {
      const auto civil = DateTime(query.expectedNumber).ToCivil();
      if (!civil) return "";
      return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", civil->year, civil->month, civil->day, civil->hour,
                         civil->minute, civil->second);
    }
    default: return "";
  }
}

void QueryTexts(EventMessage& message, const EventObject& event, const MonitorObject* monitor) {
  const EventData data(event);
  const bool info = Has(event.Flags(), kEventFlagNotification);
  if (!info && data.Count() >= 2 && data[1] == 0 && data[2] == -1) {
    const std::uint32_t failures = event.Word20();
    const bool noLines = data[3] == 0;
    const std::vector<std::string> items = QueryItems(event.Text());
    if (!monitor && noLines) {
      message.AddLine("The query did not return any data<br />", true);
      return;
    }
    message.AddLine(failures < 2 ? "The query returned with a failure" + FailureSummary(event.Text(), 1) + "<br />"
                                 : "The query returned " + Decimal(failures) + " failures" +
                                       FailureSummary(event.Text(), failures) + "<br />",
                    true);
    if (!monitor) {
      for (const std::string& item : items) message.AddLine("And detected these errors:<br />" + item + "'. ", false);
      return;
    }
    const std::string query = monitor->Kind() == kMonitorKindSnmp ? monitor->Location() : monitor->QueryText();
    std::string detail = "<u>Query</u>: " + Esc(query) + "<br />" + "<u>Test</u>: [Value] " +
                         monitor->ComparisonName() + " '" + Esc(ReferenceText(*monitor)) + "'<br />";
    if (noLines) {
      detail += "<li>Error: The query did not return any data</li><br />";
    } else {
      detail += "<br />Errors:<br />";
      std::vector<std::string> listed;
      for (const std::string& item : items) listed.push_back("<li>" + item + "'</li><br />");
      AppendListItems(detail, listed);
    }
    message.AddLine(detail, false);
    return;
  }
  if (info && data.Count() >= 3 && data[1] == 1 && data[2] == 0 && data[3] >= 0) {
    if (data[3] > 0) {
      message.AddLine(
          "<font color='green'>Monitor ok - The query returned " + Decimal(data[3]) + " values that all passed</font>",
          true);
      message.ImageIndex = kEventImageCleared;
    }
    return;
  }
  message.AddLine("The query did not return data as expected", true);
}

void DiskMemoryTexts(EventMessage& message, const EventObject& event, const MonitorObject* monitor) {
  const EventData data(event);
  if (Has(event.Flags(), kEventFlagDeviceError) || data.Empty()) {
    message.AddLine("A device error occured<br />", true);
    return;
  }
  MonitorDiskMemorySetup levels{};
  if (monitor) levels = monitor->Image().diskMemory;
  const std::uint32_t flags = data.Word(1);
  const double freeDisk = data.Word(2), diskSize = data.Word(3), freeMemory = data.Word(4),
               memorySize = data.Word(5);
  const std::string drive = event.Text().empty() ? std::string() : " <b>" + Esc(event.Text()) + "</b> ";
  const std::string diskSizeText = FormatTools::ByteSizeText(kUnitMb, 1, diskSize);
  const std::string memorySizeText = FormatTools::ByteSizeText(kUnitMb, 0, memorySize);

  if (Has(flags, 1u << 15)) message.AddLine("Error: The size of the disk " + drive + " was not collected.<br />", true);
  if (Has(flags, (1u << 0) | (1u << 1))) {
    const bool warning = Has(flags, 1u << 1);
    message.AddLine(warning ? "<u>Error</u>: Free hard disk space is below the warning level.<br />"
                            : "<u>Notification</u>: Free hard disk space is below the notification level "
                              "<small>(An event will not be created)</small>.<br />",
                    true);
    message.AddLine("Free space on " + drive + ": " + FormatTools::ByteSizeText(kUnitMb, 1, freeDisk) +
                        ". Installed size: " + diskSizeText,
                    false);
    message.AddLine(
        "<i>Trigger level: " + Decimal(warning ? levels.diskEventGb : levels.diskNotifyGb) + " GB.</i>", false);
  }
  if (Has(flags, (1u << 2) | (1u << 3))) {
    const bool warning = Has(flags, 1u << 3);
    message.AddLine(warning ? "<u>Error</u>: Relative amount of free hard disk space is below the warning level.<br />"
                            : "<u>Notification</u>: Relative amount of free hard disk space is below the "
                              "notification level <small>(An event will not be created)</small>.<br />",
                    true);
    message.AddLine("Free space on " + drive + ": " + FormatTools::PercentText(freeDisk, diskSize, 0) +
                        ". Installed size: " + diskSizeText,
                    false);
    const std::uint32_t level = warning ? levels.diskRelative >> 16 : levels.diskRelative & 0xFFFF;
    message.AddLine("<i>Trigger level: " + Decimal(level) + " %.</i>", true);
  }
  if (Has(flags, 1u << 31)) message.AddLine("Error: Memory size not collected.<br />", true);
  const auto memoryLine = [&](bool warning) {
    message.AddLine(warning ? "<u>Error</u>: Free memory is below the warning level.<br />"
                            : "<u>Notification</u>: Free memory is below the notification level  "
                              "<small>(An event will not be created)</small>.<br />",
                    true);
  };
  if (Has(flags, (1u << 16) | (1u << 17))) {
    const bool warning = Has(flags, 1u << 17);
    memoryLine(warning);
    message.AddLine("Free space: " + FormatTools::ByteSizeText(kUnitMb, 0, freeMemory) + ". Installed size: " +
                        memorySizeText,
                    false);
    message.AddLine("Trigger level: " + Decimal(warning ? levels.memoryEventMb : levels.memoryNotifyMb) + "MB.",
                    false);
  }
  if (Has(flags, (1u << 18) | (1u << 19))) {
    const bool warning = Has(flags, 1u << 19);
    memoryLine(warning);
    message.AddLine("Free space: " + FormatTools::PercentText(freeMemory, memorySize, 0) + ". Installed size: " +
                        memorySizeText,
                    false);
    const std::uint32_t level = warning ? levels.memoryRelative >> 16 : levels.memoryRelative & 0xFFFF;
    message.AddLine("Trigger level: " + Decimal(level) + "%.", false);
  }
}

void UserLoginTexts(EventMessage& message, const EventObject& event, std::string_view targetName,
                    const DynamicData* node, const DynamicData* firstDevice) {
  const EventData data(event);
  const std::string name = Esc(targetName);
  if (!data.Empty() && data[1] != 0) {
    message.AddLine("<i>" + name + "</i> is currently logged into " + Decimal(data[2]) +
                        " devices, which exceeds the number of " + Decimal(data[1]) +
                        " allowed simultaneously logins. ",
                    true);
    if (node) {
      std::string detail;
      std::int64_t listed = 0;
      for (const DynamicData* device = firstDevice; device && listed < data[2]; device = device->Next()) {
        if (device->basic.loggedOnUserId != node->recordId) continue;
        detail += "<i>" + Esc(Utf16ToUtf8(device->DisplayName(0))) + "</i><br />";
        ++listed;
      }
      message.AddLine(detail, false);
    }
    return;
  }
  if (Has(event.Flags(), kEventFlagLocalUser)) {
    message.AddLine("The local user <i>" + name + "</i> is online. ", true);
  } else {
    message.AddLine("<i>" + name + "</i> is online. ", true);
  }
}

void NotificationTexts(EventMessage& message, const EventObject& event, std::string_view targetName,
                       EventTargetRecord target, const DynamicData* firstUser) {
  const std::uint32_t flags = event.Flags();
  const bool isDomain = Has(event.Source(), kEventSourceDomain);
  const std::uint32_t sourceId = event.Source() & kEventSourceIdMask;
  const DynamicData* node = isDomain ? nullptr : target.node;
  const DomainWorkGroup* domain = isDomain ? target.domain : nullptr;
  std::string name(targetName);
  std::string kindText;
  if (domain) {
    name = domain->FullName();
    kindText = domain->KindText();
    message.ImageIndex = domain->ImageIndex();
  } else if (node) {
    name = Utf16ToUtf8(node->DisplayName(1));
    kindText = node->TypeName();
    message.ImageIndex = node->ImageIndex(false);
  }
  if (sourceId != 0 && !node && !domain) return;  // the record no longer exists
  name = Esc(name);
  kindText = Esc(kindText);

  const EventData data(event);
  if (Has(flags, kEventFlagTaskDeadline)) {
    message.AddLine("Task deadline!<br />", true);
    message.ImageIndex = kEventImageEvent;
    if (node) {
      std::string detail = "Deadline: <i>" + node->taskDeadline.StampText() + "</i><br />";
      if (node->taskUserId != 0) {
        for (const DynamicData* user = firstUser; user; user = user->Next()) {
          if (user->recordId != node->taskUserId) continue;
          detail += "<br />The task is assigned to <b>" + Esc(user->Name()) + "</b>";
          break;
        }
      }
      message.AddLine(detail, false);
    }
    return;
  }
  if (event.Word20() != 0 || Has(flags, kEventFlagFileSize)) {
    if (event.Word20() != 0 && node) {
      const std::string error = DynamicData::AuditErrorText(static_cast<int>(event.Word20()));
      message.AddLine(node->IsUser() ? "<b>" + name + ":</b> " + error : "Scan error on <b>" + name + "</b>: " + error,
                      true);
    }
    if (Has(flags, kEventFlagFileSize) && data.Count() >= 2) {
      const std::string size = FormatTools::ByteSizeText(kUnitKb, 0, data.Word(2));
      if (data[1] == 0) message.AddLine("The Event file is large (" + size + ")", true);
      if (data[1] == 1) message.AddLine("The Log file is large (" + size + ")", true);
    }
    return;
  }
  if (data.Count() >= 2) {
    if (data[1] == 0) {
      message.AddLine("Warning: The user <i>" + name + "</i> is online" +
                          (data[2] > 1 ? " on " + Decimal(data[2]) + " devices." : std::string(".")),
                      true);
    } else {
      message.AddLine("Warning: The user <i>" + name + "</i> is logged onto " + Decimal(data[2]) +
                          " devices.<br />" + "Only " + Decimal(data[1]) + " logins allowed at the same time.",
                      true);
    }
    return;
  }
  std::string line;
  if (sourceId != 0) {
    if (Has(flags, kEventFlagNew)) line = "New " + kindText + ": <b>" + name + "</b>";
    if (Has(flags, kEventFlagOffline)) {
      line = "The " + kindText + " <b>" + name + "</b> is offline";
    } else if (!Has(flags, kEventFlagNew | kEventFlagLocalUser | kEventFlagDeviceError)) {
      line = "The " + kindText + " <b>" + name + "</b> is online";
    }
  }
  if (!event.Text().empty()) line += "<br />(" + Esc(event.Text()) + ")";
  message.AddLine(line, true);
}

void Finish(EventMessage& message, const ResponseObject* response) {
  if (response) {
    message.ResponseName = response->GetName();
    message.ResponseKind = ResponseKindName(response->Kind());
    message.ResponseAction = response->ActionDescription();
    message.ResponseId = Decimal(response->Id());
  }
  if (message.ImageIndex == 0) message.ImageIndex = message.Notification ? kEventImageNotification : kEventImageEvent;
  message.Built = true;
}

}  // namespace

std::unique_ptr<EventMessage> BuildEventMessage(std::string_view targetName, const MonitorObject* monitor,
                                                const EventObject& event, const ResponseObject* response,
                                                EventTargetRecord target, const DynamicData* firstDevice,
                                                const DynamicData* firstUser, TimeTag now) {
  auto message = std::make_unique<EventMessage>();
  const std::uint32_t flags = event.Flags();
  message->RepeatCount = event.Occurrences();

  if (monitor && monitor->Kind() == kMonitorKindIpRange && !event.Data().empty()) {
    message->Source = FormatIPv4OrNA(static_cast<std::uint32_t>(event.Data().back()));
  } else {
    message->Source = std::string(targetName);
  }
  if (message->Source.empty()) message->Source = "Quorvantis";

  if (!now.IsSet()) now.SetNow();
  message->EventTime = now.StampText();
  message->FirstEventTime = event.Time().StampText();

  message->HasMonitor = monitor != nullptr;
  message->Notification =
      Has(flags, kEventFlagNotification) || event.Kind() == kEventKindNotification || event.MonitorId() == 0;
  const std::uint8_t kind = monitor ? monitor->Kind() : event.Kind();
  message->UserEvent = kind >= kUserKindFirst && kind <= kUserKindLast;

  if (monitor) {
    message->MonitorId = Decimal(monitor->Id());
    message->MonitorName = monitor->GetName();
    message->MonitorKind = monitor->KindName();
    message->MonitorDescription = monitor->Description();
    message->Severity = Decimal(event.EffectiveSeverity(monitor->Image().severity));
  }
  if (Has(flags, kEventFlagIgnored)) {
    message->Ignored = true;
    message->AddLine("<b><font color='red'>Ignored</font></b>", true);
  }

  const bool clearing = Has(flags, kEventFlagClearingPass);
  if (clearing && Has(flags, kEventFlagClearNotice) && !Has(flags, kEventFlagRepeated)) {
    std::string line = "<font color='green'>Event cleared</font><br />";
    if (monitor) line += "Monitor: <i>" + Esc(monitor->GetName()) + "</i>";
    if (kind == kMonitorKindDiskMemory && !event.Text().empty()) line += "<br /><small>(" + Esc(event.Text()) + ")</small>";
    line += "<br />";
    if (!Has(flags, kEventFlagResponded)) line += "<small>Notice: Response(s) not triggered</small><br />";
    message->AddLine(line, true);
    message->ImageIndex = kEventImageCleared;
    message->Built = true;
    return message;
  }

  // Notifications word their own offline case, so only a time-out leads them.
  const bool notification = kind == kMonitorKindNotification;
  const std::uint32_t leadBits = notification ? kEventFlagTimeout : kEventFlagTimeout | kEventFlagOffline;
  if (!clearing && Has(flags, leadBits)) {
    message->AddLine(Has(flags, kEventFlagTimeout) ? "The monitor did not complete before timeout"
                                                   : "The target is offline",
                     true);
    message->ImageIndex = kEventImageTimeoutOffline;
    if (!response) {
      message->Built = true;
      return message;
    }
  }

  if (notification || !Has(flags, kEventFlagOffline)) {
    switch (kind) {
      case kMonitorKindPort:
      case kMonitorKindIpRange: PortTexts(*message, event, kind); break;
      case kMonitorKindSnmp:
      case kMonitorKindWmi: QueryTexts(*message, event, monitor); break;
      case kMonitorKindDiskMemory: DiskMemoryTexts(*message, event, monitor); break;
      case kMonitorKindUserLogin:
        UserLoginTexts(*message, event, targetName,
                       Has(event.Source(), kEventSourceDomain) ? nullptr : target.node, firstDevice);
        break;
      case kMonitorKindNotification: NotificationTexts(*message, event, targetName, target, firstUser); break;
      default: break;
    }
  }
  Finish(*message, response);
  return message;
}

}  // namespace qv
