// mosswick with a scan phase that takes a while: it writes "scanning" into
// the data folder when the phase begins and then waits QV_SLOW_SCAN_MS
// milliseconds (default 1500), so that a test can signal a running cycle.
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "engine/cycle/default_cycle_stages.h"
#include "engine/cycle/engine_host.h"
#include "platform/data_folder.h"

int main() {
  qv::ScanningEngineSetup setup;
  setup.stages = qv::DefaultCycleStages();
  setup.stages.scanDevices = [](qv::ScanningEngine&, int64_t) {
    std::ofstream(qv::DataFolder() / "scanning") << "1";
    const char* ms = std::getenv("QV_SLOW_SCAN_MS");
    std::this_thread::sleep_for(std::chrono::milliseconds(ms != nullptr ? std::atoi(ms) : 1500));
  };
  _exit(qv::RunEngineHost(std::move(setup)));
}
