#include "engine/events/event_processing.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/model/monitor_assignment.h"
#include "common/presentation/event_message.h"
#include "common/presentation/model_event_texts.h"
#include "common/presentation/query_evaluation.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "engine/core/engine_log.h"
#include "engine/core/engine_model_operations.h"
#include "engine/core/scanning_engine.h"
#include "engine/events/event_mail.h"
#include "engine/events/response_program.h"
#include "engine/events/user_monitors.h"
#include "platform/data_folder.h"

namespace qv {
namespace {

constexpr uint32_t kResponded = 1u << 1;
constexpr uint32_t kRepeated = 1u << 2;
constexpr uint32_t kMonitorCopiedBits = (1u << 4) | (1u << 5) | (1u << 6) | (1u << 8);
constexpr uint32_t kNotifyAtEnd = 1u << 6;
constexpr uint32_t kInverseNotifyUser = 1u << 7;
constexpr uint32_t kNewNodeNotification = 1u << 9;
constexpr uint32_t kKeptFromPrevious = 1u << 30;
constexpr uint32_t kDomainResponsesOn = 1u << 7;  // second option word of a domain
constexpr int32_t kEventsUpdateFailed = -2045;
constexpr int32_t kEventsInsertFailed = -2040;
constexpr int32_t kUpdateOutsideUsedBytes = -113;
constexpr int32_t kUpdateLargerThanRecord = -114;

void Log(ScanningEngine& engine, int level, int code, const std::string& text) {
  WriteEngineLog(engine, level, code, nullptr, false, text);
}

bool IsNotification(const EventObject& event) { return IsNotificationEvent(event); }

DynamicData* SourceRecord(EngineData& model, const EventObject& event) {
  const uint32_t source = event.Source();
  if (source == 0 || (source & kEventSourceDomain) != 0) return nullptr;
  return model.FindNode(nullptr, source & kEventSourceIdMask, true);
}

std::string DisplayNameOf(const DynamicData* node) {
  return node != nullptr ? Utf16ToUtf8(node->DisplayName(1)) : std::string();
}

std::unique_ptr<EventObject> CopyEvent(const EventObject& event) {
  auto copy = std::make_unique<EventObject>(event.Image());
  copy->SetData(event.Data());
  copy->SetText(event.Text());
  return copy;
}

// Today as "yyyy-mm-dd" and now as "hh:nn".
std::pair<std::string, std::string> DateAndTime() {
  const auto c = DateTime::Now().ToCivil();
  if (!c) return {};
  return {fmt::format("{:04}-{:02}-{:02}", c->year, c->month, c->day), fmt::format("{:02}:{:02}", c->hour, c->minute)};
}

void RunProgram(ScanningEngine& engine, const ResponseObject& response, const MonitorObject* monitor,
                const DynamicData* record, int severity) {
  ResponsePlaceholders values;
  if (record != nullptr) {
    values.device = record->Name();
    values.description = record->Description();
  }
  if (monitor != nullptr) values.monitor = monitor->GetName();
  values.severity = std::to_string(severity);
  std::tie(values.date, values.time) = DateAndTime();
  const ResponseProgram plan =
      PlanResponseProgram(response.Targets(), values, response.Image().maxParameterLength, DataFolder().string());
  const std::string name = "Response '" + response.GetName() + "'";
  if (plan.Refused()) {
    Log(engine, 2, 1, name + ": the program was not started: " + plan.refusal);
    return;
  }
  const auto started = StartResponseProgram(plan);
  if (!started) {
    Log(engine, 2, 1, name + ": the program " + plan.program + " could not start: " + started.GetStatus().Text());
    return;
  }
  Log(engine, 5, 0, name + ": started " + plan.program + " (pid " + std::to_string(*started) + ")");
}

std::unique_ptr<MailObject> EventMail(ScanningEngine& engine, const ResponseObject& response,
                                      const MonitorObject* monitor, const EventObject& event,
                                      const DynamicData* record, int severity) {
  auto mail = std::make_unique<MailObject>();
  mail->recipients = response.Targets();
  if (response.HasOption(kResponseOwnMailServer)) {
    mail->senderAddress = response.MailSender();
    mail->mailServer = response.MailServerName();
    mail->port = static_cast<int32_t>(response.Image().mailPort);
  }
  mail->subject = "[Events]: '" + response.GetName() + "'";
  mail->loginId = static_cast<int32_t>(response.Image().loginId);
  int result = 0;
  MonitorEventSummary(engine.Model(), mail->body, monitor, &event, result, DisplayNameOf(record));
  mail->body.push_back("<hr />");
  mail->longestRepetition = event.Occurrences();
  mail->lowestSeverity = severity;
  mail->highestSeverity = severity;
  mail->groupKey = response.Id();
  return mail;
}

// The same failure of a monitor as `earlier`: same monitor and source, and
// for an IP range the same address (the last data value).
bool SameMonitorFailure(const EventObject& event, const EventObject& earlier) {
  if (event.MonitorId() != earlier.MonitorId() || event.Source() != earlier.Source()) return false;
  if (IsNotification(earlier)) return false;
  if (event.Kind() != kMonitorKindIpRange) return true;
  return !event.Data().empty() && !earlier.Data().empty() && event.Data().back() == earlier.Data().back();
}

}  // namespace

int CountConsecutiveFailures(CycleStages::EventList& events, const CycleStages::EventList& earlier) {
  int continued = 0;
  for (auto& event : events) {
    if (event == nullptr || IsNotification(*event)) continue;
    const auto found = std::find_if(earlier.begin(), earlier.end(), [&](const std::unique_ptr<EventObject>& before) {
      return before != nullptr && SameMonitorFailure(*event, *before);
    });
    if (found == earlier.end()) {
      event->SetFailuresBefore(0);
      continue;
    }
    const int count = (*found)->FailuresBefore() + 1;
    event->SetFailuresBefore(static_cast<uint8_t>(std::min(count, 255)));
    ++continued;
  }
  return continued;
}

bool FailedMoreThanAllowed(const MonitorObject& monitor, const EventObject& event) {
  // This cycle's failure is one more than those before it.
  return event.FailuresBefore() + 1 > monitor.Image().allowedFailures;
}

int LogEvent(ScanningEngine& engine, const MonitorObject* monitor, EventObject* event, const std::string& sourceName,
             const ResponseObject* response, std::string* lineOut) {
  EngineData& model = engine.Model();
  if ((model.store.engineOptions & (kEngineOptionEventFile | kEngineOptionServiceLog)) == 0) return -1;
  if (event == nullptr) return -2;
  if (event->Flags() == 0) event->SetFlags(kEventFlagCondition);
  std::string line;
  // The event file's target word ("Event file" of the notification centre)
  // decides which notifications reach <db>_events.csv and the device's own
  // Events.csv; monitor events always pass.
  const EventLogFilter eventFileTargets = [&model](const EngineData&, const EventObject& candidate) {
    return EventPassesFilter(model, &candidate, model.store.eventFileTargets, false);
  };
  try {
    if (EventLogLine(model, line, event, sourceName, response, monitor, eventFileTargets) != 1) return 1;
  } catch (const std::exception&) {
    Log(engine, 5, 0, "Error occured while creating an event message!");
    return 1;
  }
  int code = 20;
  if (monitor != nullptr && !monitor->HasOption(kMonitorWriteEventLog)) {
    code = 0;
  } else if (IsNotification(*event)) {
    code = 30;
  }
  WriteEngineLog(engine, 4, code, SourceRecord(model, *event), true, line);
  if (lineOut != nullptr) *lineOut = std::move(line);
  return 1;
}

int MatchEventsToResponses(ScanningEngine& engine, std::vector<std::string>& noticeLines,
                           std::vector<uint8_t>& eventsRecord) {
  EngineData& model = engine.Model();
  const ServiceSettings& settings = engine.Settings().Settings();
  const DateTime now = TimeTag::FromRaw(model.cycleTimeTag).Decode();
  int notices = 0;
  // A record's notification count is the number of its open notifications.
  // Those of earlier cycles are not carried into this list, so the count
  // starts again from the notifications of this cycle.
  for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    node->notificationCount = 0;
  }
  for (auto& held : model.Events()) {
    EventObject& event = *held;
    if (EventPassesFilter(model, &event, model.store.informationLogTargets, true)) {
      AppendEventEntry(event, eventsRecord);
    }
    if (event.HasFlag(kEventFlagHandled)) continue;
    DynamicData* record = SourceRecord(model, event);
    if (IsNotification(event)) {
      ++model.notificationCount;
      if (record != nullptr && record->notificationCount < 255) ++record->notificationCount;
      if (EventPassesFilter(model, &event, model.store.mailTargets, false) && !settings.smtpNoticeRetr.empty()) {
        if (!event.HasFlag(kNewNodeNotification)) noticeLines.push_back("<b>Notification</b>");
        ++notices;
        if (auto message = ComposeEventMessage(model, event)) message->AppendHtml(noticeLines);
        noticeLines.push_back("----");
      }
    } else {
      ++model.openEventCount;
      const MonitorObject* monitor = model.FindMonitor(static_cast<int16_t>(event.MonitorId()), false, false, false);
      if (monitor != nullptr && record != nullptr && (record->optionsB & kDdOptionBResponses) != 0 &&
          FailedMoreThanAllowed(*monitor, event)) {
        const auto domainId = static_cast<int16_t>(record->basic.domainId);
        const DomainWorkGroup* domain = model.FindDomain(domainId);
        const bool inherited = domain != nullptr && (domain->optionsB & kDomainResponsesOn) != 0 &&
                               (record->flags & kDdInheritResponses) != 0;
        std::vector<MonitorResponseItem> items;
        CollectNodeResponses(model, *record, true, items, inherited);
        for (const MonitorResponseItem& item : items) {
          ResponseObject* response = model.FindResponse(static_cast<int16_t>(item.id), false);
          if (response == nullptr || response->HasOption(kResponsePaused)) continue;
          // The pairing filter (option bit 28) is part of the trigger.
          if (EvaluateResponseTrigger(response, monitor, domainId, model.PairingChain(), now, &event) <= 0) continue;
          event.SetFlag(kResponded, true);
          response->Matches().push_back({&event, monitor, event.Source()});
        }
      }
      if (monitor != nullptr && record != nullptr && event.HasFlag(kResponded)) continue;
    }
    const MonitorObject* monitor = model.FindMonitor(static_cast<int16_t>(event.MonitorId()), false, false, false);
    LogEvent(engine, monitor, &event, record != nullptr ? record->Name() : std::string(), nullptr);
  }
  engine.EventCounters().notices += notices;
  return notices;
}

