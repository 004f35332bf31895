// The engine's event step (ProcessEvents) on 5,000 and 20,000 events of a
// cycle with as many events of the previous cycle (half of them repeated)
// and 200 responses, against a freshly created database; the larger run
// should take at most 5 times the smaller (the step is linear in the
// events). Event logging is off: each event line is a synced append of its
// own (engine_log.h), whose cost is the disk's, not the step's.
//
// Run: build/bench/event_processing_bench [rounds] (default 3). Everything
// lives in a scratch folder removed at the end. Each figure is the best of
// the rounds (the machine is shared).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/bench_engine.h"
#include "bench/bench_files.h"
#include "common/model/engine_data.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/database_sections.h"
#include "engine/events/event_processing.h"
#include "platform/registry.h"

namespace {

constexpr int kDevices = 1000;
constexpr int kMonitors = 10;
constexpr int kResponses = 200;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::filesystem::path& Folder() { return qv::bench::BenchFolder("event_processing_bench"); }

std::unique_ptr<qv::EventObject> Event(int i, uint32_t tag) {
  auto event = std::make_unique<qv::EventObject>(static_cast<uint32_t>(1 + i % kMonitors),
                                                 static_cast<uint32_t>(100 + (i / kMonitors) % kDevices), false,
                                                 qv::kMonitorKindPort);
  event->SetData({i});
  event->SetTime(qv::TimeTag::FromRaw(tag));
  return event;
}

// One run of the step on `events` new and as many earlier events; seconds.
double Run(int events) {
  std::filesystem::remove(Folder() / "net.ydb");
  std::filesystem::remove(Folder() / "net.log");
  std::filesystem::remove(Folder() / "net_events.csv");
  qv::ScanningEngineSetup setup = qv::bench::BenchEngineSetup();
  qv::ScanningEngine engine(std::move(setup));
  std::string log;
  qv::LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, (Folder() / "net.ydb").string());
  qv::EngineData& model = engine.Model();
  model.store.engineOptions &= ~(qv::kEngineOptionEventFile | qv::kEngineOptionServiceLog);
  model.store.informationLogTargets = 0xFFFF;
  const uint32_t tag = qv::TimeTag::Pack(qv::DateTime::Now());
  model.cycleTimeTag = tag;
  for (int m = kMonitors; m >= 1; --m) {
    auto monitor = std::make_unique<qv::MonitorObject>();
    monitor->Image().id = static_cast<int16_t>(m);
    monitor->Image().kind = qv::kMonitorKindPort;
    monitor->Image().severity = 50;
    monitor->SetName("monitor " + std::to_string(m));
    model.InsertMonitorAtHead(std::move(monitor));
  }
  for (int r = kResponses; r >= 1; --r) {
    auto response = std::make_unique<qv::ResponseObject>();
    response->Image().id = static_cast<int16_t>(r);
    response->Image().kind = qv::kResponseKindShutdown;  // a line and nothing more
    response->Image().severity = static_cast<uint16_t>(1 + r % 99);
    response->Image().options = qv::kResponseTriggerSeverity;
    response->SetName("response " + std::to_string(r));
    model.InsertResponseAtHead(std::move(response));
  }
  for (int d = 0; d < kDevices; ++d) {
    auto node = std::make_unique<qv::DynamicData>(static_cast<uint8_t>(1));
    node->recordId = node->basic.recordId = static_cast<uint32_t>(100 + d);
    node->basic.domainId = 0xFFFF;
    node->SetName("pc" + std::to_string(d));
    for (int m = 0; m < kMonitors; ++m) node->monitorIds[m] = static_cast<int16_t>(m + 1);
    for (int r = 0; r < 4; ++r) node->responseIds[r] = static_cast<int16_t>(1 + (d * 4 + r) % kResponses);
    model.AppendDevice(std::move(node));
  }
  for (int i = 0; i < events; ++i) model.Events().push_back(Event(i, tag));
  for (int i = 0; i < events; ++i) engine.LastScanEvents().push_back(Event(i % 2 == 0 ? i : events + i, tag - 5));

  const auto start = Clock::now();
  qv::ProcessEvents(engine);
  const double seconds = Seconds(start);
  engine.Database().Close(false);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!qv::bench::UseBenchDatabase(Folder())) return 1;
  double small = 1e9, large = 1e9;
  for (int round = 0; round < rounds; ++round) {
    small = std::min(small, Run(5000));
    large = std::min(large, Run(20000));
  }
  std::printf("process_events_5000_s=%.3f\n", small);
  std::printf("process_events_20000_s=%.3f\n", large);
  std::printf("ratio_20000_to_5000=%.2f (goal: at most 5)\n", large / small);
  return 0;
}
