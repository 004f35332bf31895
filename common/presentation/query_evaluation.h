// The rules that decide about events rather than word them:
//  - EvaluateQueryResult judges the lines a query monitor (SNMP or WMI)
//    returned against the monitor's test and makes the event;
//  - EvaluateResponseTrigger tells whether, and by how many conditions, a
//    response answers an event of a monitor;
//  - ApplyMonitorResponseSelection keeps a target's id lists and its approved
//    monitor-response pairings consistent after an edit
//    (IsMonitorResponseAssigned lives with the model's assignment operations,
//    monitor_assignment.h);
//  - for the engine: the event entries of the stored events record, the
//    statistics value of an event, and the repeat test and merge of events
//    across cycles.
//
// All functions are stateless; the records passed in are only read unless a
// parameter says otherwise, so a call is safe wherever its records are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/model/monitor_assignment.h"
#include "common/records/monitor_response_item.h"
#include "platform/date_time.h"

namespace qv {

class EventObject;
class MonitorObject;
class Pairings;
class ResponseObject;

// The longest value of a query line that is judged, in bytes.
inline constexpr std::size_t kQueryValueLimit = 1024;

// The events record: a 16-byte head (kept locator, capacity, used length)
// and the event entries back to back.
inline constexpr std::size_t kEventsRecordHeadSize = 16;
inline constexpr std::size_t kEventsRecordGrowth = 1024;
inline constexpr std::size_t kEventEntryHeadSize = 36;

// The event of one query probe, or null: no event when exactly one line was
// returned and it passed, and when monitor or lines is missing. The caller
// owns the event. sourceId: the node's record id.
std::unique_ptr<EventObject> EvaluateQueryResult(const MonitorObject* monitor, const std::vector<std::string>* lines,
                                                 std::uint32_t sourceId);

// 0 when the response does not act on the event; otherwise the number of its
// trigger conditions the event meets (1 for a clearing pass of a mail
// response). domainId: the 16-bit id of the source's domain; pairings: the
// model's monitor-response pairings; now: the moment of the decision.
int EvaluateResponseTrigger(const ResponseObject* response, const MonitorObject* monitor, std::int16_t domainId,
                            const Pairings* pairings, DateTime now, const EventObject* event);

// Rewrites a target's id lists from the chosen items and re-adds the
// pairings of pairList (a 16-bit count, then that many {monitor id, response
// id} pairs; may be null) whose monitor and response are still chosen.
// domainMark: the target is a domain (16 + 16 ids) rather than a device or
// user (64 monitors, 32 responses). `pairings` is the chain the target's
// pairings are replaced in: a PairingEdit's copy of the model's table,
// which is there also for a database that never held a pairing; null
// rewrites the lists alone and leaves every pairing as it is. Answers the
// pairings removed plus the pairings re-added.
int ApplyMonitorResponseSelection(bool domainMark, std::int32_t targetId, Pairings* pairings,
                                  const std::vector<MonitorResponseItem>& responseItems,
                                  const std::vector<MonitorResponseItem>& monitorItems, const std::uint16_t* pairList,
                                  std::int16_t* responseIds, std::int16_t* monitorIds);

// Engine: appends the event's entry to the events record and answers 1. An
// empty record is first created with kEventsRecordGrowth bytes; a record
// without room grows by kEventsRecordGrowth bytes at a time. The record's
// size is its capacity (head bytes 8-11); head bytes 12-15 hold the used
// length.
int AppendEventEntry(const EventObject& event, std::vector<std::uint8_t>& record);

// Engine: the value the statistics files store for the event.
std::uint64_t EventStatisticValue(const EventObject& event);

// Engine: whether `newer` is the same finding as `earlier` of a previous cycle.
bool IsRepeatOf(const EventObject& newer, const EventObject& earlier);

// Engine: marks each new event that repeats an earlier one (the first in
// list order) and the earlier event, carrying the first-occurrence time, the
// handled bits and the repeat count over; answers how many merged.
int MergeRepeatedEvents(std::vector<std::unique_ptr<EventObject>>& newEvents,
                        std::vector<std::unique_ptr<EventObject>>& earlierEvents);

}  // namespace qv