int SendNoticeMail(ScanningEngine& engine, int notices, const std::vector<std::string>& noticeLines) {
  const ServiceSettings& settings = engine.Settings().Settings();
  if (notices <= 0 || settings.smtpNoticeRetr.size() < 6 || settings.smtpServer.empty() || noticeLines.empty()) {
    return 0;
  }
  MailObject mail;
  mail.body = noticeLines;
  mail.senderAddress = settings.smtpSender;
  mail.subject = "[Notifications]: " + std::to_string(notices) + " notifications in this message";
  mail.recipients = settings.smtpNoticeRetr;
  const int result = SendEngineMail(engine, mail);
  if (result < 0) {
    Log(engine, 1, 1, "Could not send notifications to: '" + mail.recipients + "'");
    Log(engine, 1, 0, "SMTP data: " + engine.MailSender()->Transcript());
    return result;
  }
  Log(engine, 5, 0, "Notifications to: " + mail.recipients + ". Message delivered to mailserver");
  return 1;
}

int ExecuteResponse(ScanningEngine& engine, ResponseObject& response) {
  EngineData& model = engine.Model();
  for (const ResponseMatch& match : response.Matches()) {
    auto* event = const_cast<EventObject*>(match.event);
    const DynamicData* record = SourceRecord(model, *event);
    std::string line;
    LogEvent(engine, match.monitor, event, DisplayNameOf(record), &response, &line);
    if (event->HasFlag(kEventFlagNotificationKind)) continue;
    ++engine.EventCounters().responses;
    const int severity = event->EffectiveSeverity(match.monitor != nullptr ? match.monitor->Image().severity : 0);
    switch (response.Kind()) {
      case kResponseKindMail:
        SendEventMail(engine, EventMail(engine, response, match.monitor, *event, record, severity));
        break;
      case kResponseKindProcess:
        RunProgram(engine, response, match.monitor, record, severity);
        break;
      case kResponseKindLog:
        if (engine.Syslog() != nullptr && !line.empty()) engine.Syslog()->Write(SyslogSeverity::kNotice, line);
        break;
      default:
        // A shutdown response writes its line and nothing more.
        break;
    }
  }
  return 1;
}

