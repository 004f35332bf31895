// The main window's order-timer ticks, as a console test drives them while
// it waits for the mount thread: Poll the settings object until a condition
// holds, and between two polls wait for the thread's next pass (its pass
// hook) instead of a fixed time, so a busy machine only makes it slower.
// The bound (20 s) only ends a wait whose condition never comes.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "console/framework/client_setup_data.h"

namespace qv::test {

inline bool PollUntilPassed(ClientSetupData& settings, const std::function<bool()>& done) {
  struct Passes {
    std::mutex lock;
    std::condition_variable passed;
    std::uint64_t count = 0;
  };
  auto passes = std::make_shared<Passes>();
  YDB_ASync& thread = settings.Mount().Thread();
  thread.SetPassHookForTesting([passes] {
    std::lock_guard hold(passes->lock);
    ++passes->count;
    passes->passed.notify_all();
  });
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool held = false;
  while (true) {
    std::uint64_t seen;
    {
      std::lock_guard hold(passes->lock);
      seen = passes->count;
    }
    settings.Poll(false);
    if (done()) {
      held = true;
      break;
    }
    std::unique_lock hold(passes->lock);
    if (!passes->passed.wait_until(hold, end, [&] { return passes->count > seen; })) break;
  }
  thread.SetPassHookForTesting({});
  return held;
}

}  // namespace qv::test
