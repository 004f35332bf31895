#include "common/presentation/summary_pages.h"

#include <fmt/format.h>

#include <cstring>
#include <string>

#include "common/base/comma_text.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/oid_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"

namespace qv {
namespace {

// One line with the given formatting; size 0 keeps the current size.
void Line(RichTextSink& edit, std::string_view text, bool bold = false, bool italic = false, bool underline = false) {
  RichTextStyle style;
  style.bold = bold;
  style.italic = italic;
  style.underline = underline;
  edit.SetStyle(style);
  edit.AddLine(text);
}

void Heading(RichTextSink& edit, std::string_view text) { Line(edit, text, true); }

void ListOn(RichTextSink& edit) {
  edit.SetFirstIndent(10);
  edit.SetBulletNumbering(true);
}

void ListOff(RichTextSink& edit) {
  edit.SetBulletNumbering(false);
  edit.SetFirstIndent(0);
}

// Members of the domain whose monitors are enabled and inherited from it.
int CountInheritingMembers(const EngineData& model, std::int16_t domainId) {
  int count = 0;
  for (const DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (node->IsDeleted() || static_cast<std::int16_t>(node->basic.domainId) != domainId) continue;
    if ((node->optionsA & kDdOptionMonitors) != 0 && (node->flags & kDdInheritMonitors) != 0) ++count;
  }
  return count;
}

// The reference value a query monitor compares with.
std::string ReferenceText(const MonitorObject& monitor) {
  const MonitorQuerySetup& q = monitor.Image().query;
  switch (q.valueKind) {
    case kValueKindString: return monitor.ExpectedText();
    case kValueKindNumber: return fmt::format("{:.15g}", q.expectedNumber);
    case kValueKindBoolean: return q.expectedBool == 1 ? "True" : "False";
    case kValueKindDate: return DateTime(q.expectedNumber).DateTimeText().value_or("");
    default: return "";
  }
}

// The disk or memory part of a disk and memory monitor.
void CheckPart(RichTextSink& edit, std::uint32_t setup, std::uint32_t notify, std::uint32_t warn,
               std::uint32_t relative, bool disk, bool partitions) {
  const bool on = (setup & kCheckEnabled) != 0 && (setup & (kCheckAbsolute | kCheckRelative)) != 0;
  if (!on) {
    Line(edit, disk ? "Disk monitor disabled" : "Memory monitor disabled", false, true);
    return;
  }
  Heading(edit, disk ? "Monitor disk usage" : "Monitor memory usage");
  if (disk && partitions) Line(edit, "(Monitor individual disk partitions)");
  Line(edit, "");
  Heading(edit, disk ? "Create an event if free space is below:" : "Create an event if free memory is below:");
  ListOn(edit);
  const std::string unit = disk ? " GB" : " MB";
  if ((setup & kCheckAbsolute) != 0) {
    Line(edit, std::to_string(notify) + unit + " (Notify)");
    Line(edit, std::to_string(warn) + unit + " (Critical)");
  }
  if ((setup & kCheckRelative) != 0) {
    Line(edit, std::to_string(relative & 0xFFFF) + " % (Notify)");
    Line(edit, std::to_string(relative >> 16) + " % (Critical)");
  }
  ListOff(edit);
  Line(edit, "");
}

}  // namespace

void WriteMonitorSummary(const MonitorObject* monitor, RichTextSink& edit, const EngineData* model) {
  if (monitor == nullptr) return;
  const MonitorImage& image = monitor->Image();
  edit.Clear();
  edit.SetPointSize(10);
  if (monitor->HasOption(kMonitorPaused)) {
    edit.SetBackground({RichBackgroundRole::kButtonFace, {}});
    edit.SetColour(RichColour::Red());
    Line(edit, "[Monitor paused]", true);
  } else {
    edit.SetBackground({RichBackgroundRole::kWindow, {}});
  }
  edit.SetPointSize(12);
  edit.SetColour(RichColour::Blue());
  std::string name = monitor->GetName();
  if (monitor->HasOption(kMonitorTemplate)) {
    name += " [Template]";
    edit.SetBackground(RichBackground::FromColourValue(kTemplateBackground));
  }
  Line(edit, name + " " + monitor->KindName(), true);
  edit.SetPointSize(10);
  edit.SetColour(RichColour::Black());
  Line(edit, "");
  std::string severity = "Severity " + std::to_string(image.severity);
  if (monitor->HasOption(kMonitorRaiseSeverity)) severity += " (Auto increase)";
  Line(edit, severity, true, false, true);
  Line(edit, "\nTrigger responses after " + std::to_string(image.allowedFailures + 1) + " events\n");

  const auto list = [&edit](std::string_view heading, const std::vector<std::string>& lines) {
    Heading(edit, heading);
    ListOn(edit);
    for (const std::string& line : lines) Line(edit, line);
    ListOff(edit);
  };
  switch (monitor->Kind()) {
    case kMonitorKindSnmp:
      list("Query location (OID)",
           {monitor->Location(), "(" + SystemTools::NormalizeOid(monitor->Location(), false) + ")"});
      [[fallthrough]];
    case kMonitorKindWmi:
      if (monitor->Kind() == kMonitorKindWmi) {
        list("Namespace", {monitor->Location()});
        list("Query", {monitor->QueryText()});
      }
      list("Response type", {monitor->ValueKindName()});
      list("Warn if response is", {monitor->ComparisonName() + " '" + ReferenceText(*monitor) + "'"});
      break;
    case kMonitorKindDiskMemory: {
      const MonitorDiskMemorySetup& d = image.diskMemory;
      CheckPart(edit, d.diskSetup, d.diskNotifyGb, d.diskEventGb, d.diskRelative, true, (d.diskOptions & 1) != 0);
      CheckPart(edit, d.memorySetup, d.memoryNotifyMb, d.memoryEventMb, d.memoryRelative, false, false);
      break;
    }
    case kMonitorKindUserLogin: {
      const MonitorUserSetup& u = image.user;
      std::string mode;
      switch (u.mode) {
        case 0:
          mode = "Warn if the user exceeds the number of allowed simultaneously logins that is defined for the "
                 "particular user.";
          break;
        case 1: mode = "Warn if the user is online."; break;
        case 2: mode = "Warn if the user exceeds " + std::to_string(u.loginCount) + " simultaneously logins."; break;
        case 3: mode = "Warn if the user is a local user."; break;
        default: break;
      }
      list("Monitor mode", mode.empty() ? std::vector<std::string>{} : std::vector<std::string>{mode});
      if (monitor->HasOption(kMonitorNotifyUser)) {
        Heading(edit, "\nSend notification to the user");
        edit.SetFirstIndent(10);
        edit.SetColour(RichColour::Gray());
        Line(edit, std::string(u.texts[0], strnlen(u.texts[0], kMonitorTextSize)));
        edit.SetColour(RichColour::Black());
        if ((u.channel & kChannelMessageService) != 0) Line(edit, " -> Notify by 'Send message'");
        if ((u.channel & kChannelMail) != 0) Line(edit, " -> Notify by email");
        edit.SetFirstIndent(0);
      }
      break;
    }
    default: break;
  }
  if (monitor->Kind() == kMonitorKindIpRange) {
    const MonitorPortSetup& p = image.ports;
    Line(edit, "Scan range " + FormatIPv4(p.firstAddress, "N/A") + " to " + FormatIPv4(p.lastAddress, "N/A"), true);
    Line(edit, "(" + std::to_string(IPRangeSize(*monitor, false)) + " addresses)");
    Line(edit, "");
    std::vector<std::string> excluded;
    const std::int64_t size = IPRangeSize(*monitor, false);
    for (std::int64_t i = 0; i < size && i < kMonitorRangeFlags; ++i) {
      if ((p.rangeFlags[i] & 1) != 0) excluded.push_back(FormatIPv4OrNA(p.firstAddress + static_cast<std::uint32_t>(i)));
    }
    if (excluded.empty()) excluded.push_back(" - None - ");
    list("Exceptions", excluded);
    Line(edit, "");
  }
  if (monitor->Kind() == kMonitorKindPort || monitor->Kind() == kMonitorKindIpRange) {
    const PortMappings* names = model != nullptr ? model->PortTable(0) : nullptr;
    std::vector<std::string> ports;
    for (int i = 0; i < kMonitorPortSlots; ++i) {
      if ((image.ports.portOptions[i] & 1) == 0) break;
      const std::uint16_t port = image.ports.ports[i];
      ports.push_back(names != nullptr ? names->PortText(port, true) : std::to_string(port));
    }
    if (ports.empty()) ports.push_back("Ping only");
    list("Ports", ports);
  }
  ListOff(edit);
  Line(edit, "");
  if (monitor->Kind() == kMonitorKindIpRange) {
    edit.ScrollToTop();
    return;
  }
  std::vector<std::string> options;
  if (monitor->HasOption(kMonitorEventWhenOffline)) options.push_back("Create an event if the target is offline");
  if (monitor->HasOption(kMonitorWriteEventLog)) options.push_back("Output event information to the event log");
  if (monitor->HasOption(kMonitorNoMailResponses)) options.push_back("Don't run email responses");
  if (monitor->HasOption(kMonitorNotifyWhenCleared)) {
    options.push_back("Create information event when the event is cleared");
  }
  if (monitor->HasOption(kMonitorWindowsOnly) &&
      (monitor->Kind() == kMonitorKindWmi || monitor->Kind() == kMonitorKindDiskMemory)) {
    options.push_back("Only run on WMI capable devices");
  }
  if (monitor->Kind() == kMonitorKindDiskMemory && (image.diskMemory.diskOptions & 2) != 0) {
    options.push_back("Only monitor upon audit");
  }
  if (model != nullptr && image.loginId != 0) {
    if (const SecurityObject* login = model->FindSecurityObject(static_cast<std::int32_t>(image.loginId))) {
      options.push_back("Use alternative login credentials (" + login->GetCaption(false) + ")");
    }
  }
  if (!options.empty() || monitor->HasOption(kMonitorValueLogging)) list("Options", options);
  ListOff(edit);
  Line(edit, "");
  edit.ScrollToTop();
}

bool ResponseFitsNode(const ResponseObject& response, const DynamicData& node) {
  if (response.HasOption(kResponseDeleted) || response.HasOption(kResponseTemplate) ||
      response.HasOption(kResponsePaused)) {
    return false;
  }
  if (node.IsUser()) return !response.HasOption(kResponseIgnoreUserEvents);
  return !response.HasOption(kResponseIgnoreDeviceEvents);
}

int WriteResponseSummary(const ResponseObject* response, RichTextSink& edit, bool triggered,
                         const EngineData* model) {
  if (response == nullptr) return 0;
  edit.Clear();
  edit.SetPointSize(10);
  edit.SetColour(RichColour::Black());
  if (response->HasOption(kResponsePaused)) {
    edit.SetBackground({RichBackgroundRole::kButtonFace, {}});
    edit.SetColour(RichColour::Red());
    Line(edit, "[Response paused]", true);
  } else {
    edit.SetBackground({RichBackgroundRole::kWindow, {}});
  }
  if (triggered) {
    edit.SetPointSize(10);
    edit.SetColour(RichColour::Red());
    Line(edit, "[Response triggered]", true);
  }
  edit.SetPointSize(12);
  edit.SetColour(RichColour::Blue());
  std::string name = response->GetName();
  if (response->HasOption(kResponseTemplate)) {
    name += " [Template]";
    edit.SetBackground(RichBackground::FromColourValue(kTemplateBackground));
  }
  Line(edit, name, true);
  edit.SetPointSize(10);
  edit.SetColour(RichColour::Black());
  Line(edit, " " + ResponseKindName(response->Kind()) + "\n");

  Heading(edit, "Trigger conditions");
  ListOn(edit);
  for (const std::string& part : TextTools::Split(response->TriggerDescription(false), ".")) {
    if (!part.empty()) Line(edit, part);
  }
  if (response->HasOption(kResponseApprovedPairsOnly)) {
    Line(edit, "The response can only be triggered from approved monitors");
  }
  ListOff(edit);
  Line(edit, "");

  const bool ignoreDevices = response->HasOption(kResponseIgnoreDeviceEvents);
  const bool ignoreUsers = response->HasOption(kResponseIgnoreUserEvents);
  if (ignoreDevices || ignoreUsers) {
    Heading(edit, "Ignore");
    ListOn(edit);
    if (ignoreDevices) Line(edit, "Device events");
    if (ignoreUsers) Line(edit, "User events");
    ListOff(edit);
    Line(edit, "");
  }

  if (response->Kind() == kResponseKindMail) {
    Heading(edit, "Send to");
    ListOn(edit);
    for (const std::string& recipient : ParseCommaText(response->Targets())) Line(edit, recipient);
    ListOff(edit);
    if (response->HasOption(kResponseOwnMailServer)) {
      Heading(edit, "\nCustom mailserver");
      edit.SetFirstIndent(10);
      Line(edit, "Server: " + response->MailServerName() + ". Port: " + std::to_string(response->Image().mailPort));
      Line(edit, "Sender: " + response->MailSender());
      if (model != nullptr) {
        if (const SecurityObject* login =
                model->FindSecurityObject(static_cast<std::int32_t>(response->Image().loginId))) {
          Line(edit, "Use alternative login credentials (" + login->Description() + ")");
        }
      }
      edit.SetFirstIndent(0);
    }
  } else if (response->Kind() == kResponseKindProcess) {
    const std::vector<std::string> items = ParseCommaText(response->Targets());
    const auto item = [&items](std::size_t i) { return i < items.size() ? items[i] : std::string(); };
    Heading(edit, "Run");
    edit.SetFirstIndent(10);
    Line(edit, item(0));
    edit.SetFirstIndent(0);
    if (!item(1).empty()) {
      Heading(edit, "\nStartup directory");
      edit.SetFirstIndent(10);
      Line(edit, item(1));
      edit.SetFirstIndent(0);
    }
    if (!item(2).empty()) {
      Heading(edit, "\nProcess parameters");
      edit.SetFirstIndent(10);
      Line(edit, item(2));
      if (response->Image().maxParameterLength != 0) {
        Line(edit, "(Max " + std::to_string(response->Image().maxParameterLength) + " characters after formatting)",
             false, true);
      }
      edit.SetFirstIndent(0);
    }
  }
  Line(edit, "");
  ListOff(edit);
  Line(edit, "");
  edit.ScrollToTop();
  return 1;
}

int WriteAssignedTargets(RichTextSink& edit, std::string_view caption, const std::vector<std::int32_t>* targets,
                         EngineData& model) {
  if (targets == nullptr) return -1;
  const std::size_t count =
      targets->empty() ? 0 : std::min<std::size_t>(static_cast<std::size_t>(std::max((*targets)[0], 0)), targets->size() - 1);
  Heading(edit, caption);
  edit.SetFirstIndent(10);
  bool heading = false;
  for (std::size_t i = 1; i <= count; ++i) {
    const auto id = static_cast<std::uint32_t>((*targets)[i]);
    if ((id & 0x80000000u) != 0) continue;
    // The whole record id (bits 0-30): ids above 32767 find their own node.
    const DynamicData* node = model.FindNode(nullptr, id & 0x7FFFFFFFu, true);
    if (node == nullptr) continue;
    if (!heading) {
      edit.SetBulletNumbering(false);
      Heading(edit, "\nDevices and users");
      heading = true;
    }
    edit.SetBulletNumbering(true);
    Line(edit, node->Name());
  }
  edit.SetBulletNumbering(false);
  heading = false;
  for (std::size_t i = 1; i <= count; ++i) {
    const auto id = static_cast<std::uint32_t>((*targets)[i]);
    if ((id & 0x80000000u) == 0) continue;
    const auto domainId = static_cast<std::int16_t>(id & 0xFFFF);
    if (domainId == 0) continue;
    const DomainWorkGroup* domain = model.FindDomain(domainId);
    if (domain == nullptr) continue;
    if (!heading) {
      edit.SetBulletNumbering(false);
      Heading(edit, "\nDomains");
      heading = true;
    }
    edit.SetBulletNumbering(true);
    Line(edit, domain->FullName() + " (" + std::to_string(CountInheritingMembers(model, domainId)) +
                   " devices and users)");
  }
  edit.SetBulletNumbering(false);
  edit.SetFirstIndent(0);
  Line(edit, "");
  return 1;
}

}  // namespace qv
