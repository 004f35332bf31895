#include "tools/qvdiag/batch_runner.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "common/base/fixed_text.h"
#include "common/connectors/batch_control.h"
#include "tools/qvdiag/command_registry.h"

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

bool TakeCredentials(const std::string& command, ArgReader& reader, std::u16string& user, std::u16string& password) {
  std::string name;
  std::string file;
  const bool hasUser = reader.TakeOption("--user", name);
  const bool hasFile = reader.TakeOption("--password-file", file);
  if (hasUser != hasFile) throw UsageError{"--user and --password-file go together"};
  if (!hasUser) return true;
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) {
    std::cerr << "qvdiag " << command << ": cannot read " << file << "\n";
    return false;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.empty()) {
    std::cerr << "qvdiag " << command << ": " << file << " holds no password\n";
    return false;
  }
  user = qv::Utf8ToUtf16(name);
  password = qv::Utf8ToUtf16(line);
  return true;
}

void TakeRecorded(ArgReader& reader) {
  std::string recorded;
  if (reader.TakeOption("--recorded", recorded)) ::setenv("QUORVANTIS_WMI_RECORDED", recorded.c_str(), 1);
}

}  // namespace qvdiag
