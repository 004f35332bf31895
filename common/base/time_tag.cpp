#include "common/base/time_tag.h"

#include <cmath>

namespace qv {
namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;

}  // namespace

const TimeTagFormats& InitTimeTagFormats() {
  static constexpr TimeTagFormats kFormats{kTimeTagDateFormat, kTimeTagTimeFormat, kTimeTagDateTimeFormat};
  return kFormats;
}

uint32_t TimeTag::Pack(DateTime value) {
  const double v = value.Value();
  if (!std::isfinite(v) || std::fabs(v) > 1.0e12) return kTimeTagNotSet;
  int64_t day = value.DayNumber();
  // Round the time of day to the millisecond first, as the calendar texts do,
  // so that 13:07:59.9999999 packs as 13:08 and not as 13:07. A time of day
  // that rounds up to 24:00 is midnight of the next calendar day, which is
  // day + 1 on both sides of the epoch (before it the fraction is a positive
  // time of day too: -2.9999999999 is 1899-12-28 23:59:59.99, so 1899-12-29).
  int64_t ms = std::llround(value.TimeFraction() * static_cast<double>(kMillisecondsPerDay));
  if (ms >= kMillisecondsPerDay) {
    ms -= kMillisecondsPerDay;
    ++day;
  }
  const auto minutes = static_cast<uint32_t>(ms / 60000);
  const uint64_t magnitude = static_cast<uint64_t>(day < 0 ? -day : day);
  uint32_t word = static_cast<uint32_t>(magnitude & kTimeTagDayMask) << kTimeTagDayShift;
  if (day < 0) word |= kTimeTagSignBit;
  return word | (minutes & kTimeTagMinuteMask);
}

uint32_t TimeTag::Set(DateTime value) {
  raw_ = Pack(value);
  return raw_;
}

uint32_t TimeTag::SetNow() { return Set(DateTime::Now()); }

uint32_t TimeTag::SetToday() { return Set(DateTime::Today()); }

DateTime TimeTag::Decode() const {
  int64_t day = (raw_ >> kTimeTagDayShift) & kTimeTagDayMask;
  if (raw_ & kTimeTagSignBit) day = -day;
  const uint32_t minutes = raw_ & kTimeTagMinuteMask;
  const uint32_t hour = minutes / 60;
  const uint32_t minute = minutes % 60;
  if (hour > 24 || (hour == 24 && minute != 0)) return DateTime(-1.0);
  const double fraction = hour == 24 ? 0.0 : minutes / 1440.0;
  // Before the epoch the fraction is subtracted: the day stays the integer
  // part and the time of day keeps its positive meaning.
  return DateTime(day < 0 ? static_cast<double>(day) - fraction : static_cast<double>(day) + fraction);
}

std::string TimeTag::DateTimeText(const std::string& fallback) const {
  if (!IsSet()) return fallback;
  return Decode().DateTimeText().value_or(fallback);
}

std::string TimeTag::DateText(const std::string& fallback) const {
  if (!IsSet()) return fallback;
  const auto civil = Decode().ToCivil();
  if (!civil || civil->year == 1899) return fallback;
  return Decode().DateText().value_or(fallback);
}

}  // namespace qv
