// A date control for a date that may be unset (the purchase date and the
// SLA end of the device window's _Management page): a QDateEdit that is
// empty while the date is none and holds a date once the user picks one.
//
// The day before the first day a stored date can hold stands in for none:
// the control shows it as an empty text, its calendar opens on today's
// month, and a step from it (an arrow key, Page Up or Down, the wheel) or
// a typed digit starts at today. Nothing sets a date on the user's behalf:
// showing, opening the calendar and closing it again leave the date none.
//
// User-interface thread only; the control owns the event filter that
// MakeOptionalDate installs.
#pragma once

#include <QDate>
#include <QDateEdit>
#include <optional>

#include "platform/date_time.h"

namespace qv {

// The range of stored dates, the empty text and the filter for the steps.
// Call it once on a control with its calendar pop-up and display format set.
void MakeOptionalDate(QDateEdit& edit);
// Shows a date, or the empty control for none.
void ShowOptionalDate(QDateEdit& edit, const std::optional<DateTime>& date);
// The date a control's date stands for: none for the stand-in day.
std::optional<DateTime> OptionalDateOf(const QDateEdit& edit, const QDate& date);

}  // namespace qv
