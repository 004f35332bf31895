// The engine's own operations over the shared model (EngineData): the due
// test of periodic scans with its random spread, the count of a source's
// open events, the event filter behind mails and notifications, the reader
// of the previous cycle's events record, and the two small operations of
// the deadline reminders.
//
// The due test draws its offset from one generator per process, seeded once:
// reseeding from the clock on every call would give every test of one pass
// the same offset, so the spread would not spread the scans.
//
// Service thread only (the generator is guarded, so tests may call from
// anywhere).
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "common/base/counted_array.h"
#include "common/records/event_object.h"
#include "platform/date_time.h"

namespace qv {

class DynamicData;
class EngineData;

// The due time: last + interval hours + (spread - r) minutes, r drawn from
// 0 .. 2 x spread - 1 (0 without spread), carried over the calendar.
// `offsetMinutes` (when given) receives spread - r.
DateTime ScanDueTime(uint32_t intervalHours, uint32_t spreadMinutes, DateTime last, int32_t* offsetMinutes = nullptr);
// Whether `now` is past the due time; an interval of 0 is never due.
bool IsScanDue(uint32_t intervalHours, uint32_t spreadMinutes, DateTime last, DateTime now = DateTime::Now(),
               int32_t* offsetMinutes = nullptr);

// The events of the source (bit 31 ignored) that are neither deleted nor
// notifications; each is appended to `out` when given.
int CountOpenEventsOfSource(EngineData& model, uint32_t sourceId, CountedArray<EventObject*>* out = nullptr);

// Filter word bits.
inline constexpr uint32_t kFilterNotifications = 0x2;
inline constexpr uint32_t kFilterMarked = 0x10;
inline constexpr uint32_t kFilterDevices = 0x20;
inline constexpr uint32_t kFilterUsers = 0x40;
inline constexpr uint32_t kFilterNoSystemNotifications = 0x80;
inline constexpr uint32_t kFilterKeepInfo = 0x100;

bool EventPassesFilter(EngineData& model, const EventObject* event, uint32_t filter, bool acceptHandled);

// Reads the previous cycle's events record into `list`: the number of events
// in the list; -(size + 1000) when the record's size word differs from the
// kept size (settings offset 96) and another size is not accepted; -2 when an
// entry is damaged (the events before it stay in the list). Handled
// notifications become queued event states (state 1); other notifications
// and events of unknown kinds are dropped.
int32_t LoadLastEvents(EngineData& model, std::vector<std::unique_ptr<EventObject>>& list,
                       std::span<const uint8_t> record, bool acceptOtherSize);

bool HasMailAddress(const EngineData& model, const DynamicData* node);
// Stores the TimeTag of `now` as today's reminder stamp (settings offset 740).
void StampReminderMails(EngineData& model, bool stamp, DateTime now = DateTime::Now());

}  // namespace qv
