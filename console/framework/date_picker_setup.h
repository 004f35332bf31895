// Prepares a date-picker control for a range of acceptable dates: clamps the
// date into the range, sets the control's limits one day outside the range on
// each side, switches the today marker off for a range that ends in the past
// and writes the range into the control's hint.
//
// DatePickerControl is the seam to the widget: the console adapts its Qt date
// edit to it, tests use a fake. SetupDatePicker runs on the thread that owns
// the control.
#pragma once

#include <string>

#include "platform/date_time.h"

namespace qv {

class DatePickerControl {
 public:
  virtual ~DatePickerControl() = default;

  virtual void SetWeekNumbers(bool show) = 0;
  // A limit of DateTime(0) means "no limit".
  virtual void SetMinDate(DateTime limit) = 0;
  virtual void SetMaxDate(DateTime limit) = 0;
  virtual DateTime MinDate() const = 0;
  virtual DateTime MaxDate() const = 0;
  virtual void SetDate(DateTime date) = 0;
  // The date the calendar shows when it drops down.
  virtual void SetDropDownDate(DateTime date) = 0;
  virtual void SetShowToday(bool show) = 0;
  virtual void SetShowTodayCircle(bool show) = 0;
  virtual void SetHint(const std::string& hint) = 0;
};

// minimum, date and maximum are cut to whole days; a maximum of 0 stands for
// now. A minimum after the maximum leaves the control untouched.
void SetupDatePicker(DatePickerControl& picker, bool weekNumbers, DateTime minimum, DateTime date,
                     DateTime maximum);
// The same with the current date-time given by the caller.
void SetupDatePicker(DatePickerControl& picker, bool weekNumbers, DateTime minimum, DateTime date,
                     DateTime maximum, DateTime now);

}  // namespace qv
