// The events of the model: the event list parsed from the stored events
// record, the queue of "EventState" changes that wait for the list, marking
// events handled or open (committed as "EventState" records), and the find,
// list and count operations over the list.
//
// Events record (little-endian; docs/event_texts.md):
//   0   8 bytes  database locator of the record
//   8   4 bytes  written by the engine, not read here
//   12  u32      total size in bytes, this head included
//   16  ...      entries back to back until the total is reached
// Entry: u32 entry length (36 + 4 x data count + text length; a stored 38
// reads as 36), the 32-byte event image (its data-count word at entry byte
// 28 and its text-length word at entry byte 32), the data values, the text.
// The parser never reads outside the record: an entry whose length, data
// count or text length does not fit ends the walk with kEventsRecordDamaged.
//
// These are operations of EngineData, written as free functions over the
// model. Like the model they are not thread-safe: LoadEvents runs on the
// mount thread on a model not yet handed over, the others on the console's
// user-interface thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "common/base/counted_array.h"
#include "common/records/event_object.h"

namespace qv {

class EngineData;

// Codes of LoadEvents beside the number of events.
inline constexpr int kEventsRecordDamaged = -2;
inline constexpr int kEventsSizeDiffers = -3;
inline constexpr std::size_t kEventStateEntrySize = 36;

// What LoadEvents answers: its code and, apart from it, the size the record
// needs to be read with.
struct EventsLoad {
  // The number of events in the list; kEventsSizeDiffers (nothing parsed);
  // or kEventsRecordDamaged.
  int code = 0;
  // With kEventsSizeDiffers: the record's own total size in bytes, with
  // which the caller reads it again; 0 otherwise.
  std::uint32_t neededSize = 0;

  bool operator==(const EventsLoad&) const = default;
};

// The one decoder of an events record's entries: hands each whole entry,
// as an event with its values and text, to `onEvent`, from byte 16 up to
// `total` (and never past the record's bytes). True when the entries end
// exactly at the total; false when an entry's length, data count (10,000 or
// more is damage) or text length does not fit, which ends the walk with
// the events before it handed over.
bool DecodeEventsRecord(std::span<const std::uint8_t> record, std::uint32_t total,
                        const std::function<void(std::unique_ptr<EventObject>)>& onEvent);

// Parses the events record into `list` (appending) and counts the open
// events and notifications of the model afresh. The code is the number of
// events in the list; kEventsSizeDiffers, with the record's total as the
// needed size, when that total differs from the size the settings block
// stores (byte 96) and sizeDiffers is false (nothing parsed);
// kEventsRecordDamaged when the record is shorter than its head or its
// entries do not add up to the total (the events parsed before the fault
// stay in the list). On success the event-state queue is applied and
// released. Events whose kind is not a monitor kind are dropped.
EventsLoad LoadEvents(EngineData& model, std::vector<std::unique_ptr<EventObject>>& list,
                      std::span<const std::uint8_t> record, bool sizeDiffers);

// Sets the handled bit of every event that a queued "EventState" payload
// names; releases the queue when asked.
void ApplyEventStateQueue(EngineData& model, bool releaseQueue);
void ClearEventStateQueue(EngineData& model);

// Marks the event handled (true) or open. Nothing happens, and 0 is
// answered, when it already is. Otherwise the node the event is about has its
// open-notification count moved by one (kept within 0-255) and the change is
// committed as "EventState"; answers the commit's answer.
int SetEventState(EngineData& model, EventObject& event, bool handled);

// The first event whose key equals `key` in every word but the time and
// whose time is at or after the key's time; null when none.
EventObject* FindEventByKey(const EngineData& model, const EventKey& key);
// The first event of the monitor whose last data value equals the address.
EventObject* FindRangeEvent(const EngineData& model, std::uint32_t monitorId, std::uint32_t address);

// All events of the monitor; each is appended to `list` when given.
int ListEventsOfMonitor(const EngineData& model, std::uint32_t monitorId, CountedArray<EventObject*>* list);
// The live (not deleted), non-notification events of the monitor whose
// source (bits 0-30) equals sourceId; appended likewise.
int ListEventsOfMonitorAndSource(const EngineData& model, std::uint32_t monitorId, std::uint32_t sourceId,
                                 CountedArray<EventObject*>* list);

// Notifications (flag bit 3, kind 191 or no monitor id) not yet handled.
int CountOpenNotifications(const EngineData& model);

// The same open notifications, with those whose source is a user record
// counted apart; the rest are of devices, domains or the engine itself. The
// dashboard's device and user boxes, its tree and the navigation pane all
// read this one count, taken from the events themselves (a record's own
// notification counter is the engine's count as of its last cycle).
struct OpenNotificationCounts {
  int all = 0;
  int ofUsers = 0;
  int OfOthers() const { return all - ofUsers; }
};
OpenNotificationCounts CountOpenNotificationsBySource(EngineData& model);

// Whether the event is a notification: flag bit 3, kind 191 or no monitor id.
bool IsNotificationEvent(const EventObject& event);

}  // namespace qv
