#include "engine/events/user_monitors.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"
#include "engine/events/event_mail.h"

namespace qv {
namespace {

constexpr uint32_t kDomainMonitorsOn = 1u << 7;  // option word of a domain
constexpr uint32_t kMailTheUser = 1u << 5;       // second option word of a user
constexpr uint32_t kMonitorRaised = 1u << 29;
constexpr uint32_t kEventOffline = 1u << 13;
constexpr uint32_t kEventCurrentLoginsLimit = 1u << 10;
constexpr uint32_t kLoggedOnUserMask = 0x7FFFFFFFu;

void Log(ScanningEngine& engine, int level, int code, const std::string& text) {
  WriteEngineLog(engine, level, code, nullptr, false, text);
}

std::unique_ptr<EventObject> LoginEvent(uint32_t monitorId, uint32_t userId, uint8_t kind, int limit, int current) {
  auto event = std::make_unique<EventObject>(monitorId, userId, false, kind);
  event->SetData({limit, current});
  return event;
}

// The devices the user is logged on to, in the order of the device list.
std::vector<const DynamicData*> DevicesOf(const EngineData& model, const DynamicData& user) {
  std::vector<const DynamicData*> out;
  for (const DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) {
    if (!d->IsDeleted() && (d->basic.loggedOnUserId & kLoggedOnUserMask) == user.recordId) out.push_back(d);
  }
  return out;
}

void SendNetworkMessages(ScanningEngine& engine, const DynamicData& user, const MonitorObject& monitor, int current) {
  const std::string text = "Quorvantis notification to '" + user.Name() + "': " + monitor.Location();
  int sent = 0;
  for (const DynamicData* device : DevicesOf(engine.Model(), user)) {
    if (sent++ >= current) break;
    const Status status = engine.Messenger().Send(device->Name(), text);
    if (!status) Log(engine, 5, 0, "Network message to '" + device->Name() + "' not delivered: " + status.Reason());
  }
}

void MailUser(ScanningEngine& engine, const DynamicData& user, const MonitorObject& monitor, int limit, int current) {
  EngineData& model = engine.Model();
  const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(user.basic.domainId));
  if (domain == nullptr) return;
  const ServiceSettings& settings = engine.Settings().Settings();
  const std::string displayName = Utf16ToUtf8(user.DisplayName(1));
  MailObject mail;
  // The body is HTML: user and device names and the monitor's warning go in
  // as text.
  mail.body.push_back(TextTools::EscapeHtml(displayName) + " is currently logged into " + std::to_string(current) +
                      " devices, which exceeds the number of " + std::to_string(limit) +
                      " allowed simultaneously logins.<br />");
  for (const DynamicData* device : DevicesOf(model, user)) {
    mail.body.push_back(" -> " + TextTools::EscapeHtml(Utf16ToUtf8(device->DisplayName(1))));
  }
  mail.body.push_back("--------------------------------<br />");
  mail.body.push_back(TextTools::EscapeHtml(monitor.Location()));
  mail.body.push_back("<br />");
  mail.body.push_back("--------------------------------");
  mail.body.push_back("");
  mail.body.push_back(
      "This is an automated mail created by Quorvantis. Please do not reply to this message, but contact your IT "
      "department for further information.<br />");
  mail.senderAddress = settings.smtpSender;
  mail.subject = "[Notification]: Too many logins detected for your account.";
  const std::string address = user.Name() + "@" + domain->FullName();
  const std::string description = user.Description();
  mail.recipients = description.empty() ? address : description + " <" + address + ">";
  if (SendEngineMail(engine, mail) < 0) {
    Log(engine, 1, 1, "Could not send notification to user '" + displayName + "'");
    Log(engine, 1, 0, "SMTP data: " + engine.MailSender()->Transcript());
    return;
  }
  Log(engine, 5, 0, "Notification to user: " + displayName + ". Message delivered to mailserver");
}

int LimitOf(const MonitorObject& monitor, const DynamicData& user) {
  const MonitorUserSetup& setup = monitor.Image().user;
  switch (setup.mode) {
    case 0: return user.basic.watchCode;
    case 1: return 0;
    case 2: return setup.loginCount;
    case 3: return static_cast<int16_t>(user.basic.domainId) < 0 ? 0 : user.devicesInUse;
    default: return 0;
  }
}

}  // namespace

int ProcessUserMonitors(ScanningEngine& engine) {
  EngineData& model = engine.Model();
  Log(engine, 9, 0, "Process user monitors");
  int count = 0;
  for (DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
    const bool online = user->IsOnline();
    const int allowed = user->basic.watchCode;
    const int current = user->devicesInUse;
    if (allowed == 0 && online) {
      model.Events().push_back(LoginEvent(0, user->recordId, kEventKindNotification, 0, current));
    } else if (allowed > 0 && allowed < current) {
      model.Events().push_back(LoginEvent(0, user->recordId, kEventKindNotification, allowed, current));
    }
    if ((user->flags & (kDdIgnore | kDdDeleted)) != 0 || (user->optionsA & kDdOptionMonitors) == 0) continue;

    const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(user->basic.domainId));
    const bool inherited =
        domain != nullptr && (domain->optionsA & kDomainMonitorsOn) != 0 && (user->flags & kDdInheritMonitors) != 0;
    std::vector<MonitorResponseItem> items;
    CollectNodeMonitors(model, *user, true, items, inherited);
    for (const MonitorResponseItem& item : items) {
      MonitorObject* monitor = model.FindMonitor(static_cast<int16_t>(item.id), false, false, false);
      if (monitor == nullptr || !monitor->AppliesToDeviceType(!online, 0)) continue;
      monitor->Image().options |= kMonitorRaised;
      ++engine.EventCounters().eventsRaised;
      const int limit = LimitOf(*monitor, *user);
      if (current <= limit && online) continue;
      auto event = LoginEvent(static_cast<uint32_t>(monitor->Id()), user->recordId, monitor->Kind(), limit, current);
      if (!online) event->SetFlag(kEventOffline, true);
      if (monitor->Image().user.mode == 3) event->SetFlag(kEventCurrentLoginsLimit, true);
      model.Events().push_back(std::move(event));
      ++count;
      if (user->basic.openEvents < 255) ++user->basic.openEvents;
      // Only a user who is online and above the limit has something to be
      // warned about.
      if (!online || current <= limit || limit == 0 || !monitor->HasOption(kMonitorNotifyUser)) continue;
      const uint16_t channel = monitor->Image().user.channel;
      if ((channel & kChannelMessageService) != 0) SendNetworkMessages(engine, *user, *monitor, current);
      if ((channel & kChannelMail) != 0 && (user->optionsB & kMailTheUser) != 0) {
        MailUser(engine, *user, *monitor, limit, current);
      }
    }
  }
  Log(engine, 9, 0, "Process user monitors - " + std::to_string(count));
  return count;
}

}  // namespace qv
