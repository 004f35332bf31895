#include "platform/clock.h"

#include <new>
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
  // Never destroyed, since threads may use it at exit; built in static storage
  // rather than on the heap, so a library that holds it and is unloaded
  // leaves nothing behind.
  alignas(RealClock) static unsigned char storage[sizeof(RealClock)];
  static RealClock* const clock = ::new (storage) RealClock();
  return *clock;
}

}  // namespace qv
