// A clock for tests that moves only when told: Advance moves both the wall
// time and the steady time; SleepFor moves them by the duration and returns
// at once, counting the sleeps, so code that waits between retries runs
// without real pauses. Safe to use from several threads.
#pragma once

#include <mutex>
#include <vector>

#include "platform/clock.h"

namespace qv::test {

class ManualClock final : public Clock {
 public:
  // Starts at `now` (wall) and at an arbitrary steady point.
  explicit ManualClock(DateTime now = DateTime(46000.5));

  DateTime Now() const override;
  TimePoint Steady() const override;
  void SleepFor(Duration duration) override;

  void Advance(Duration duration);
  void SetNow(DateTime now);
  // Every duration passed to SleepFor, in order.
  std::vector<Duration> Sleeps() const;
  Duration TotalSlept() const;

 private:
  void AdvanceLocked(Duration duration);

  mutable std::mutex lock_;
  DateTime now_;
  TimePoint steady_;
  std::vector<Duration> sleeps_;
};

}  // namespace qv::test
