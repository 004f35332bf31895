// The main window's order-timer ticks, as the mount tests drive them: Poll
// with the console's model until a condition holds (20 s at the most, a tick
// every 2 ms).
#pragma once

#include <chrono>
#include <functional>
#include <thread>

#include "common/model/engine_data.h"
#include "common/mount/ydb_sync.h"

namespace qv::test {

inline bool PollUntil(YDB_Sync& sync, EngineData& model, const std::function<bool()>& done) {
  using namespace std::chrono_literals;
  const auto end = std::chrono::steady_clock::now() + 20s;
  while (std::chrono::steady_clock::now() < end) {
    sync.Poll(&model, false);
    if (done()) return true;
    std::this_thread::sleep_for(2ms);
  }
  return false;
}

}  // namespace qv::test
