#include "tools/qvdiag/batch_runner.h"

#include <chrono>
#include <thread>

#include "common/connectors/batch_control.h"

namespace qvdiag {

namespace {

// The headless engine's timer: the loop ticks while it is on.
struct LoopTimer : qv::BatchTimer {
  bool on = false;
  void Start() override { on = true; }
  void Stop() override { on = false; }
};

}  // namespace

void RunBatchJob(int32_t kind, qv::BatchQuery& job, qv::EngineData* model, const std::function<void()>& onTick) {
  LoopTimer timer;
  qv::BatchControl::Seams seams;
  seams.timer = &timer;
  seams.model = model;
  qv::BatchControl engine(seams);
  engine.HandleOrder({qv::BatchControl::kGroup, kind, 0, reinterpret_cast<std::intptr_t>(&job)});
  while (timer.on) {
    std::this_thread::sleep_for(std::chrono::milliseconds(qv::BatchControl::kTickMs));
    engine.Tick();
    if (onTick) onTick();
  }
}

}  // namespace qvdiag
