#include "platform/clock.h"

#include <thread>

namespace qv {
namespace {

class RealClock final : public Clock {
 public:
  DateTime Now() const override { return DateTime::Now(); }
  TimePoint Steady() const override { return std::chrono::steady_clock::now(); }
  void SleepFor(Duration duration) override {
    if (duration > Duration::zero()) std::this_thread::sleep_for(duration);
  }
};

}  // namespace

Clock& SystemClock() {
  static RealClock* const clock = new RealClock();  // never destroyed: threads may use it at exit
  return *clock;
}

}  // namespace qv
