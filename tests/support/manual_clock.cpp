#include "tests/support/manual_clock.h"

namespace qv::test {

namespace {
constexpr double kSecondsPerDay = 86400.0;
}

ManualClock::ManualClock(DateTime now) : now_(now), steady_(TimePoint(std::chrono::hours(1000))) {}

DateTime ManualClock::Now() const {
  std::lock_guard lock(lock_);
  return now_;
}

Clock::TimePoint ManualClock::Steady() const {
  std::lock_guard lock(lock_);
  return steady_;
}

void ManualClock::SleepFor(Duration duration) {
  std::lock_guard lock(lock_);
  sleeps_.push_back(duration);
  if (duration > Duration::zero()) AdvanceLocked(duration);
}

void ManualClock::Advance(Duration duration) {
  std::lock_guard lock(lock_);
  AdvanceLocked(duration);
}

void ManualClock::AdvanceLocked(Duration duration) {
  steady_ += duration;
  now_ = DateTime(now_.Value() + std::chrono::duration<double>(duration).count() / kSecondsPerDay);
}

void ManualClock::SetNow(DateTime now) {
  std::lock_guard lock(lock_);
  now_ = now;
}

std::vector<Clock::Duration> ManualClock::Sleeps() const {
  std::lock_guard lock(lock_);
  return sleeps_;
}

Clock::Duration ManualClock::TotalSlept() const {
  std::lock_guard lock(lock_);
  Duration total{};
  for (const Duration d : sleeps_) total += d;
  return total;
}

}  // namespace qv::test
