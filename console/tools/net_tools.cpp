#include "console/tools/net_tools.h"

#include "common/base/fixed_text.h"
#include "common/base/mac_address.h"
#include "common/base/text_tools.h"
#include "common/connectors/method_job_outcome.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "console/lists/domain_statistics.h"
#include "platform/user_messenger.h"

namespace qv {

namespace {

constexpr size_t kLabelLimit = 255;

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::vector<MatchedDevice> Matches(const EngineData* model, const std::string& text, const std::string& workstation) {
  std::vector<MatchedDevice> matched;
  if (model != nullptr) {
    MatchDevices(*model, text, &matched, 1, nullptr, workstation);
    return matched;
  }
  // Without a model every part is a name of its own.
  EngineData empty;
  MatchDevices(empty, text, &matched, 1, nullptr, workstation);
  return matched;
}

void AddText(BatchQuery& job, std::u16string_view text) {
  Variant value{};
  MakeVariantText(value, text);
  job.MethodArguments.push_back(value);
}

std::unique_ptr<BatchQuery> MethodJob(const std::vector<std::string>& targets, bool useDeviceSecurity,
                                      std::u16string_view method, std::u16string_view className,
                                      std::u16string_view path) {
  auto job = std::make_unique<BatchQuery>();
  job->Targets = targets;
  job->UseDeviceSecurity = useDeviceSecurity ? 1 : 0;
  job->Namespace = u"\\root\\cimv2";
  job->QueryText = u"20";  // the return value's text
  AddText(*job, method);
  AddText(*job, className);
  AddText(*job, path);
  job->MethodArguments.push_back(VariantOfInt32(0));
  return job;
}

}  // namespace

NetToolTexts NetToolTextsOf(int tool) {
  switch (tool) {
    case kNetToolWake:
      return {"Wake-On-LAN (WOL)", "Wake",
              "Normally port 9 is used as the target port for the WOL package.\r\n"
              "But others ports may be used by individually network adapter manufacturers.\r\n"
              "Port 7, 2304, 5555, 12287 or 65535 are known to be used."};
    case kNetToolMessage:
      return {"Send message", "Send",
              "Important: The 'Messenger' service must be running on all devices for this tool to work.\r\n"
              "(This tool is not supported on Windows Vista / Server 2008 or newer)"};
    case kNetToolShutdown:
      return {"Shutdown", "Shutdown", "Restart or power-off Microsoft Windows based devices (Windows XP or newer)"};
    case kNetToolLog:
      return {"", "", "Log\r\nDetailed information from the tools will be shown here."};
    default:
      return {};
  }
}

NetToolOutput ResolveWakeTargets(const EngineData* model, const DeviceMacFunction& mac, const std::string& text,
                                 const std::string& workstation, std::vector<std::string>& lines) {
  NetToolOutput out;
  std::vector<std::string> added;
  std::vector<std::string> refused;
  for (const auto& [word, device] : Matches(model, text, workstation)) {
    if (device != nullptr) {
      const std::string name = Utf16ToUtf8(device->DisplayName(1));
      const int64_t address = mac ? mac(*device) : 0;
      if (address > 0) {
        lines.push_back(SystemTools::MacText(address) + ", " + name);
        added.push_back(name);
      } else {
        out.log.push_back(name + " The MAC address could not be resolved");
        refused.push_back(name);
        ++out.errors;
      }
      continue;
    }
    if (SystemTools::ParseMac(word) > 0) {
      lines.push_back(word);
    } else {
      out.log.push_back("MAC address not valid (" + word + ")");
      out.refused.push_back(out.log.back());
      ++out.errors;
    }
  }
  if (!added.empty()) out.report.push_back(Joined(added) + " added.");
  if (!refused.empty()) out.report.push_back(Joined(refused) + " could not be added.");
  return out;
}

WakeLine ParseWakeLine(const std::string& line) {
  WakeLine parsed;
  const size_t comma = line.find(',');
  if (comma == std::string::npos) {
    parsed.label = line;
    parsed.mac = SystemTools::ParseMac(line);
    return parsed;
  }
  parsed.label = std::string(TextTools::Trim(std::string_view(line).substr(comma + 1, kLabelLimit)));
  parsed.mac = SystemTools::ParseMac(std::string_view(line).substr(0, comma));
  return parsed;
}

NetToolOutput RunWakeOnLan(const std::vector<std::string>& lines, const std::string& address, uint16_t port,
                           int repeat, WakeOnLanSender& sender,
                           std::vector<std::pair<std::string, WakeSendResult>>* perTarget) {
  NetToolOutput out;
  if (port < kWakePortRange.minimum || port > kWakePortRange.maximum) {
    out.report.push_back(NumberRangeRefusal(kWakePortRange));
    out.errors = 1;
    return out;
  }
  out.log.push_back("Wake on lan. Initialized.");
  out.log.push_back("Packets will be sent to port #" + std::to_string(port));
  out.report.push_back("Waking " + std::to_string(lines.size()) + " devices. Please wait.");
  if (const Status opened = sender.Open(); !opened.IsOk()) {
    out.log.push_back("Error: " + opened.Text());
    out.report.push_back("Error: " + opened.Text());
    out.errors = 1;
    return out;
  }
  for (const std::string& line : lines) {
    const WakeLine target = ParseWakeLine(line);
    out.log.push_back("Wake: '" + target.label + "'");
    if (target.mac <= 0) {
      out.log.push_back("MAC address not valid (" + line + ")");
      ++out.errors;
      continue;
    }
    const WakeSendResult sent = sender.Send(WakeOnLanPacket(target.mac), address, port, repeat);
    if (perTarget != nullptr) perTarget->emplace_back(target.label, sent);
    out.log.push_back("Packet sent " + std::to_string(sent.sends) + " times");
    if (sent.failures > 0) {
      out.log.push_back(std::to_string(sent.failures) + " sends failed: " + sent.firstError.Text());
      ++out.errors;
    }
    out.log.push_back("Total packet size: " + std::to_string(sent.bytes) + " bytes\r\n");
  }
  if (out.errors > 0) out.report.push_back("\r\n" + std::to_string(out.errors) + " errors detected.");
  out.report.push_back("\r\nDone. See log for more details.");
  return out;
}

NetToolOutput SendNetMessages(const std::vector<std::string>& targets, const std::string& from,
                              const std::string& text, UserMessenger& messenger) {
  NetToolOutput out;
  out.log.push_back("Message send started");
  out.report.push_back("Sending message " + std::to_string(targets.size()) + " devices. Please wait");
  const std::string message = from.empty() ? text : from + ": " + text;
  for (const std::string& target : targets) {
    const Status sent = messenger.Send(target, message);
    if (sent.IsOk()) {
      out.log.push_back("Message sent to '" + target + "'");
    } else {
      out.log.push_back("Could not send message to '" + target + "'\r\nError: " + sent.Text());
      ++out.errors;
    }
  }
  if (out.errors > 0) out.report.push_back("\r\n" + std::to_string(out.errors) + " errors detected.");
  out.report.push_back("\r\nDone. See log for more details.");
  return out;
}

std::vector<std::string> NetToolTargets(const EngineData* model, const std::string& text,
                                        const std::string& workstation) {
  std::vector<std::string> targets;
  for (const auto& [word, device] : Matches(model, text, workstation)) targets.push_back(word);
  return targets;
}

std::string ShutdownQuestion(const std::vector<std::string>& targets) {
  std::string text = "Shut down " + std::to_string(targets.size()) + " devices?\r\n";
  for (const std::string& target : targets) text += "\r\n" + target;
  return text;
}

int32_t ShutdownFlags(bool reboot, bool force) { return (reboot ? 2 : 1) + (force ? 4 : 0); }

std::unique_ptr<BatchQuery> MakeShutdownJob(const std::vector<std::string>& targets, const ShutdownOptions& options) {
  auto job = MethodJob(targets, options.useDeviceSecurity, u"Win32ShutdownTracker", u"Win32_OperatingSystem",
                       u"Win32_OperatingSystem=@");
  AddText(*job, u"Timeout");
  job->MethodArguments.push_back(VariantOfInt32(options.seconds));
  AddText(*job, u"Comment");
  AddText(*job, Utf8ToUtf16(options.message));
  AddText(*job, u"ReasonCode");
  job->MethodArguments.push_back(VariantOfInt32(0));
  AddText(*job, u"Flags");
  job->MethodArguments.push_back(VariantOfInt32(ShutdownFlags(options.reboot, options.force)));
  job->Operation = static_cast<int32_t>(job->MethodArguments.size());
  return job;
}

std::unique_ptr<BatchQuery> MakeAbortShutdownJob(const std::vector<std::string>& targets, bool useDeviceSecurity) {
  auto job = MethodJob(targets, useDeviceSecurity, u"Create", u"Win32_Process", u"Win32_Process");
  AddText(*job, u"CommandLine");
  AddText(*job, u"shutdown.exe /a");
  job->Operation = static_cast<int32_t>(job->MethodArguments.size());
  return job;
}

NetToolOutput ShutdownJobLog(const BatchQuery& job, bool abort) {
  NetToolOutput out;
  const char* what = abort ? "abort" : "shutdown";
  for (size_t i = 0; i < job.Targets.size(); ++i) {
    const MethodJobOutcome outcome = MethodOutcomeOf(job, i);
    const std::string& target = job.Targets[i];
    if (outcome.succeeded) {
      out.log.push_back(std::string(abort ? "Abort" : "Shutdown") + " command sent to '" + target + "'");
    } else {
      out.log.push_back("Could not send " + std::string(what) + " command to '" + target + "'\r\nError: " +
                        outcome.text);
      ++out.errors;
    }
  }
  if (!abort) {
    if (out.errors > 0) out.report.push_back("\r\n" + std::to_string(out.errors) + " errors detected.");
    out.report.push_back("\r\nDone. See log for more details.");
  }
  return out;
}

}  // namespace qv
