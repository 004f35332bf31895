// The model's event texts: the readable message of one event of the model,
// the HTML summary of a monitor's event for the information windows, and the
// engine's event log line. They resolve the event's source record and
// monitor in the model and hand them to the event composer (event_texts.h).
//
// These are operations of EngineData that need the presentation library;
// they live here so that the records library does not depend on it. Like the
// model they are used by one thread at a time.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/presentation/event_message.h"

namespace qv {

class EngineData;
class EventObject;
class MonitorObject;
class ResponseObject;

// The message of an event of the model: the source resolved to its domain
// (full name) or node (display name with the user's full name), the
// monitor found among the enabled monitors, no response, the model's cycle
// time. The caller owns the result.
std::unique_ptr<EventMessage> ComposeEventMessage(EngineData& model, const EventObject& event);

// Appends the HTML lines of a monitor's event (or of the monitor's "no
// event" state) to `lines`; `result` is set to 1, or for an event that is
// not a notification to -1 with a monitor and 0 without. Answers 1.
int MonitorEventSummary(const EngineData& model, std::vector<std::string>& lines, const MonitorObject* monitor,
                        const EventObject* event, int& result, std::string_view sourceName);
// The same, then every line of `lines` (also those it held before) turned
// into plain text; the heading is written plainly, "<monitor> on <target>"
// (the target alone without a monitor), without the quotes the conversion
// gives bold and sized text.
int MonitorEventSummaryHtml(const EngineData& model, std::vector<std::string>& lines, const MonitorObject* monitor,
                            const EventObject* event, int& result, std::string_view sourceName);

// The engine's test whether an event goes into the event log under the
// settings' log flags; true lets it in. Supplied by the engine.
using EventLogFilter = std::function<bool(const EngineData& model, const EventObject& event)>;

// Engine: the CSV line of the event log for the event as composed for the
// response; 1 written, 0 refused by the filter (an empty filter refuses
// nothing), -1 without an event.
int EventLogLine(EngineData& model, std::string& line, const EventObject* event, std::string_view targetName,
                 const ResponseObject* response, const MonitorObject* monitor, const EventLogFilter& filter);

}  // namespace qv
