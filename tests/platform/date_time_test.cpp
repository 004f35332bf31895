#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DateTime, EpochAndKnownDays) {
  EXPECT_DOUBLE_EQ(DateTime::FromDate(1899, 12, 30)->Value(), 0.0);
  EXPECT_DOUBLE_EQ(DateTime::FromDate(1900, 1, 1)->Value(), 2.0);
  EXPECT_DOUBLE_EQ(DateTime::FromDate(2000, 1, 1)->Value(), 36526.0);
  EXPECT_DOUBLE_EQ(DateTime::FromDate(2024, 3, 5)->Value(), 45356.0);
}

TEST(DateTime, BeforeTheEpochTheFractionIsATimeOfDay) {
  // 1899-12-29 06:00 is -1.25: day -1, a quarter of a day.
  const auto t = DateTime::FromCivil({1899, 12, 29, 6, 0, 0, 0});
  ASSERT_TRUE(t);
  EXPECT_DOUBLE_EQ(t->Value(), -1.25);
  EXPECT_EQ(t->DayNumber(), -1);
  EXPECT_DOUBLE_EQ(t->TimeFraction(), 0.25);
  EXPECT_EQ(*DateTime(-1.25).DateTimeText(), "1899-12-29, 06:00");
  EXPECT_EQ(*DateTime(-1.0).DateTimeText(), "1899-12-29, 00:00");
}

TEST(DateTime, AlmostMidnightRoundsToTheNextCalendarDayOnBothSidesOfTheEpoch) {
  EXPECT_EQ(*DateTime(45355.9999999999).DateTimeText(), "2024-03-05, 00:00");
  // Day -2 is 1899-12-28; its last instant rounds to 1899-12-29, day -1.
  EXPECT_EQ(*DateTime(-2.9999999999).DateTimeText(), "1899-12-29, 00:00");
  EXPECT_EQ(*DateTime(-0.9999999999).DateTimeText(), "1899-12-31, 00:00");
}

TEST(DateTime, TextsAndRoundTrip) {
  const auto t = DateTime::FromCivil({2024, 3, 5, 13, 7, 59, 0});
  ASSERT_TRUE(t);
  EXPECT_EQ(*t->DateText(), "2024-03-05");
  EXPECT_EQ(*t->TimeText(), "13:07");
  EXPECT_EQ(*t->DateTimeText(), "2024-03-05, 13:07");
  EXPECT_EQ(*t->SecondsText(), "2024-03-05 13:07:59");
  EXPECT_FALSE(DateTime(1e12).SecondsText()) << "no calendar form";
  const auto c = t->ToCivil();
  EXPECT_EQ(c->second, 59);
}

TEST(DateTime, RejectsInvalidFieldsAndText) {
  EXPECT_FALSE(DateTime::FromDate(2023, 2, 29));
  EXPECT_TRUE(DateTime::FromDate(2024, 2, 29));
  EXPECT_FALSE(DateTime::FromDate(2024, 13, 1));
  EXPECT_FALSE(DateTime::FromCivil({2024, 1, 1, 24, 0, 0, 0}));
  EXPECT_FALSE(DateTime::Parse("yesterday"));
  EXPECT_FALSE(DateTime::Parse("2024-03-05 25:00"));
  EXPECT_FALSE(DateTime::Parse("2024-03-05 12:00junk"));
  EXPECT_EQ(DateTime::Parse("2024-03-05 13:07:59")->Value(), DateTime::FromCivil({2024, 3, 5, 13, 7, 59, 0})->Value());
  EXPECT_EQ(DateTime::Parse("2024-03-05")->Value(), 45356.0);
}

TEST(DateTime, NoCalendarFormOutsideTheYears) {
  EXPECT_FALSE(DateTime(1e300).DateText());
  EXPECT_FALSE(DateTime(-800000.0).DateText());
}

}  // namespace
}  // namespace qv
