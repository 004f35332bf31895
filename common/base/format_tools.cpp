#include "common/base/format_tools.h"

#include <fmt/format.h>
#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <mutex>

#include "common/base/checked_math.h"
#include "common/base/time_tag.h"

namespace qv::FormatTools {
namespace {

constexpr const char* kNotAvailable = "<n/a>";
constexpr int kMaxDecimals = 40;

constexpr const char* kByteUnits[] = {" TB", " GB", " MB", " KB", " Bytes"};
constexpr const char* kFrequencyUnits[] = {" THz", " GHz", " MHz", " KHz", " Hertz"};
constexpr const char* kBitRateUnits[] = {" TBit", " GBit", " MBit", " KBit", " Bit"};
constexpr const char* kElapsedUnits[] = {"h", "m", "s", "ms", "us", "ns"};

std::mutex& SeparatorLock() {
  static std::mutex lock;
  return lock;
}

LocaleSeparators& Separators() {
  static LocaleSeparators separators;
  return separators;
}

// Fixed-point text that never depends on the process's C locale.
std::string Fixed(double value, int decimals) {
  return fmt::format("{:.{}f}", value, std::clamp(decimals, 0, kMaxDecimals));
}

// Shared steps of the three unit texts: sign, then move up while the value is
// above the threshold and a larger unit exists.
std::string UnitText(const char* const* units, int startUnit, int decimals, double value, double step,
                     double threshold) {
  if (startUnit < 0 || startUnit > 4 || std::isnan(value)) return kNotAvailable;
  std::string sign;
  if (value < 0) {
    sign = "-";
    value = -value;
  }
  int index = startUnit;
  while (value > threshold && index > 0) {
    value /= step;
    --index;
  }
  return sign + Fixed(value, decimals) + units[index];
}

int64_t Saturate(long double value) {
  constexpr long double kMax = static_cast<long double>(std::numeric_limits<int64_t>::max());
  constexpr long double kMin = static_cast<long double>(std::numeric_limits<int64_t>::min());
  if (value >= kMax) return std::numeric_limits<int64_t>::max();
  if (value <= kMin) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);
}

int64_t ScaleKey(int64_t number, int64_t factor) {
  int64_t result;
  if (__builtin_mul_overflow(number, factor, &result)) {
    return (number < 0) != (factor < 0) ? std::numeric_limits<int64_t>::min()
                                        : std::numeric_limits<int64_t>::max();
  }
  return result;
}

// The integer at the start of the text (after blanks, with an optional sign);
// 0 when there is none; saturated at the 64-bit limits. consumedAll tells
// whether the whole text was that integer.
int64_t LeadingInteger(std::string_view text, bool* consumedAll = nullptr) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const size_t firstDigit = i;
  long double magnitude = 0;
  uint64_t exact = 0;
  bool overflow = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const unsigned digit = static_cast<unsigned>(text[i] - '0');
    if (!overflow && (__builtin_mul_overflow(exact, 10u, &exact) || __builtin_add_overflow(exact, digit, &exact))) {
      overflow = true;
    }
    magnitude = magnitude * 10 + digit;
  }
  if (consumedAll) *consumedAll = i > firstDigit && i == text.size();
  if (i == firstDigit) return 0;
  if (overflow) return Saturate(negative ? -magnitude : magnitude);
  return Saturate(negative ? -static_cast<long double>(exact) : static_cast<long double>(exact));
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string Lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

int64_t FloorToInt64(double value) {
  if (!std::isfinite(value)) return 0;
  return Saturate(std::floor(static_cast<long double>(value)));
}

}  // namespace

LocaleSeparators InitLocaleSeparators() {
  LocaleSeparators separators;
  // A private locale object: the process's own locale stays as it is.
  if (locale_t locale = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr))) {
    const char* thousands = nl_langinfo_l(THOUSEP, locale);
    const char* decimal = nl_langinfo_l(RADIXCHAR, locale);
    if (thousands && *thousands) separators.thousands = thousands;
    if (decimal && *decimal) separators.decimal = decimal;
    freelocale(locale);
  }
  SetLocaleSeparators(separators);
  return separators;
}

void SetLocaleSeparators(const LocaleSeparators& separators) {
  std::lock_guard lock(SeparatorLock());
  Separators() = separators;
}

LocaleSeparators CurrentLocaleSeparators() {
  std::lock_guard lock(SeparatorLock());
  return Separators();
}

std::string ReleaseStatusText(int code, int number) {
  switch (code) {
    case 0:
      return number <= 0 ? "Final" : "SR " + std::to_string(number);
    case 1:
      return "Release Candidate " + std::to_string(static_cast<int64_t>(number) + 1);
    case 2:
      return "Beta " + std::to_string(static_cast<int64_t>(number) + 1);
    case 3:
      return "Alpha " + std::to_string(static_cast<int64_t>(number) + 1);
    case 4:
      return "Preview Release";
    case 5:
      return "Test Build";
    default:
      return "Unknown status";
  }
}

double Percent(double part, double whole) {
  if (whole == 0) return 0.0;
  return CheckedMath::Div(CheckedMath::Mul(part, 100.0), whole);
}

std::string PercentText(double part, double whole, int decimals, double* percentOut) {
  if (whole == 0) return kNotAvailable;
  const double percent = Percent(part, whole);
  if (percentOut) *percentOut = percent;
  return Fixed(percent, decimals) + " %";
}

std::string DecimalText(double value, int decimals, std::string_view suffix) {
  return Fixed(value, decimals) + std::string(suffix);
}

std::string ByteSizeText(int startUnit, int decimals, double value) {
  if (std::fabs(value) >= 1e15) return kNotAvailable;
  return UnitText(kByteUnits, startUnit, decimals, value, 1024.0, 10240.0);
}

