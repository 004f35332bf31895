#include "interface_library/providers/winrm_datetime.h"

#include <cstdio>

namespace qv {
namespace {

class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}
  bool AtEnd() const { return pos_ == text_.size(); }
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
  bool Take(char c) {
    if (Peek() != c) return false;
    ++pos_;
    return true;
  }
  // Exactly `count` digits.
  std::optional<int> Digits(int count) {
    if (pos_ + static_cast<size_t>(count) > text_.size()) return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
      const char c = text_[pos_ + static_cast<size_t>(i)];
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    pos_ += static_cast<size_t>(count);
    return value;
  }
  // One or more digits, at most `maxDigits`.
  std::optional<long long> Number(int maxDigits) {
    long long value = 0;
    int count = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      if (++count > maxDigits) return std::nullopt;
      value = value * 10 + (text_[pos_++] - '0');
    }
    if (count == 0) return std::nullopt;
    return value;
  }
  // The digits of a fraction after ".", as microseconds (further digits cut).
  std::optional<int> Micros() {
    int micros = 0;
    int count = 0;
    while (!AtEnd() && Peek() >= '0' && Peek() <= '9') {
      if (count < 6) micros = micros * 10 + (Peek() - '0');
      ++count;
      ++pos_;
    }
    if (count == 0 || count > 64) return std::nullopt;
    for (int i = count; i < 6; ++i) micros *= 10;
    return micros;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// "Z", "+hh:mm", "-hh:mm" or nothing (taken as UTC); the offset in minutes.
std::optional<int> Zone(Cursor& cursor) {
  if (cursor.AtEnd() || cursor.Take('Z')) return 0;
  int sign = 1;
  if (cursor.Take('-')) {
    sign = -1;
  } else if (!cursor.Take('+')) {
    return std::nullopt;
  }
  const std::optional<int> hours = cursor.Digits(2);
  if (!hours || !cursor.Take(':')) return std::nullopt;
  const std::optional<int> minutes = cursor.Digits(2);
  if (!minutes || *minutes > 59 || *hours * 60 + *minutes > 14 * 60) return std::nullopt;
  return sign * (*hours * 60 + *minutes);
}

std::string CimText(int year, int month, int day, int hour, int minute, int second, int micros, int offset) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d%02d%02d%02d.%06d%c%03d", year, month, day, hour, minute, second,
                micros, offset < 0 ? '-' : '+', offset < 0 ? -offset : offset);
  return buffer;
}

bool DateInRange(int year, int month, int day) {
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= kDays[month - 1];
}

}  // namespace

std::optional<std::string> CimDateTimeFromXsDateTime(std::string_view text) {
  Cursor c(text);
  const auto year = c.Digits(4);
  if (!year || !c.Take('-')) return std::nullopt;
  const auto month = c.Digits(2);
  if (!month || !c.Take('-')) return std::nullopt;
  const auto day = c.Digits(2);
  if (!day || !c.Take('T')) return std::nullopt;
  const auto hour = c.Digits(2);
  if (!hour || !c.Take(':')) return std::nullopt;
  const auto minute = c.Digits(2);
  if (!minute || !c.Take(':')) return std::nullopt;
  const auto second = c.Digits(2);
  if (!second) return std::nullopt;
  std::optional<int> micros = 0;
  if (c.Take('.')) micros = c.Micros();
  if (!micros) return std::nullopt;
  const std::optional<int> offset = Zone(c);
  if (!offset || !c.AtEnd()) return std::nullopt;
  if (!DateInRange(*year, *month, *day) || *hour > 23 || *minute > 59 || *second > 60) return std::nullopt;
  return CimText(*year, *month, *day, *hour, *minute, *second, *micros, *offset);
}

std::optional<std::string> CimDateTimeFromXsDate(std::string_view text) {
  Cursor c(text);
  const auto year = c.Digits(4);
  if (!year || !c.Take('-')) return std::nullopt;
  const auto month = c.Digits(2);
  if (!month || !c.Take('-')) return std::nullopt;
  const auto day = c.Digits(2);
  if (!day || !DateInRange(*year, *month, *day)) return std::nullopt;
  const std::optional<int> offset = Zone(c);
  if (!offset || !c.AtEnd()) return std::nullopt;
  return CimText(*year, *month, *day, 0, 0, 0, 0, *offset);
}

std::optional<std::string> CimIntervalFromXsDuration(std::string_view text) {
  Cursor c(text);
  if (!c.Take('P')) return std::nullopt;
  long long days = 0, hours = 0, minutes = 0, seconds = 0;
  int micros = 0;
  bool any = false;
  if (c.Peek() != 'T') {
    const auto value = c.Number(8);
    if (!value || !c.Take('D')) return std::nullopt;
    days = *value;
    any = true;
  }
  if (c.Take('T')) {
    bool anyTime = false;
    while (!c.AtEnd()) {
      const auto value = c.Number(12);
      if (!value) return std::nullopt;
      std::optional<int> fraction = 0;
      const bool hasFraction = c.Take('.');
      if (hasFraction) fraction = c.Micros();
      if (!fraction) return std::nullopt;
      if (!hasFraction && c.Take('H')) {
        hours = *value;
      } else if (!hasFraction && c.Take('M')) {
        minutes = *value;
      } else if (c.Take('S')) {
        seconds = *value;
        micros = *fraction;
      } else {
        return std::nullopt;
      }
      anyTime = true;
    }
    if (!anyTime) return std::nullopt;
    any = true;
  }
  if (!any || !c.AtEnd()) return std::nullopt;
  // Carry over into the larger units, as the duration may write 90 minutes.
  minutes += seconds / 60;
  seconds %= 60;
  hours += minutes / 60;
  minutes %= 60;
  days += hours / 24;
  hours %= 24;
  if (days > 99999999) return std::nullopt;
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%08lld%02lld%02lld%02lld.%06d:000", days, hours, minutes, seconds, micros);
  return std::string(buffer);
}

std::optional<std::string> XsTextFromCimDateTime(std::string_view text) {
  if (text.size() != 25 || text[14] != '.') return std::nullopt;
  for (size_t i = 0; i < 21; ++i) {
    if (i != 14 && (text[i] < '0' || text[i] > '9')) return std::nullopt;
  }
  const auto digits = [&](size_t from, size_t count) { return std::string(text.substr(from, count)); };
  if (text[21] == ':') {
    return "P" + digits(0, 8) + "DT" + digits(8, 2) + "H" + digits(10, 2) + "M" + digits(12, 2) + "." +
           digits(15, 6) + "S";
  }
  if (text[21] != '+' && text[21] != '-') return std::nullopt;
  for (size_t i = 22; i < 25; ++i) {
    if (text[i] < '0' || text[i] > '9') return std::nullopt;
  }
  const int offset = std::stoi(digits(22, 3)) % 1000;
  char zone[24];
  std::snprintf(zone, sizeof zone, "%c%02d:%02d", text[21], offset / 60, offset % 60);
  return digits(0, 4) + "-" + digits(4, 2) + "-" + digits(6, 2) + "T" + digits(8, 2) + ":" + digits(10, 2) + ":" +
         digits(12, 2) + "." + digits(15, 6) + zone;
}

}  // namespace qv
