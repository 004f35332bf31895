// DateTime: the system's date-time value, a count of days since 1899-12-30
// with the time of day as the fraction, in local time.
//
// Records, the registry and the commit files keep date-times in this form, so
// the arithmetic of every caller (minute and second differences, "today at
// 00:00", a day's fraction) works on the plain double. Before the epoch the
// integer part is the signed day and the fraction is the time of day taken as
// positive: -1.25 is 1899-12-29 06:00.
//
// There is no process-wide format state: every text is produced with an
// explicit format. All functions are safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace qv {

struct CivilDateTime {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

class DateTime {
 public:
  constexpr DateTime() = default;
  constexpr explicit DateTime(double days) : value_(days) {}

  constexpr double Value() const { return value_; }

  // Builds a date-time from calendar fields; nullopt when a field is out of
  // range (month 13, 30 February, hour 24 and the like).
  static std::optional<DateTime> FromCivil(const CivilDateTime& civil);
  // The date alone (midnight).
  static std::optional<DateTime> FromDate(int year, int month, int day);

  // The current local date and time, and today at 00:00.
  static DateTime Now();
  static DateTime Today();

  // The whole signed day number (truncated toward zero) and the time of day as
  // a positive fraction of a day.
  int64_t DayNumber() const;
  double TimeFraction() const;

  // Calendar fields of the value; nullopt when the value is not finite or lies
  // outside the years 1 to 9999.
  std::optional<CivilDateTime> ToCivil() const;

  // "yyyy-mm-dd", "hh:nn" and "yyyy-mm-dd, hh:nn"; nullopt when the value has
  // no calendar form.
  std::optional<std::string> DateText() const;
  std::optional<std::string> TimeText() const;
  std::optional<std::string> DateTimeText() const;
  // "yyyy-mm-dd hh:nn:ss", as logs write a moment; nullopt when the value
  // has no calendar form.
  std::optional<std::string> SecondsText() const;

  // Parses "yyyy-mm-dd" optionally followed by " hh:mm" or " hh:mm:ss".
  static std::optional<DateTime> Parse(const std::string& text);

  friend constexpr bool operator==(DateTime a, DateTime b) { return a.value_ == b.value_; }
  friend constexpr bool operator<(DateTime a, DateTime b) { return a.value_ < b.value_; }

 private:
  double value_ = 0.0;
};

}  // namespace qv
