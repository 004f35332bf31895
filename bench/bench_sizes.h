// What the model benchmarks share: elapsed milliseconds on the steady clock,
// and a size from the command line or the environment.
#pragma once

#include <chrono>
#include <cstdlib>

namespace qv::bench {

using SteadyClock = std::chrono::steady_clock;

inline double MillisecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
}

// argv[index] when given, else the variable; `fallback` when neither is a
// positive number.
inline int SizeFrom(int argc, char** argv, int index, const char* variable, int fallback) {
  const char* text = argc > index ? argv[index] : std::getenv(variable);
  const int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

// The fastest of `rounds` runs of `pass`, in milliseconds.
template <typename Pass>
double BestOf(int rounds, const Pass& pass) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const SteadyClock::time_point start = SteadyClock::now();
    pass();
    const double elapsed = MillisecondsSince(start);
    if (elapsed < best) best = elapsed;
  }
  return best;
}

}  // namespace qv::bench