std::string FileSizeText(std::uint64_t bytes) {
  const double value = static_cast<double>(bytes);
  // ByteSizeText keeps bytes up to its threshold; those have no fraction.
  return ByteSizeText(4, value > 10240.0 ? 1 : 0, value);
}

std::string FrequencyText(int startUnit, int decimals, double value) {
  return UnitText(kFrequencyUnits, startUnit, decimals, value, 1024.0, 10240.0);
}

std::string BitRateText(int startUnit, int decimals, double value) {
  return UnitText(kBitRateUnits, startUnit, decimals, value, 1000.0, 10000.0);
}

std::string ElapsedTimeText(int decimals, int64_t nanoseconds) {
  std::string prefix;
  uint64_t count = static_cast<uint64_t>(nanoseconds);
  if (nanoseconds < 0) {
    prefix = "-";
    count = 0 - count;  // also right for the most negative count
  }
  int index = 5;
  uint64_t step = 1000;
  while (count > 2 * step && index > 0) {
    count /= step;
    --index;
    if (index == 2) step = 60;
  }
  return prefix + Fixed(static_cast<double>(count), decimals) + kElapsedUnits[index];
}

std::string DurationText(int seconds) {
  std::string prefix;
  int64_t rest = seconds;
  if (rest < 0) {
    prefix = "-";
    rest = -rest;
  }
  const int64_t days = rest / 86400;
  const int64_t hours = rest / 3600 % 24;
  const int64_t minutes = rest / 60 % 60;
  const int64_t secs = rest % 60;
  std::string text = prefix;
  if (days) text += std::to_string(days) + "d. ";
  if (hours) text += std::to_string(hours) + "h. ";
  if (minutes) text += std::to_string(minutes) + "m. ";
  if (secs) text += std::to_string(secs) + "s. ";
  if (text.empty()) return " 0s. ";
  return text;
}

std::string GroupedNumberText(double value, std::optional<std::string_view> zeroText) {
  const LocaleSeparators separators = CurrentLocaleSeparators();
  if (value == 0) return zeroText ? std::string(*zeroText) : "0" + separators.decimal + "00";
  if (!std::isfinite(value)) return kNotAvailable;
  // Round to hundredths first so that a carry (999.999) reaches the whole part
  // and the fraction always has exactly two digits.
  std::string digits = fmt::format("{:.2f}", std::fabs(value));
  const size_t point = digits.find('.');
  const std::string whole = digits.substr(0, point);
  const std::string fraction = digits.substr(point + 1);
  std::string grouped;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) grouped += separators.thousands;
    grouped += whole[i];
  }
  return (value < 0 ? "-" : "") + grouped + separators.decimal + fraction;
}

int64_t ParseByteSize(std::string_view text) {
  const int64_t number = LeadingInteger(text);
  const std::string upper = Upper(text);
  if (Contains(upper, "TB") || Contains(upper, "TIB")) return ScaleKey(number, int64_t{1} << 40);
  if (Contains(upper, "GB") || Contains(upper, "GIB")) return ScaleKey(number, int64_t{1} << 30);
  if (Contains(upper, "MB") || Contains(upper, "MIB")) return ScaleKey(number, int64_t{1} << 20);
  if (Contains(upper, "KB") || Contains(upper, "KIB")) return ScaleKey(number, int64_t{1} << 10);
  return number;
}

int64_t ParseFrequency(std::string_view text) {
  bool plain = false;
  const int64_t number = LeadingInteger(text, &plain);
  if (plain) return number >> 10;  // arithmetic: rounds toward minus infinity
  const std::string upper = Upper(text);
  if (Contains(upper, "KHZ")) return number;
  if (Contains(upper, "MHZ")) return ScaleKey(number, 1000);
  if (Contains(upper, "GHZ")) return ScaleKey(number, 1000000);
  return ScaleKey(number, 1000000000);
}

int64_t ParseDuration(std::string_view text) {
  const int64_t number = std::clamp<int64_t>(LeadingInteger(text), std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max());
  const std::string lower = Lower(text);
  if (Contains(lower, "ns")) return number;
  if (Contains(lower, "us")) return ScaleKey(number, 10000);
  if (Contains(lower, "ms")) return ScaleKey(number, 10000000);
  if (Contains(lower, "s")) return ScaleKey(number, 10000000000);
  if (Contains(lower, "m")) return ScaleKey(number, 600000000000);
  if (Contains(lower, "h")) return ScaleKey(number, 36000000000000);
  return number;
}

int64_t MinutesBetween(DateTime first, DateTime second) {
  return FloorToInt64(first.Value() * 1440.0) - FloorToInt64(second.Value() * 1440.0);
}

int64_t SecondsBetween(DateTime first, DateTime second) {
  return FloorToInt64(first.Value() * 86400.0) - FloorToInt64(second.Value() * 86400.0);
}

uint32_t ToTimeTag(DateTime value) { return TimeTag::Pack(value); }

uint32_t TimeTagFromYmd(uint32_t yyyymmdd) {
  const std::string text = std::to_string(yyyymmdd);
  if (text.size() != 8) throw DateConversionError("'" + text + "' is not a date written as yyyymmdd");
  const int year = std::stoi(text.substr(0, 4));
  const int month = std::stoi(text.substr(4, 2));
  const int day = std::stoi(text.substr(6, 2));
  const auto date = DateTime::FromDate(year, month, day);
  if (!date) throw DateConversionError("'" + text + "' is not a valid date");
  return TimeTag::Pack(*date);
}

}  // namespace qv::FormatTools
