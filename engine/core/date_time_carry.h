// BuildDateTimeWithCarry: a date-time from calendar parts any of which may
// lie outside its range (minute 75, day 0, hour -3), carried into the next
// larger unit the way a clock would: day 0 of a month is the last day of the
// month before, 31 January plus one day is 1 February, hour 24 on 31
// December is 0:00 on 1 January of the next year. The engine's due tests
// build "last time + interval +- spread" with it.
//
// Pure; safe from any thread.
#pragma once

#include <cstdint>

#include "platform/date_time.h"

namespace qv {

// The date-time (days since 1899-12-30); 0 when the year falls below 1,
// -1 when it passes 9999.
double BuildDateTimeWithCarry(int16_t year, int16_t month, int16_t day, int16_t hour, int16_t minute,
                              int16_t second);

}  // namespace qv