int StoreEventsRecord(ScanningEngine& engine, std::vector<uint8_t>& eventsRecord) {
  EngineDataStore& store = engine.Model().store;
  std::memcpy(eventsRecord.data(), &store.eventsLocator, sizeof store.eventsLocator);
  std::memset(eventsRecord.data() + 8, 0, 4);
  store.eventsRecordSize = static_cast<uint32_t>(eventsRecord.size());
  store.eventsScanTimeTag = engine.Model().cycleTimeTag;
  YDB_DataBaseEngine& database = engine.Database();
  if (store.eventsLocator != 0) {
    const int32_t updated = database.UpdateRecord(eventsRecord.data(), eventsRecord.size(), store.eventsLocator);
    if (updated >= 0) return 1;
    // A record that no longer fits where the last one was goes in anew.
    if (updated != kUpdateOutsideUsedBytes && updated != kUpdateLargerThanRecord) {
      Log(engine, 0, kEventsUpdateFailed, "STOP: Database write failure (" + std::to_string(updated) + ")");
      return updated;
    }
  }
  const int32_t table = engine.Tables()[YDB_Status::kEventTable];
  std::memset(eventsRecord.data(), 0, 8);
  const int64_t locator =
      table < 0 ? -103 : database.InsertRecord(static_cast<uint32_t>(table), eventsRecord.data(), eventsRecord.size());
  if (locator < 0) {
    Log(engine, 0, kEventsInsertFailed, "STOP: Database write failure (" + std::to_string(locator) + ")");
    return static_cast<int>(locator);
  }
  store.eventsLocator = static_cast<uint64_t>(locator);
  std::memcpy(eventsRecord.data(), &store.eventsLocator, sizeof store.eventsLocator);
  return 1;
}

