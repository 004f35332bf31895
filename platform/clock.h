// Clock: where the code reads the time and waits. The system clock is the
// real one; tests hand in a manual clock (tests/support/manual_clock.h) that
// moves only when told, so nothing waits through a real pause.
//
// Now() is the local wall time as a DateTime (what records and texts show);
// Steady() is monotonic and serves intervals and bounds; SleepFor waits (a
// manual clock moves forward by the duration instead and returns at once).
// Implementations are safe to use from several threads.
#pragma once

#include <chrono>

#include "platform/date_time.h"

namespace qv {

class Clock {
 public:
  using Duration = std::chrono::steady_clock::duration;
  using TimePoint = std::chrono::steady_clock::time_point;

  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
  virtual TimePoint Steady() const = 0;
  virtual void SleepFor(Duration duration) = 0;
};

// The real clock of the process: DateTime::Now, std::chrono::steady_clock and
// std::this_thread::sleep_for. One shared instance that lives as long as the
// process.
Clock& SystemClock();

}  // namespace qv
