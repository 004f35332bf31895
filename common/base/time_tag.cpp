#include "common/base/time_tag.h"

#include <cmath>

namespace qv {
namespace {

constexpr int64_t kMillisecondsPerDay = 86400000;
constexpr uint32_t kLastMinuteOfTheDay = 1439;

// The day number and the minute of the day of a finite date-time, as a tag
// keeps them. The time of day is rounded to the millisecond first, as the
// calendar texts do, so that 13:07:59.9999999 gives 13:08 and not 13:07. A
// time of day that rounds up to 24:00 is midnight of the next calendar day,
// which is day + 1 on both sides of the epoch (before it the fraction is a
// positive time of day too: -2.9999999999 is 1899-12-28 23:59:59.99, so
// 1899-12-29). Values far outside the range give a day number just past its
// end, never an overflow.
void DayAndMinute(DateTime value, int64_t& day, uint32_t& minutes) {
  const double v = value.Value();
  constexpr double kBeyond = static_cast<double>(kTimeTagMaxDays) + 2.0;
  if (v >= kBeyond || v <= -kBeyond) {
    day = v > 0 ? kTimeTagMaxDays + 1 : -(kTimeTagMaxDays + 1);
    minutes = 0;
    return;
  }
  day = value.DayNumber();
  int64_t ms = std::llround(value.TimeFraction() * static_cast<double>(kMillisecondsPerDay));
  if (ms >= kMillisecondsPerDay) {
    ms -= kMillisecondsPerDay;
    ++day;
  }
  minutes = static_cast<uint32_t>(ms / 60000);
}

uint32_t Word(int64_t day, uint32_t minutes) {
  const uint64_t magnitude = static_cast<uint64_t>(day < 0 ? -day : day);
  uint32_t word = static_cast<uint32_t>(magnitude & kTimeTagDayMask) << kTimeTagDayShift;
  if (day < 0) word |= kTimeTagSignBit;
  return word | (minutes & kTimeTagMinuteMask);
}

// "0464-07-18 00:00 to 3335-06-12 23:59".
std::string RangeText() {
  const auto text = [](DateTime value) { return value.DateText().value_or("") + " " + value.TimeText().value_or(""); };
  return text(TimeTag::Earliest()) + " to " + text(TimeTag::Latest());
}

}  // namespace

const TimeTagFormats& InitTimeTagFormats() {
  static constexpr TimeTagFormats kFormats{kTimeTagDateFormat, kTimeTagTimeFormat, kTimeTagDateTimeFormat};
  return kFormats;
}

uint32_t TimeTag::Pack(DateTime value) {
  if (!std::isfinite(value.Value())) return kTimeTagNotSet;
  int64_t day = 0;
  uint32_t minutes = 0;
  DayAndMinute(value, day, minutes);
  // Outside the range: the nearer end, never a wrapped day number.
  if (day > kTimeTagMaxDays) return Word(kTimeTagMaxDays, kLastMinuteOfTheDay);
  if (day < -kTimeTagMaxDays) return Word(-kTimeTagMaxDays, 0);
  return Word(day, minutes);
}

DateTime TimeTag::Earliest() { return DateTime(-static_cast<double>(kTimeTagMaxDays)); }

DateTime TimeTag::Latest() { return FromRaw(Word(kTimeTagMaxDays, kLastMinuteOfTheDay)).Decode(); }

bool TimeTag::InRange(DateTime value) {
  if (!std::isfinite(value.Value())) return false;
  int64_t day = 0;
  uint32_t minutes = 0;
  DayAndMinute(value, day, minutes);
  return day >= -kTimeTagMaxDays && day <= kTimeTagMaxDays;
}

Result<TimeTag> TimeTag::Parse(const std::string& text) {
  const std::string subject = "\"" + text + "\"";
  const auto value = DateTime::Parse(text);
  if (!value) {
    return Status(StatusCode::kInvalid, subject, "cannot read the date-time")
        .WithReason("it is not a date-time (yyyy-mm-dd [hh:mm[:ss]])");
  }
  if (!InRange(*value)) {
    return Status(StatusCode::kInvalid, subject, "cannot pack the date-time")
        .WithReason("a time tag holds " + RangeText() + " only");
  }
  TimeTag tag;
  tag.Set(*value);
  return tag;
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
