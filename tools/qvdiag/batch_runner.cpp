#include "tools/qvdiag/batch_runner.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <thread>

#include "common/base/fixed_text.h"
#include "common/connectors/batch_control.h"
#include "common/connectors/batch_status_model.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace qvdiag {

namespace {

// The headless engine's timer: the loop ticks while it is on.
struct LoopTimer : qv::BatchTimer {
  bool on = false;
  void Start() override { on = true; }
  void Stop() override { on = false; }
};

// A headless status window that copies what its model shows at each
// refresh (the engine destroys its windows with itself).
class KeptStatusWindow : public qv::BatchStatusWindow {
 public:
  KeptStatusWindow(int32_t jobNumber, qv::BatchQuery* job, StatusShown& shown)
      : BatchStatusWindow(jobNumber, job), shown_(shown) {
    Refreshed();
  }

 protected:
  void Refreshed() override {
    shown_.opened = true;
    shown_.caption = Model().Caption();
    shown_.panels[0] = Model().Panel(0);
    shown_.panels[1] = Model().Panel(1);
    shown_.rows = Model().Rows();
  }

 private:
  StatusShown& shown_;
};

struct KeptStatusWindows : qv::BatchStatusWindowFactory {
  explicit KeptStatusWindows(StatusShown& shown) : shown(shown) {}
  std::unique_ptr<qv::BatchStatusWindow> Create(int32_t jobNumber, qv::BatchQuery* job) override {
    return std::make_unique<KeptStatusWindow>(jobNumber, job, shown);
  }
  StatusShown& shown;
};

}  // namespace

void RunBatchJob(int32_t kind, qv::BatchQuery& job, qv::EngineData* model, const std::function<void()>& onTick,
                 StatusShown* status) {
  LoopTimer timer;
  StatusShown unused;
  KeptStatusWindows windows(status != nullptr ? *status : unused);
  qv::BatchControl::Seams seams;
  seams.timer = &timer;
  seams.model = model;
  seams.statusWindows = &windows;
  qv::BatchControl engine(seams);
  engine.HandleOrder({qv::BatchControl::kGroup, kind, 0, reinterpret_cast<std::intptr_t>(&job)});
  if (status != nullptr) engine.HandleOrder({qv::BatchControl::kGroup, qv::BatchControl::kStatusWindowOrder, job.JobNumber, 0});
  while (timer.on) {
    std::this_thread::sleep_for(std::chrono::milliseconds(qv::BatchControl::kTickMs));
    engine.Tick();
    if (onTick) onTick();
  }
}

void PrintStatus(const StatusShown& status) {
  if (!status.opened) {
    FieldLine().Add("status-window", "none").Print();
    return;
  }
  FieldLine().Add("status-caption", status.caption).Add("status-panels", status.panels[0] + "|" + status.panels[1]).Print();
  for (const auto& [target, text] : status.rows) FieldLine().Add("status-row", target + "|" + text).Print();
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
