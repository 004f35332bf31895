// What a monitor means for one device or user, or for the members of one
// domain: the responses of the member that would answer the monitor's events
// and the member's open events of the monitor with their highest severity and
// a one-line summary. The console's monitor pages and rows and qvdiag share
// them.
//
// They read the model and never change it. User-interface thread only.
#pragma once

#include <string>
#include <vector>

#include "common/records/monitor_response_item.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;
class EventObject;
class MonitorObject;

// Counts, and lists in `out` when given, the responses of the device (its
// own, then, when it inherits them and a domain is given, the domain's,
// marked inherited) that would answer events of the monitor: existing, not
// templates or paused, approved when they act only on approved pairings, and
// not ignoring the member's kind of events. 0 when the member's responses are
// off; -1 without a monitor, -2 without a device.
int CountMonitorResponses(const EngineData& model, const MonitorObject* monitor, const DynamicData* device,
                          std::vector<MonitorResponseItem>* out, const DomainWorkGroup* domain);

// The monitor's events on the device, or, without a device, on the devices
// of the domain. Every matching event is appended to `out`; cleared events
// and notifications are not counted; `severity` gets the highest effective
// severity of the counted events and `sentence` the summary ("Ok" without
// counted events). Answers the number of counted events; -1 without a model,
// -2 when neither device nor domain is given.
int SummarizeMonitorEvents(EngineData* model, const MonitorObject* monitor, const DynamicData* device, int* severity,
                           std::vector<const EventObject*>* out, std::string* sentence,
                           const DomainWorkGroup* domain);

}  // namespace qv
