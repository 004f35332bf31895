// The headless batch engine of qvdiag: posts one job and ticks every 50 ms
// until the engine has nothing left; the job is then finished (or
// rejected). `onTick`, when given, runs after every tick (a window's poll).
#pragma once

#include <cstdint>
#include <functional>

namespace qv {
class BatchQuery;
class EngineData;
}  // namespace qv

namespace qvdiag {

void RunBatchJob(int32_t kind, qv::BatchQuery& job, qv::EngineData* model = nullptr,
                 const std::function<void()>& onTick = {});

}  // namespace qvdiag
