#include "console/framework/date_picker_setup.h"

#include <gtest/gtest.h>

#include <optional>

namespace qv {
namespace {

// Records what the set-up does to a control.
class FakePicker : public DatePickerControl {
 public:
  void SetWeekNumbers(bool show) override { weekNumbers = show, ++calls; }
  void SetMinDate(DateTime limit) override { minDate = limit, ++calls; }
  void SetMaxDate(DateTime limit) override { maxDate = limit, ++calls; }
  DateTime MinDate() const override { return minDate; }
  DateTime MaxDate() const override { return maxDate; }
  void SetDate(DateTime d) override { date = d, ++calls; }
  void SetDropDownDate(DateTime d) override { dropDown = d, ++calls; }
  void SetShowToday(bool show) override { showToday = show, ++calls; }
  void SetShowTodayCircle(bool show) override { showTodayCircle = show, ++calls; }
  void SetHint(const std::string& text) override { hint = text, ++calls; }

  std::optional<bool> weekNumbers;
  DateTime minDate{123.0};
  DateTime maxDate{456.0};
  std::optional<DateTime> date;
  std::optional<DateTime> dropDown;
  std::optional<bool> showToday;
  std::optional<bool> showTodayCircle;
  std::string hint;
  int calls = 0;
};

DateTime Day(int y, int m, int d, int h = 0) { return DateTime::FromCivil({y, m, d, h, 0, 0, 0}).value(); }

TEST(DatePickerSetup, ClampsTheDateAndSetsLimitsOneDayOutside) {
  FakePicker picker;
  const DateTime now = Day(2024, 6, 1, 12);
  SetupDatePicker(picker, true, Day(2020, 1, 10, 15), Day(2030, 1, 1), Day(2024, 3, 5, 9), now);
  EXPECT_EQ(picker.weekNumbers, true);
  EXPECT_EQ(picker.date->Value(), Day(2024, 3, 5).Value());
  EXPECT_EQ(picker.dropDown->Value(), Day(2024, 3, 5).Value());
  EXPECT_EQ(picker.minDate.Value(), Day(2020, 1, 9).Value());
  EXPECT_EQ(picker.maxDate.Value(), Day(2024, 3, 6).Value());
  EXPECT_EQ(picker.hint, "Acceptable range: 2020-01-09 -> 2024-03-06");
  // The range ends before now: no today marker.
  EXPECT_EQ(picker.showToday, false);
  EXPECT_EQ(picker.showTodayCircle, false);
}

TEST(DatePickerSetup, DateBeforeTheMinimumBecomesTheMinimum) {
  FakePicker picker;
  SetupDatePicker(picker, false, Day(2020, 1, 10), Day(2019, 1, 1), Day(2020, 2, 1), Day(2020, 1, 20));
  EXPECT_EQ(picker.date->Value(), Day(2020, 1, 10).Value());
  EXPECT_EQ(picker.weekNumbers, false);
  // The range reaches past now: the today marker is left alone.
  EXPECT_FALSE(picker.showToday.has_value());
  EXPECT_FALSE(picker.showTodayCircle.has_value());
}

TEST(DatePickerSetup, MaximumZeroStandsForNow) {
  FakePicker picker;
  const DateTime now = Day(2024, 6, 1, 12);
  SetupDatePicker(picker, false, Day(2020, 5, 5), Day(2030, 1, 1), DateTime(0), now);
  EXPECT_EQ(picker.maxDate.Value(), now.Value() + 1);
  EXPECT_EQ(picker.date->Value(), now.Value());  // clamped to now itself, not cut
  EXPECT_EQ(picker.hint, "Acceptable range: 2020-05-04 -> 2024-06-02");
  EXPECT_FALSE(picker.showToday.has_value());
}

TEST(DatePickerSetup, MaximumZeroUsesTheClock) {
  FakePicker picker;
  const DateTime before = DateTime::Now();
  SetupDatePicker(picker, false, Day(2020, 5, 5), Day(2021, 1, 1), DateTime(0));
  const DateTime after = DateTime::Now();
  EXPECT_GE(picker.maxDate.Value(), before.Value() + 1);
  EXPECT_LE(picker.maxDate.Value(), after.Value() + 1);
  EXPECT_EQ(picker.date->Value(), Day(2021, 1, 1).Value());
}

TEST(DatePickerSetup, MinimumAfterMaximumLeavesThePickerUntouched) {
  FakePicker picker;
  SetupDatePicker(picker, true, Day(2024, 3, 6), Day(2024, 3, 5), Day(2024, 3, 5), Day(2024, 6, 1));
  EXPECT_EQ(picker.calls, 0);
  EXPECT_EQ(picker.minDate.Value(), 123.0);
  EXPECT_EQ(picker.hint, "");
}

TEST(DatePickerSetup, LimitsWithoutADateGiveEmptyHintParts) {
  FakePicker picker;
  // Minimum 1899-12-31 (day 1): its limit is day 0, which has no date text.
  SetupDatePicker(picker, false, DateTime(1.0), DateTime(1.0), DateTime(10.0), DateTime(20.0));
  EXPECT_EQ(picker.hint, "Acceptable range:  -> 1900-01-10");
}

}  // namespace
}  // namespace qv
