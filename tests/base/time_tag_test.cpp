#include "common/base/time_tag.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

namespace qv {
namespace {

DateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return DateTime::FromCivil(CivilDateTime{y, mo, d, h, mi, s, 0}).value();
}

TEST(TimeTag, PacksDayAndMinuteAndDropsSeconds) {
  TimeTag tag;
  EXPECT_EQ(tag.Set(At(2024, 3, 5, 13, 7, 59)), 0x0B12C313u);
  EXPECT_EQ(tag.Raw(), 0x0B12C313u);
  EXPECT_EQ(tag.Raw() & 0xFFF, 787u);
  EXPECT_EQ(tag.DateTimeText("-"), "2024-03-05, 13:07");
  EXPECT_EQ(tag.StampText("-"), "2024-03-05, 13:07");
  EXPECT_EQ(tag.DateText("-"), "2024-03-05");
  EXPECT_EQ(tag.Decode().DateTimeText(), "2024-03-05, 13:07");
}

TEST(TimeTag, RoundTripsWholeMinutesAcrossTheRange) {
  const DateTime cases[] = {At(2024, 3, 5, 13, 7), At(1900, 1, 1, 23, 59), At(2100, 12, 31, 0, 1),
                            At(3335, 1, 1, 12, 0), At(1899, 12, 29, 6, 0), At(1800, 6, 15, 18, 30),
                            At(1000, 1, 1, 0, 0)};
  for (const DateTime value : cases) {
    TimeTag tag;
    tag.Set(value);
    EXPECT_EQ(tag.Decode().DateTimeText(), value.DateTimeText()) << value.Value();
    EXPECT_EQ(TimeTag::Pack(tag.Decode()), tag.Raw());
  }
}

TEST(TimeTag, NegativeDaysCarryTheSignBitAndAPositiveTimeOfDay) {
  // Whole days before the epoch.
  EXPECT_EQ(TimeTag::Pack(DateTime(-1.0)), 0x80001000u);
  EXPECT_EQ(TimeTag::Pack(DateTime(-365.0)), 0x80000000u | (365u << 12));
  EXPECT_EQ(TimeTag::FromRaw(0x80001000u).Decode().Value(), -1.0);
  EXPECT_EQ(TimeTag::FromRaw(0x80001000u).DateTimeText(), "1899-12-29, 00:00");
  // 1899-12-29 06:00 is -1.25: day -1, minute 360; it decodes to the same value.
  const uint32_t word = TimeTag::Pack(DateTime(-1.25));
  EXPECT_EQ(word, 0x80001000u | 360u);
  EXPECT_DOUBLE_EQ(TimeTag::FromRaw(word).Decode().Value(), -1.25);
  EXPECT_EQ(TimeTag::FromRaw(word).DateTimeText(), "1899-12-29, 06:00");
  // A fraction of day 0 before the epoch is still day 0 (no sign).
  EXPECT_EQ(TimeTag::Pack(DateTime(-0.5)), 720u);
}

TEST(TimeTag, MinuteField1440IsMidnightAnd1441IsInvalid) {
  const uint32_t day = 45356u << 12;  // 2024-03-05
  EXPECT_EQ(TimeTag::FromRaw(day | 1440).Decode().Value(), 45356.0);
  EXPECT_EQ(TimeTag::FromRaw(day | 1440).DateTimeText(), "2024-03-05, 00:00");
  EXPECT_EQ(TimeTag::FromRaw(day | 1439).DateTimeText(), "2024-03-05, 23:59");

  const TimeTag invalid = TimeTag::FromRaw(day | 1441);
  EXPECT_EQ(invalid.Decode().Value(), -1.0);
  EXPECT_EQ(invalid.DateTimeText("none"), "1899-12-29, 00:00");
  EXPECT_EQ(invalid.DateText("none"), "none");  // the year is 1899
  EXPECT_EQ(TimeTag::FromRaw(day | 0xFFF).Decode().Value(), -1.0);
}

TEST(TimeTag, NotSetWordsGiveTheFallbackInEveryText) {
  for (const uint32_t raw : {0u, 0x7FFFFFFFu}) {
    const TimeTag tag = TimeTag::FromRaw(raw);
    EXPECT_FALSE(tag.IsSet());
    EXPECT_EQ(tag.DateTimeText("never"), "never") << raw;
    EXPECT_EQ(tag.StampText("never"), "never") << raw;
    EXPECT_EQ(tag.DateText("never"), "never") << raw;
  }
  // Its neighbours are ordinary dates.
  EXPECT_NE(TimeTag::FromRaw(0x7FFFF000u).DateText("never"), "never");
}

TEST(TimeTag, DateTextFallsBackForTheYear1899) {
  EXPECT_EQ(TimeTag::FromRaw(TimeTag::Pack(At(1899, 12, 30, 10, 0))).DateText("x"), "x");
  EXPECT_EQ(TimeTag::FromRaw(TimeTag::Pack(At(1899, 1, 1))).DateText("x"), "x");
  EXPECT_EQ(TimeTag::FromRaw(TimeTag::Pack(At(1898, 12, 31))).DateText("x"), "1898-12-31");
  EXPECT_EQ(TimeTag::FromRaw(TimeTag::Pack(At(1900, 1, 1))).DateText("x"), "1900-01-01");
}

// A tag holds the days 0464-07-18 to 3335-06-12. A date-time beyond either
// end packs as that end instead of wrapping into another date (9999-12-31
// once packed as 2822-09-27), and both ends and the days just inside them
// pack exactly.
TEST(TimeTag, DateTimesOutsideTheRangeSaturateAtTheNearerEnd) {
  constexpr uint32_t kLast = 0x7FFFF59Fu;   // day 524287, 23:59
  constexpr uint32_t kFirst = 0xFFFFF000u;  // day -524287, 00:00
  struct Case {
    const char* name;
    DateTime value;
    uint32_t word;
    bool inRange;
  };
  const Case cases[] = {
      {"the last minute", At(3335, 6, 12, 23, 59), kLast, true},
      {"the last second", At(3335, 6, 12, 23, 59, 59), kLast, true},
      {"the last day at midnight", At(3335, 6, 12), 0x7FFFF000u, true},
      {"the day before the last", At(3335, 6, 11, 23, 59), 0x7FFFE59Fu, true},
      {"the day after the last", At(3335, 6, 13), kLast, false},
      {"9999-12-31 23:59:59", At(9999, 12, 31, 23, 59, 59), kLast, false},
      {"far in the future", DateTime(1e300), kLast, false},
      {"the first minute", At(464, 7, 18), kFirst, true},
      {"the last minute of the first day", At(464, 7, 18, 23, 59), kFirst | 1439u, true},
      {"the day after the first", At(464, 7, 19), 0xFFFFE000u, true},
      {"the day before the first", At(464, 7, 17, 23, 59), kFirst, false},
      {"0001-01-01", At(1, 1, 1), kFirst, false},
      {"far in the past", DateTime(-1e300), kFirst, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TimeTag::Pack(c.value), c.word);
    EXPECT_EQ(TimeTag::InRange(c.value), c.inRange);
  }
  EXPECT_EQ(TimeTag::FromRaw(kLast).DateTimeText(), "3335-06-12, 23:59");
  EXPECT_EQ(TimeTag::FromRaw(kFirst).DateTimeText(), "0464-07-18, 00:00");
  EXPECT_EQ(TimeTag::Pack(TimeTag::Latest()), kLast);
  EXPECT_EQ(TimeTag::Pack(TimeTag::Earliest()), kFirst);
  EXPECT_FALSE(TimeTag::InRange(DateTime(std::numeric_limits<double>::quiet_NaN())));
}

// Texts are checked before they are packed: a date-time the tag cannot hold
// is refused with the range, not saturated behind the caller's back.
TEST(TimeTag, ParseRefusesTextsOutsideTheRange) {
  struct Case {
    const char* text;
    uint32_t word;       // 0: refused
    const char* reason;  // in the refusal
  };
  const Case cases[] = {
      {"2024-03-05 13:07:59", 0x0B12C313u, ""},
      {"3335-06-12 23:59:59", 0x7FFFF59Fu, ""},
      {"0464-07-18", 0xFFFFF000u, ""},
      {"3335-06-13", 0, "a time tag holds 0464-07-18 00:00 to 3335-06-12 23:59 only"},
      {"9999-12-31 23:59:59", 0, "a time tag holds 0464-07-18 00:00 to 3335-06-12 23:59 only"},
      {"0464-07-17 23:59", 0, "a time tag holds 0464-07-18 00:00 to 3335-06-12 23:59 only"},
      {"2024-02-30", 0, "not a date-time"},
      {"yesterday", 0, "not a date-time"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = TimeTag::Parse(c.text);
    if (c.word != 0) {
      ASSERT_TRUE(parsed) << parsed.GetStatus().Text();
      EXPECT_EQ(parsed->Raw(), c.word);
    } else {
      ASSERT_FALSE(parsed);
      EXPECT_EQ(parsed.GetStatus().Code(), StatusCode::kInvalid);
      EXPECT_NE(parsed.GetStatus().Text().find(c.reason), std::string::npos) << parsed.GetStatus().Text();
      EXPECT_NE(parsed.GetStatus().Text().find(c.text), std::string::npos) << parsed.GetStatus().Text();
    }
  }
}

TEST(TimeTag, NonFiniteValuesPackAsNotSet) {
  EXPECT_EQ(TimeTag::Pack(DateTime(std::numeric_limits<double>::quiet_NaN())), 0u);
  EXPECT_EQ(TimeTag::Pack(DateTime(std::numeric_limits<double>::infinity())), 0u);
}

TEST(TimeTag, AlmostNextMinuteRoundsToIt) {
  // 13:07:59.9999999 is 13:08 on the clock the texts show.
  const double almost = At(2024, 3, 5, 13, 8).Value() - 1e-9;
  EXPECT_EQ(TimeTag::Pack(DateTime(almost)) & 0xFFF, 788u);
  const double endOfDay = At(2024, 3, 6).Value() - 1e-10;
  EXPECT_EQ(TimeTag::Pack(DateTime(endOfDay)), 45357u << 12);
}

TEST(TimeTag, AlmostMidnightBeforeTheEpochRoundsToTheNextCalendarDay) {
  // Before the epoch the integer part is the day and the fraction a positive
  // time of day, so the next day is day + 1 there too.
  struct Case {
    double value;
    uint32_t word;
  } cases[] = {
      {-2.0 - (1.0 - 1e-10), 0x80001000u},  // 1899-12-28 23:59:59.99 -> 1899-12-29 00:00
      {-(1.0 - 1e-10), 1u << 12},           // 1899-12-30 23:59:59.99 -> 1899-12-31 00:00
      {-1.0 - (1.0 - 1e-10), 0u},           // 1899-12-29 23:59:59.99 -> 1899-12-30 00:00 (day 0)
  };
  for (const auto& c : cases) EXPECT_EQ(TimeTag::Pack(DateTime(c.value)), c.word) << c.value;
}

TEST(TimeTag, NowAndTodayAreSetAndTodayIsMidnight) {
  TimeTag now;
  TimeTag today;
  now.SetNow();
  // The day is read between two readings of the clock: midnight may pass.
  const auto before = static_cast<uint32_t>(DateTime::Today().DayNumber());
  today.SetToday();
  const auto after = static_cast<uint32_t>(DateTime::Today().DayNumber());
  EXPECT_TRUE(now.IsSet());
  EXPECT_EQ(today.Raw() & 0xFFF, 0u);
  EXPECT_TRUE(today.Raw() >> 12 == before || today.Raw() >> 12 == after) << today.Raw();
}

TEST(TimeTag, IsAFourByteStoredWord) {
  const TimeTag tag = TimeTag::FromRaw(0x0B12C313u);
  unsigned char bytes[4];
  std::memcpy(bytes, &tag, sizeof tag);
  EXPECT_EQ(bytes[0], 0x13);
  EXPECT_EQ(bytes[3], 0x0B);
  TimeTag copy;
  copy.SetRaw(0x0B12C313u);
  EXPECT_EQ(copy, tag);
}

TEST(TimeTag, FormatTextsAreTheSharedOnes) {
  const auto& formats = InitTimeTagFormats();
  EXPECT_EQ(formats.date, "yyyy-mm-dd");
  EXPECT_EQ(formats.time, "hh:nn");
  EXPECT_EQ(formats.dateTime, "yyyy-mm-dd, hh:nn");
}

}  // namespace
}  // namespace qv
