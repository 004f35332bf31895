#include "common/presentation/model_event_texts.h"

#include "common/base/fixed_text.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/presentation/event_texts.h"

namespace qv {
namespace {

// The source record of an event in the model, and its name.
struct ResolvedSource {
  EventTargetRecord record;
  std::string name;
};

ResolvedSource ResolveSource(EngineData& model, const EventObject& event) {
  ResolvedSource source;
  const std::uint32_t id = event.Source() & kEventSourceIdMask;
  if (id == 0) return source;
  if ((event.Source() & kEventSourceDomain) != 0) {
    if (const DomainWorkGroup* domain = model.FindDomain(static_cast<std::int16_t>(id & 0xFFFF))) {
      source.record.domain = domain;
      source.name = domain->FullName();
    }
  } else if (const DynamicData* node = model.FindNode(nullptr, id, true)) {
    source.record.node = node;
    source.name = Utf16ToUtf8(node->DisplayName(1));
  }
  return source;
}

// The IPv4 text of an IP range monitor's event, else the given name.
std::string TargetText(const MonitorObject* monitor, const EventObject* event, std::string_view name) {
  if (monitor != nullptr && event != nullptr && monitor->Kind() == kMonitorKindIpRange && !event->Data().empty()) {
    return FormatIPv4OrNA(static_cast<std::uint32_t>(event->Data().back()));
  }
  return std::string(name);
}

}  // namespace

std::unique_ptr<EventMessage> ComposeEventMessage(EngineData& model, const EventObject& event) {
  const ResolvedSource source = ResolveSource(model, event);
  const MonitorObject* monitor = model.FindMonitor(static_cast<std::int16_t>(event.MonitorId()), false, false, false);
  return BuildEventMessage(source.name, monitor, event, nullptr, source.record, model.FirstDevice(), model.FirstUser(),
                           TimeTag::FromRaw(model.cycleTimeTag));
}

int MonitorEventSummary(const EngineData& model, std::vector<std::string>& lines, const MonitorObject* monitor,
                        const EventObject* event, int& result, std::string_view sourceName) {
  result = 1;
  const std::string target = TargetText(monitor, event, sourceName);
  if (monitor != nullptr) {
    lines.push_back("<span style='font-size: 1.5em;'><b>" + TextTools::EscapeHtml(monitor->GetName()) +
                    "</b> on <font color='blue'>" + TextTools::EscapeHtml(target) + "</font></span>");
  } else {
    lines.push_back("<b>" + TextTools::EscapeHtml(target) + "</b>");
  }
  if (event != nullptr) {
    const auto message = BuildEventMessage(target, monitor, *event, nullptr, EventTargetRecord{}, model.FirstDevice(),
                                           model.FirstUser(), TimeTag::FromRaw(model.cycleTimeTag));
    if (!message->Notification) result = monitor != nullptr ? -1 : 0;
    message->AppendHtml(lines);
  } else {
    lines.push_back("<br /><u>The monitor did not create an event</u>");
    if (monitor != nullptr && monitor->HasOption(kMonitorPaused)) lines.push_back("<i>The monitor is paused</i>");
  }
  return 1;
}

int MonitorEventSummaryHtml(const EngineData& model, std::vector<std::string>& lines, const MonitorObject* monitor,
                            const EventObject* event, int& result, std::string_view sourceName) {
  for (std::string& line : lines) line = TextTools::HtmlToText(line);
  const size_t heading = lines.size();
  MonitorEventSummary(model, lines, monitor, event, result, sourceName);
  // The heading reads as plain words ("<monitor> on <target>"): its bold
  // and sized parts would otherwise come out as quotes around the names.
  const std::string target = TargetText(monitor, event, sourceName);
  lines[heading] = monitor != nullptr ? monitor->GetName() + " on " + target : target;
  for (size_t i = heading + 1; i < lines.size(); ++i) lines[i] = TextTools::HtmlToText(lines[i]);
  return 1;
}

int EventLogLine(EngineData& model, std::string& line, const EventObject* event, std::string_view targetName,
                 const ResponseObject* response, const MonitorObject* monitor, const EventLogFilter& filter) {
  if (event == nullptr) return -1;
  if (filter && !filter(model, *event)) return 0;
  const std::string source = TargetText(monitor, event, targetName);
  EventTargetRecord record;
  const std::uint32_t id = event->Source() & kEventSourceIdMask;
  if ((event->Source() & kEventSourceDomain) != 0) {
    record.domain = model.FindDomain(static_cast<std::int16_t>(event->Source() & 0xFFFF));
  } else if (id != 0) {
    record.node = model.FindNode(nullptr, id, true);
  }
  auto message = BuildEventMessage(source, monitor, *event, response, record, model.FirstDevice(), model.FirstUser(),
                                   TimeTag::FromRaw(model.cycleTimeTag));
  line = message->CsvLine();
  return 1;
}

}  // namespace qv