int ProcessEvents(ScanningEngine& engine, const EventSources& sources) {
  EngineData& model = engine.Model();
  auto& events = model.Events();
  // The scan phase has announced (2, 700), "Processing events".
  // 1.
  if (sources.findOfflineEvents) sources.findOfflineEvents(engine);
  engine.Status(2, 710);
  ProcessUserMonitors(engine);
  engine.Status(2, 720);
  // 2.
  if (sources.takeWorkerEvents) sources.takeWorkerEvents(engine, events);
  engine.Status(2, 730);
  // 3.
  for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (node->IsDeleted() || !node->DeadlinePassed()) continue;
    auto notice = std::make_unique<EventObject>(0, node->recordId, false, kEventKindNotification);
    notice->SetText("0");
    notice->SetFlag(kEventFlagNotSystem, true);
    events.push_back(std::move(notice));
  }
  // 4.
  const int repeated = MergeRepeatedEvents(events, engine.LastScanEvents());
  Log(engine, 4, 0, "Found " + std::to_string(repeated) + " repeated events");
  CountConsecutiveFailures(events, engine.LastScanEvents());
  // 5.
  const bool notificationsOn = (model.store.engineOptions & kEngineOptionNotifications) != 0;
  for (auto& event : events) {
    if (event->Time().Raw() == 0) event->SetTime(TimeTag::FromRaw(model.cycleTimeTag));
    if (IsNotification(*event) && !notificationsOn) {
      event.reset();
      continue;
    }
    if (event->MonitorId() == 0) continue;
    const MonitorObject* monitor = model.FindMonitor(static_cast<int16_t>(event->MonitorId()), false, false, true);
    if (monitor == nullptr) continue;
    uint32_t flags = event->Flags() & ~(kMonitorCopiedBits | kInverseNotifyUser);
    flags |= monitor->Options() & kMonitorCopiedBits;
    if (!monitor->HasOption(kMonitorNotifyUser)) flags |= kInverseNotifyUser;
    event->SetFlags(flags);
  }
  engine.Status(2, 740);
  std::erase(events, nullptr);
  // 6.
  for (const auto& earlier : engine.LastScanEvents()) {
    const uint32_t flags = earlier->Flags();
    if ((flags & (kRepeated | kEventFlagNotification | kKeptFromPrevious)) != 0 || (flags & kNotifyAtEnd) == 0) {
      continue;
    }
    auto ended = CopyEvent(*earlier);
    ended->SetFlags((flags & ~kEventFlagDeleted) | kEventFlagNotification | kEventFlagNotificationKind);
    events.push_back(std::move(ended));
  }
  // 7.
  ApplyEventStateQueue(model, true);
  // 8.
  for (ResponseObject* r = model.FirstResponse(); r != nullptr; r = r->Next()) r->Matches().clear();
  std::vector<std::string> noticeLines;
  std::vector<uint8_t> eventsRecord;
  const int notices = MatchEventsToResponses(engine, noticeLines, eventsRecord);
  engine.Status(2, 750);
  SendNoticeMail(engine, notices, noticeLines);
  engine.Status(2, 760);
  // 9.
  for (ResponseObject* r = model.FirstResponse(); r != nullptr; r = r->Next()) {
    if (!r->Matches().empty()) ExecuteResponse(engine, *r);
  }
  // 10.
  if (!eventsRecord.empty()) StoreEventsRecord(engine, eventsRecord);
  return 1;
}

}  // namespace qv
