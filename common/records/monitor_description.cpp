// The description of a monitor's setup: a small HTML fragment per kind, shown
// in lists, event texts and mails.
#include <fmt/format.h>

#include <cstdint>
#include <string>

#include "common/base/ipv4_pattern.h"
#include "common/base/oid_text.h"
#include "common/base/text_tools.h"
#include "common/records/monitor_object.h"
#include "platform/date_time.h"

namespace qv {

namespace {

constexpr const char* kCodeSpan = "<span style='font-family: sans-serif'>";

// The expected value of an SNMP or WMI monitor by its value kind.
std::string ExpectedValueText(const MonitorObject& monitor) {
  const auto& q = monitor.Image().query;
  switch (q.valueKind) {
    case kValueKindString: return monitor.ExpectedText();
    case kValueKindNumber: return fmt::format("{:.15g}", q.expectedNumber);
    case kValueKindBoolean: return q.expectedBool == 1 ? "True" : "False";
    case kValueKindDate: return DateTime(q.expectedNumber).DateText().value_or("");
    default: return "";
  }
}

std::string QueryDescription(const MonitorObject& monitor) {
  std::string text;
  if (monitor.Kind() == kMonitorKindSnmp) {
    text += std::string("Query ") + kCodeSpan +
            TextTools::EscapeHtml(SystemTools::NormalizeOid(monitor.Location(), false)) + "</span>. ";
  } else {
    // The query, namespace and expected text are the administrator's own
    // texts: they are written as text, never as markup.
    text += std::string("Query ") + kCodeSpan + TextTools::EscapeHtml(monitor.QueryText()) + "</span>. ";
    text += std::string("Namespace ") + kCodeSpan + TextTools::EscapeHtml(monitor.Location()) + "</span>. ";
  }
  text += std::string("Create event if ") + kCodeSpan + TextTools::ToLowerAscii(monitor.ComparisonName()) + " " +
          TextTools::EscapeHtml(ExpectedValueText(monitor)) + "</span>. ";
  return text;
}

std::string DiskMemoryDescription(const MonitorObject& monitor) {
  const auto& d = monitor.Image().diskMemory;
  const auto eventPercent = [](std::uint32_t relative) { return std::to_string(relative >> 16); };
  const auto notifyPercent = [](std::uint32_t relative) { return std::to_string(relative & 0xFFFF); };
  std::string text;
  if ((d.diskSetup & kCheckEnabled) != 0) {
    if ((d.diskSetup & kCheckAbsolute) != 0) {
      text += "Create event if the amount of free disk space is below: " + std::to_string(d.diskEventGb) + "GB " +
              "<small>(Notification level: " + std::to_string(d.diskNotifyGb) + "GB)</small>. ";
    }
    if ((d.diskSetup & kCheckRelative) != 0) {
      text += "Create event if the amount of free disk space is below: " + eventPercent(d.diskRelative) + "%. " +
              "<small>(Notification level: " + notifyPercent(d.diskRelative) + "%)</small>. ";
    }
  }
  if ((d.memorySetup & kCheckEnabled) != 0) {
    if ((d.memorySetup & kCheckAbsolute) != 0) {
      text += "Create event if the amount of free memory is below: " + std::to_string(d.memoryEventMb) + "MB " +
              "<small>(Notification level: " + std::to_string(d.memoryNotifyMb) + "MB)</small>. ";
    }
    if ((d.memorySetup & kCheckRelative) != 0) {
      text += "Create event if the amount of free memory is below: " + eventPercent(d.memoryRelative) + "% " +
              "<small>(Notification level: " + notifyPercent(d.memoryRelative) + "%)</small>. ";
    }
  }
  return text;
}

std::string UserLoginDescription(const MonitorObject& monitor) {
  const auto& u = monitor.Image().user;
  std::string text;
  switch (u.mode) {
    case 0:
      text =
          "Create event if the user exceeds the number of allowed simultaneously logins that is defined for the "
          "particular user.";
      break;
    case 1: text = "Create event if the user is online."; break;
    case 2:
      text = "Create event if the user exceeds " + std::to_string(u.loginCount) + " simultaneously logins.";
      break;
    case 3: text = "Create event if the user is a local user."; break;
    default: break;
  }
  if (monitor.HasOption(kMonitorNotifyUser)) {
    text += " <small>(Send notification to the user";
    if ((u.channel & kChannelMessageService) != 0) {
      text += " via the 'Send message' service";
    } else if ((u.channel & kChannelMail) != 0) {
      text += " by email";
    }
    text += ")</small>";
  }
  return text;
}

std::string PortDescription(const MonitorObject& monitor) {
  const int checked = monitor.CheckedPortCount();
  if (checked == 0) return "Ping ";
  return "Scan " + std::to_string(checked) + " ports. ";
}

std::string RangeDescription(const MonitorObject& monitor) {
  const auto& p = monitor.Image().ports;
  std::string text = PortDescription(monitor) + "IP range from " + FormatIPv4(p.firstAddress, "N/A") + " to " +
                     FormatIPv4(p.lastAddress, "N/A");
  // Only addresses inside the range have a meaningful flag byte.
  const std::int64_t size = IPRangeSize(monitor, false);
  const std::int64_t flagged = size < kMonitorRangeFlags ? size : kMonitorRangeFlags;
  std::string excluded;
  for (std::int64_t i = 0; i < flagged; ++i) {
    if ((p.rangeFlags[i] & 1) == 0) continue;
    TextTools::AppendWithSeparator(excluded, FormatIPv4(p.firstAddress + static_cast<std::uint32_t>(i)), ", ");
  }
  if (!excluded.empty()) text += " <small>(Excluding " + excluded + ")</small>.";
  return text;
}

}  // namespace

std::string MonitorObject::Description() const {
  switch (image_.kind) {
    case kMonitorKindSnmp:
    case kMonitorKindWmi: return QueryDescription(*this);
    case kMonitorKindDiskMemory: return DiskMemoryDescription(*this);
    case kMonitorKindUserLogin: return UserLoginDescription(*this);
    case kMonitorKindPort: return PortDescription(*this);
    case kMonitorKindIpRange: return RangeDescription(*this);
    default: return "";
  }
}

std::string MonitorObject::DescriptionPlain() const { return TextTools::HtmlToText(Description()); }

}  // namespace qv
