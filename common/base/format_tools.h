// FormatTools: the text forms in which windows, reports and event texts show
// numbers (byte sizes, frequencies, bit rates, percentages, elapsed times,
// durations, grouped numbers, release states), the sort keys that turn those
// texts back into numbers, and small date helpers.
//
// Numbers are written in fixed-point with a caller-given count of decimals,
// always with "." and without grouping, whatever the process's C locale says.
// The only locale-dependent text is GroupedNumberText, which uses the
// separators read once by InitLocaleSeparators (or set by SetLocaleSeparators).
// Every function is stateless apart from those separators and may be called
// from any thread; the separators are guarded and may be changed at any time.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/date_time.h"

namespace qv::FormatTools {

// Raised by TimeTagFromYmd for a number that is not a valid yyyymmdd date.
class DateConversionError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct LocaleSeparators {
  std::string thousands = ",";
  std::string decimal = ".";
};

// Reads the thousands and decimal separators of the user's locale settings
// (LC_ALL / LC_NUMERIC / LANG) without changing the process's locale. A
// locale that has no thousands separator (such as "C") keeps ","; no decimal
// separator keeps ".". Answers what was set.
LocaleSeparators InitLocaleSeparators();
void SetLocaleSeparators(const LocaleSeparators& separators);
LocaleSeparators CurrentLocaleSeparators();

// 0 "Final" / "SR n", 1 "Release Candidate n+1", 2 "Beta n+1", 3 "Alpha n+1",
// 4 "Preview Release", 5 "Test Build", else "Unknown status".
std::string ReleaseStatusText(int code, int number);

// part × 100 / whole; 0 when whole is 0.
double Percent(double part, double whole);
// "<n/a>" when whole is 0 (percentOut untouched); else "<percent> %" with the
// given decimals, and the percentage stored in percentOut when given.
std::string PercentText(double part, double whole, int decimals, double* percentOut = nullptr);
// The value in fixed-point followed by the suffix.
std::string DecimalText(double value, int decimals, std::string_view suffix);

// Unit texts. The start unit is the unit of the raw value: 0 TB, 1 GB, 2 MB,
// 3 KB, 4 Bytes (frequencies THz to Hertz, bit rates TBit to Bit). The value
// moves up one unit while it is above the threshold (10240, 10240, 10000) and
// a larger unit exists. ByteSizeText answers "<n/a>" for a start unit outside
// 0-4 or a magnitude of 1e15 or more; the other two answer "<n/a>" for a
// start unit outside 0-4.
std::string ByteSizeText(int startUnit, int decimals, double value);
// The size of a file for a reader: a count of bytes whole ("429 Bytes"), a
// larger unit with one decimal ("12.5 MB").
std::string FileSizeText(std::uint64_t bytes);
std::string FrequencyText(int startUnit, int decimals, double value);
std::string BitRateText(int startUnit, int decimals, double value);

// A nanosecond count in the largest of ns, us, ms, s, m, h that keeps the
// count above twice the step ("1500us", "2ms", "90s", "2m").
std::string ElapsedTimeText(int decimals, int64_t nanoseconds);
// "1d. 2h. 3m. 4s. " with the zero parts left out; " 0s. " for 0.
std::string DurationText(int seconds);
// Thousands separators and exactly two decimals ("1,234,567.50"); a value of
// 0 gives zeroText when one is given. Meant for values of 0 or more; a
// negative value is written with a leading "-" before its grouped magnitude.
std::string GroupedNumberText(double value, std::optional<std::string_view> zeroText = std::nullopt);

// Sort keys of the unit texts above; two texts compare by the difference of
// their keys.
int64_t ParseByteSize(std::string_view text);
int64_t ParseFrequency(std::string_view text);
int64_t ParseDuration(std::string_view text);

// floor(first × 1440) − floor(second × 1440) and the same in seconds.
int64_t MinutesBetween(DateTime first, DateTime second);
int64_t SecondsBetween(DateTime first, DateTime second);

// The packed TimeTag word of a date-time (seconds dropped).
uint32_t ToTimeTag(DateTime value);
// The packed TimeTag of midnight of the date written as the decimal number
// yyyymmdd (exactly eight digits); DateConversionError otherwise.
uint32_t TimeTagFromYmd(uint32_t yyyymmdd);

}  // namespace qv::FormatTools
