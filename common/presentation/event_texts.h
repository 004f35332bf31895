// The event composer: turns one event into an EventMessage, with one text
// scheme per monitor kind (port and IP range, SNMP and WMI queries, disk and
// memory, user login control, notifications). It is the single place where
// the system's event wording lives; the console shows these texts and the
// engine sends and logs the same ones (docs/event_texts.md).
//
// Stateless apart from the process-wide TCP port-name table that port texts
// read (port_name_table.h, itself safe from any thread); the records passed
// in are only read, so a call is safe wherever its records are.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/base/time_tag.h"
#include "common/presentation/event_message.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EventObject;
class MonitorObject;
class ResponseObject;

// Event flag bits as the composer and the event rules read them (the flag
// word of EventObject; bits 3, 29 and 31 are declared in event_object.h).
inline constexpr std::uint32_t kEventFlagTimeout = 1u << 0;         // the monitor did not complete in time
inline constexpr std::uint32_t kEventFlagResponded = 1u << 1;       // responses were triggered
inline constexpr std::uint32_t kEventFlagRepeated = 1u << 2;        // repeats an earlier event
inline constexpr std::uint32_t kEventFlagClearNotice = 1u << 6;     // a clearing notice is wanted
inline constexpr std::uint32_t kEventFlagFileSize = 1u << 8;        // notification: file-size notice
inline constexpr std::uint32_t kEventFlagNew = 1u << 9;             // notification: "new" notice
inline constexpr std::uint32_t kEventFlagLocalUser = 1u << 10;      // local user / no online sentence
inline constexpr std::uint32_t kEventFlagDeviceError = 1u << 12;    // disk and memory: device error
inline constexpr std::uint32_t kEventFlagOffline = 1u << 13;        // the target is offline
inline constexpr std::uint32_t kEventFlagClearingPass = 1u << 14;   // reported as cleared (mail only)
inline constexpr std::uint32_t kEventFlagTaskDeadline = 1u << 15;   // notification: task deadline
inline constexpr std::uint32_t kEventFlagIgnored = 1u << 29;        // the handled mark
inline constexpr std::uint32_t kEventFlagCarried30 = 1u << 30;      // not settled; carried across cycles with bit 29

// Image-list indexes the composer sets.
inline constexpr int kEventImageCleared = 15;
inline constexpr int kEventImageNotification = 16;
inline constexpr int kEventImageEvent = 17;
inline constexpr int kEventImageTimeoutOffline = 135;

// The record an event is about: a domain when the event's source has bit 31
// set, else a device or user record. The composer reads the one that matches
// the source; both may be null.
struct EventTargetRecord {
  const DynamicData* node = nullptr;
  const DomainWorkGroup* domain = nullptr;
};

// Composes the message of `event`. targetName: the source as the caller
// resolved it (node display name, domain full name or empty). monitor and
// response may be null. firstDevice and firstUser head the model's chains
// (both may be null). now: the moment the message is composed for; a
// not-set tag takes the current time. Never fails: missing pieces only
// shorten the text. The caller owns the result.
std::unique_ptr<EventMessage> BuildEventMessage(std::string_view targetName, const MonitorObject* monitor,
                                                const EventObject& event, const ResponseObject* response,
                                                EventTargetRecord target, const DynamicData* firstDevice,
                                                const DynamicData* firstUser, TimeTag now);

}  // namespace qv
