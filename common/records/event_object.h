// EventObject: one finding of a monitor on a device, user or domain (or a
// notification that the system raises itself): monitor id, source, kind,
// occurrences, flag word, start time, data values and text.
//
// The fixed part is a 32-byte image (EventImage). In memory its last two
// words would point at the data values and the text; those live beside the
// image in the object, and the stored image carries in their place the number
// of data values (offset 24) and the text's length in bytes (offset 28), as
// the stored events record and the event key expect. An event is identified
// across processes by its 32-byte EventKey.
//
// A plain value owned by its list; not thread-safe.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/base/time_tag.h"

namespace qv {

static_assert(std::endian::native == std::endian::little, "stored records are little-endian images");

inline constexpr std::size_t kEventImageSize = 32;
inline constexpr std::size_t kEventKeySize = 32;
inline constexpr std::uint32_t kEventSourceDomain = 0x80000000u;
inline constexpr std::uint32_t kEventSourceIdMask = 0x7FFFFFFFu;

// Flag word bits.
inline constexpr std::uint32_t kEventFlagCondition = 1u << 0;       // counts as a condition (response bit 11)
inline constexpr std::uint32_t kEventFlagNotification = 1u << 3;    // severity halved
inline constexpr std::uint32_t kEventFlagAddOccurrences = 1u << 4;  // occurrences add to the severity
inline constexpr std::uint32_t kEventFlagNotificationKind = 1u << 11;
inline constexpr std::uint32_t kEventFlagMailOnly = 1u << 14;
inline constexpr std::uint32_t kEventFlagNotSystem = 1u << 15;
inline constexpr std::uint32_t kEventFlagHandled = 1u << 29;
inline constexpr std::uint32_t kEventFlagDeleted = 1u << 31;
inline constexpr std::uint32_t kEventKeyFlagMask = 0xFFFFF;  // bits 0-19 take part in the key

inline constexpr std::uint8_t kEventKindNotification = 191;

struct EventImage {
  std::uint32_t monitorId;   // 0: 0 for events the system raises itself
  std::uint32_t source;      // 4: bits 0-30 the record or domain id, bit 31 a domain; 0 = none
  std::uint8_t kind;         // 8: the monitor's kind; 191 = notification
  std::uint8_t unsettled9;   // 9
  std::uint8_t occurrences;  // 10: consecutive scans in which the event was seen
  std::uint8_t failuresBefore;  // 11: the monitor's failures on this source in the cycles right before
  std::uint32_t flags;       // 12
  TimeTag time;              // 16: when the event began
  std::uint32_t word20;      // 20: carried whole; part of the event key
  std::uint32_t dataCount;   // 24: stored: number of data values
  std::uint32_t textLength;  // 28: stored: the text's length in bytes

  std::array<std::uint8_t, kEventImageSize> ToBytes() const;
  // False when the size is wrong.
  bool FromBytes(std::span<const std::uint8_t> bytes);
};
static_assert(sizeof(EventImage) == kEventImageSize);
static_assert(std::is_trivially_copyable_v<EventImage>);
static_assert(offsetof(EventImage, monitorId) == 0);
static_assert(offsetof(EventImage, source) == 4);
static_assert(offsetof(EventImage, kind) == 8);
static_assert(offsetof(EventImage, unsettled9) == 9);
static_assert(offsetof(EventImage, occurrences) == 10);
static_assert(offsetof(EventImage, failuresBefore) == 11);
static_assert(offsetof(EventImage, flags) == 12);
static_assert(offsetof(EventImage, time) == 16);
static_assert(offsetof(EventImage, word20) == 20);
static_assert(offsetof(EventImage, dataCount) == 24);
static_assert(offsetof(EventImage, textLength) == 28);

// The identity of an event in "EventState" commit records: eight words.
struct EventKey {
  std::uint32_t monitorId;
  std::uint32_t source;
  std::uint32_t textLength;
  std::uint32_t kind;
  std::uint32_t time;  // the raw TimeTag
  std::uint32_t word20;
  std::uint32_t dataCount;  // 0 when there are no data values
  std::uint32_t flags;      // bits 0-19 of the flag word

