#include "engine/core/date_time_carry.h"

namespace qv {
namespace {

bool LeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int MonthLength(int year, int month) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && LeapYear(year) ? 29 : kDays[month - 1];
}

}  // namespace

double BuildDateTimeWithCarry(int16_t year16, int16_t month16, int16_t day16, int16_t hour16, int16_t minute16,
                              int16_t second16) {
  // Wider than the parts, so that no carry overflows.
  int64_t year = year16, month = month16, day = day16, hour = hour16, minute = minute16, second = second16;
  // Seconds, minutes and hours in range, surplus and deficit moved into days.
  minute += second / 60;
  second %= 60;
  if (second < 0) second += 60, --minute;
  hour += minute / 60;
  minute %= 60;
  if (minute < 0) minute += 60, --hour;
  day += hour / 24;
  hour %= 24;
  if (hour < 0) hour += 24, --day;
  // Months in range first (a month below 1 borrows years), then days.
  const auto normaliseMonth = [&] {
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    if (month < 1) month += 12, --year;
  };
  normaliseMonth();
  for (;;) {
    if (year < 1) return 0;
    if (year > 9999) return -1;
    if (day < 1) {
      --month;
      if (month < 1) month = 12, --year;
      if (year < 1) return 0;
      day += MonthLength(static_cast<int>(year), static_cast<int>(month));
      continue;
    }
    const int length = MonthLength(static_cast<int>(year), static_cast<int>(month));
    if (day > length) {
      day -= length;
      ++month;
      if (month > 12) month = 1, ++year;
      continue;
    }
    break;
  }
  const auto value = DateTime::FromCivil({static_cast<int>(year), static_cast<int>(month), static_cast<int>(day),
                                          static_cast<int>(hour), static_cast<int>(minute),
                                          static_cast<int>(second), 0});
  return value ? value->Value() : -1;
}

}  // namespace qv
