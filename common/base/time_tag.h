// TimeTag: a date-time packed into one 32-bit word, stored raw in records,
// commit records and registry values.
//
// Layout (little-endian word): bit 31 the sign of the day number, bits 12-30
// the magnitude of the day number (whole days since 1899-12-30, 19 bits),
// bits 0-11 the minute of the day (0 to 1439; 1440 reads as midnight of the
// same day). Seconds are not kept. The raw words 0 and 0x7FFFFFFF mean "not
// set". The day numbers a tag holds are therefore -524287 to 524287, the
// dates 0464-07-18 to 3335-06-12: packing a date-time outside them saturates
// at the nearest end (it never wraps into another date), and a date-time text
// outside them is refused (TimeTag::Parse). The type is a plain value:
// copying it copies the stored word, and it may be used from any thread like
// an integer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/date_time.h"
#include "platform/status.h"

namespace qv {

inline constexpr uint32_t kTimeTagNotSet = 0;
inline constexpr uint32_t kTimeTagNotSetAlt = 0x7FFFFFFF;
inline constexpr uint32_t kTimeTagSignBit = 0x80000000u;
inline constexpr int kTimeTagDayShift = 12;
inline constexpr uint32_t kTimeTagDayMask = 0x7FFFF;  // after the shift: 19 bits
inline constexpr uint32_t kTimeTagMinuteMask = 0xFFF;
// The largest day magnitude a tag holds: 1899-12-30 plus or minus this many
// days, 0464-07-18 to 3335-06-12.
inline constexpr int64_t kTimeTagMaxDays = kTimeTagDayMask;

// The shared text formats of stored dates. Texts are always produced with
// these explicit formats; nothing process-wide is changed.
inline constexpr std::string_view kTimeTagDateFormat = "yyyy-mm-dd";
inline constexpr std::string_view kTimeTagTimeFormat = "hh:nn";
inline constexpr std::string_view kTimeTagDateTimeFormat = "yyyy-mm-dd, hh:nn";

struct TimeTagFormats {
  std::string_view date;
  std::string_view time;
  std::string_view dateTime;
};

// The three format texts. Kept callable for program start-up; it changes no
// state and may be called any number of times from any thread.
const TimeTagFormats& InitTimeTagFormats();

class TimeTag {
 public:
  // Packs a date-time (the day number truncated toward zero, the minute of the
  // time of day; seconds and milliseconds dropped), stores it and answers the
  // packed word. A date-time outside the range packs as its nearer end
  // (Earliest() or Latest()); a non-finite one packs as 0 (not set).
  uint32_t Set(DateTime value);
  uint32_t SetNow();
  uint32_t SetToday();

  uint32_t Raw() const { return raw_; }
  void SetRaw(uint32_t word) { raw_ = word; }
  static TimeTag FromRaw(uint32_t word) {
    TimeTag t;
    t.raw_ = word;
    return t;
  }
  // The packed word of a date-time without a TimeTag object.
  static uint32_t Pack(DateTime value);

  // The first and the last minute a tag holds: 0464-07-18 00:00 and
  // 3335-06-12 23:59.
  static DateTime Earliest();
  static DateTime Latest();
  // Whether the tag holds the day of `value` (its seconds are dropped as in
  // Set, so all of 3335-06-12 is in range).
  static bool InRange(DateTime value);
  // Parses "yyyy-mm-dd" optionally followed by " hh:mm" or " hh:mm:ss" into a
  // tag; kInvalid, with the reason, for a text that is not a date-time or a
  // date-time the tag cannot hold.
  static Result<TimeTag> Parse(const std::string& text);

  // False for the two "not set" words.
  bool IsSet() const { return raw_ != kTimeTagNotSet && raw_ != kTimeTagNotSetAlt; }

  // The date-time of the word; -1.0 when the minute field is past 24:00.
  // Before the epoch the time of day keeps its positive meaning (day -1 at
  // 06:00 decodes to -1.25), so packing a decoded value gives the same word.
  DateTime Decode() const;
  DateTime ToDateTime() const { return Decode(); }

  // "yyyy-mm-dd, hh:nn", or the fallback when the word is not set or has no
  // calendar form.
  std::string DateTimeText(const std::string& fallback = "") const;
  std::string StampText(const std::string& fallback = "") const { return DateTimeText(fallback); }
  // "yyyy-mm-dd", or the fallback when the word is not set, decodes into the
  // year 1899, or has no calendar form.
  std::string DateText(const std::string& fallback = "") const;

  friend constexpr bool operator==(TimeTag a, TimeTag b) { return a.raw_ == b.raw_; }

 private:
  uint32_t raw_ = 0;
};

static_assert(sizeof(TimeTag) == 4);
static_assert(std::is_trivially_copyable_v<TimeTag>);
static_assert(std::is_standard_layout_v<TimeTag>);

}  // namespace qv