  bool operator==(const EventKey&) const = default;
  std::array<std::uint8_t, kEventKeySize> ToBytes() const;
  bool FromBytes(std::span<const std::uint8_t> bytes);
};
static_assert(sizeof(EventKey) == kEventKeySize);
static_assert(std::is_trivially_copyable_v<EventKey>);
static_assert(offsetof(EventKey, monitorId) == 0);
static_assert(offsetof(EventKey, source) == 4);
static_assert(offsetof(EventKey, textLength) == 8);
static_assert(offsetof(EventKey, kind) == 12);
static_assert(offsetof(EventKey, time) == 16);
static_assert(offsetof(EventKey, word20) == 20);
static_assert(offsetof(EventKey, dataCount) == 24);
static_assert(offsetof(EventKey, flags) == 28);

class EventObject {
 public:
  EventObject();  // all 0
  // All 0, then monitor id, source and kind; kind 191 sets flag bits 3 and 11.
  EventObject(std::uint32_t monitorId, std::uint32_t sourceId, bool sourceIsDomain, std::uint8_t kind);
  // A system event of a kind with a text; kind 191 sets flag bits 3 and 11.
  EventObject(std::uint8_t kind, std::string_view text);
  // The fixed fields of a stored image; the data values and the text are
  // attached afterwards (SetData, SetText).
  explicit EventObject(const EventImage& image);

  std::uint32_t MonitorId() const { return image_.monitorId; }
  void SetMonitorId(std::uint32_t id) { image_.monitorId = id; }
  std::uint32_t Source() const { return image_.source; }
  void SetSource(std::uint32_t id, bool isDomain);
  std::uint8_t Kind() const { return image_.kind; }
  void SetKind(std::uint8_t kind) { image_.kind = kind; }
  std::uint8_t Occurrences() const { return image_.occurrences; }
  void SetOccurrences(std::uint8_t count) { image_.occurrences = count; }
  // How often the event's monitor failed on the same source in the cycles
  // right before this one (0: the first failure of a run, kept at 255). The
  // engine carries it over through the events record, whatever the event's
  // text and data, so a monitor whose failing values change still counts.
  std::uint8_t FailuresBefore() const { return image_.failuresBefore; }
  void SetFailuresBefore(std::uint8_t count) { image_.failuresBefore = count; }
  std::uint32_t Flags() const { return image_.flags; }
  void SetFlags(std::uint32_t flags) { image_.flags = flags; }
  bool HasFlag(std::uint32_t bit) const { return (image_.flags & bit) != 0; }
  void SetFlag(std::uint32_t bit, bool on);
  TimeTag Time() const { return image_.time; }
  void SetTime(TimeTag time) { image_.time = time; }
  std::uint32_t Word20() const { return image_.word20; }
  void SetWord20(std::uint32_t word) { image_.word20 = word; }

  // The data values (without the count); empty when the event has none.
  const std::vector<std::int32_t>& Data() const { return data_; }
  void SetData(std::vector<std::int32_t> values);
  void AppendValue(std::int32_t value);
  const std::string& Text() const { return text_; }
  void SetText(std::string_view text);

  // The stored image: the fixed fields, with the data count at 24 and the
  // text length at 28.
  EventImage Image() const;

  // The 32-byte key; nothing when no key buffer is given.
  void GetKey(EventKey* key) const;
  EventKey Key() const;

  // The monitor's severity, plus the occurrences when flag bit 4 is set, then
  // halved (toward zero) when flag bit 3 is set.
  int EffectiveSeverity(int severity) const;
  // Flag bit 3 and the data values 1, 0, non-zero (at least three values).
  bool IsInfoNotification() const;
  // No source, no monitor, flag bit 15 clear and not an info notification.
  bool IsSystemNotification() const;

 private:
  EventImage image_;  // dataCount and textLength are kept in step with data_ and text_
  std::vector<std::int32_t> data_;
  std::string text_;
};

}  // namespace qv
