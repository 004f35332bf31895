#include "platform/date_time.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace qv {
namespace {

constexpr double kMillisecondsPerDay = 86400000.0;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

constexpr void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

constexpr int64_t kEpochOffset = DaysFromCivil(1899, 12, 30);  // relative to 1970-01-01

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

}  // namespace

std::optional<DateTime> DateTime::FromCivil(const CivilDateTime& c) {
  if (c.year < 1 || c.year > 9999 || c.month < 1 || c.month > 12 || c.day < 1 ||
      c.day > DaysInMonth(c.year, c.month) || c.hour < 0 || c.hour > 23 || c.minute < 0 ||
      c.minute > 59 || c.second < 0 || c.second > 59 || c.millisecond < 0 || c.millisecond > 999) {
    return std::nullopt;
  }
  const int64_t day = DaysFromCivil(c.year, static_cast<unsigned>(c.month), static_cast<unsigned>(c.day)) -
                      kEpochOffset;
  const double time =
      (((c.hour * 60.0 + c.minute) * 60.0 + c.second) * 1000.0 + c.millisecond) / kMillisecondsPerDay;
  // Before the epoch the time of day is subtracted: the day stays the integer
  // part and the fraction keeps its positive meaning.
  return DateTime(day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time);
}

std::optional<DateTime> DateTime::FromDate(int year, int month, int day) {
  return FromCivil(CivilDateTime{year, month, day, 0, 0, 0, 0});
}

DateTime DateTime::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm local{};
  localtime_r(&seconds, &local);
  CivilDateTime c{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min,        std::min(local.tm_sec, 59), static_cast<int>(ms)};
  return FromCivil(c).value_or(DateTime());
}

DateTime DateTime::Today() { return DateTime(static_cast<double>(Now().DayNumber())); }

int64_t DateTime::DayNumber() const {
  if (!std::isfinite(value_)) return 0;
  return static_cast<int64_t>(std::trunc(value_));
}

double DateTime::TimeFraction() const {
  if (!std::isfinite(value_)) return 0.0;
  return std::fabs(value_ - std::trunc(value_));
}

std::optional<CivilDateTime> DateTime::ToCivil() const {
  if (!std::isfinite(value_) || std::fabs(value_) > 3.0e6) return std::nullopt;
  int64_t day = DayNumber();
  // Round to the millisecond so that 13:07:59.9999999 reads as 13:08:00.000.
  auto ms = static_cast<int64_t>(std::llround(TimeFraction() * kMillisecondsPerDay));
  if (ms >= static_cast<int64_t>(kMillisecondsPerDay)) {
    ms -= static_cast<int64_t>(kMillisecondsPerDay);
    ++day;  // the fraction is a time of day on both sides of the epoch
  }
  int64_t y;
  unsigned m, d;
  CivilFromDays(day + kEpochOffset, y, m, d);
  if (y < 1 || y > 9999) return std::nullopt;
  CivilDateTime c;
  c.year = static_cast<int>(y);
  c.month = static_cast<int>(m);
  c.day = static_cast<int>(d);
  c.hour = static_cast<int>(ms / 3600000);
  c.minute = static_cast<int>(ms / 60000 % 60);
  c.second = static_cast<int>(ms / 1000 % 60);
  c.millisecond = static_cast<int>(ms % 1000);
  return c;
}

std::optional<std::string> DateTime::DateText() const {
  const auto c = ToCivil();
  if (!c) return std::nullopt;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c->year, c->month, c->day);
  return std::string(buf);
}

std::optional<std::string> DateTime::TimeText() const {
  const auto c = ToCivil();
  if (!c) return std::nullopt;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d:%02d", c->hour, c->minute);
  return std::string(buf);
}

std::optional<std::string> DateTime::DateTimeText() const {
  const auto date = DateText();
  const auto time = TimeText();
  if (!date || !time) return std::nullopt;
  return *date + ", " + *time;
}

std::optional<std::string> DateTime::SecondsText() const {
  const auto civil = ToCivil();
  if (!civil) return std::nullopt;
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", civil->year, civil->month, civil->day,
                civil->hour, civil->minute, civil->second);
  return std::string(text);
}

std::optional<DateTime> DateTime::Parse(const std::string& text) {
  CivilDateTime c;
  char tail = 0;
  int consumed = 0;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2d%n", &c.year, &c.month, &c.day, &consumed) != 3) {
    return std::nullopt;
  }
  const std::string rest = text.substr(static_cast<size_t>(consumed));
  if (!rest.empty()) {
    int n = std::sscanf(rest.c_str(), " %2d:%2d:%2d%c", &c.hour, &c.minute, &c.second, &tail);
    if (n == 2) {
      c.second = 0;
      n = std::sscanf(rest.c_str(), " %2d:%2d%c", &c.hour, &c.minute, &tail);
      if (n != 2) return std::nullopt;
    } else if (n != 3) {
      return std::nullopt;
    }
  }
  return FromCivil(c);
}

}  // namespace qv
