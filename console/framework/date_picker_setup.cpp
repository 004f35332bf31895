#include "console/framework/date_picker_setup.h"

#include <cmath>

#include "common/base/format_tools.h"
#include "common/base/time_tag.h"

namespace qv {
namespace {

std::string LimitText(DateTime limit) {
  return TimeTag::FromRaw(FormatTools::ToTimeTag(limit)).DateText("");
}

}  // namespace

void SetupDatePicker(DatePickerControl& picker, bool weekNumbers, DateTime minimum, DateTime date,
                     DateTime maximum) {
  SetupDatePicker(picker, weekNumbers, minimum, date, maximum, DateTime::Now());
}

void SetupDatePicker(DatePickerControl& picker, bool weekNumbers, DateTime minimum, DateTime date,
                     DateTime maximum, DateTime now) {
  const double low = std::floor(minimum.Value());
  double day = std::floor(date.Value());
  double high = std::floor(maximum.Value());
  if (high == 0) high = now.Value();
  if (!(low <= high)) return;  // also refuses a range with a NaN end
  if (day > high) day = high;
  if (day < low) day = low;
  if (high < now.Value()) {
    picker.SetShowToday(false);
    picker.SetShowTodayCircle(false);
  }
  picker.SetWeekNumbers(weekNumbers);
  picker.SetMinDate(DateTime(0));
  picker.SetMaxDate(DateTime(0));
  picker.SetDate(DateTime(day));
  picker.SetMaxDate(DateTime(high + 1));
  picker.SetMinDate(DateTime(low - 1));
  picker.SetDropDownDate(DateTime(day));
  picker.SetHint("Acceptable range: " + LimitText(picker.MinDate()) + " -> " + LimitText(picker.MaxDate()));
}

}  // namespace qv
