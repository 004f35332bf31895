// Applying 100,000 mixed commit records to a model of 50,000 devices and
// users: node lists, node values and SLA data, monitor and response saves,
// port names, event states and pairing blocks, in the proportions a busy
// console produces them. Measured from a file image in memory (ApplyImage)
// and through a real commit file (ApplyCommitFile, page cache warm).
//
// The file benchmark's counters: seconds (one application of the 100,000
// records through the file), ratio_to_goal (seconds / 0.3 s: at most 1 meets
// the goal) and ratio_to_memory (seconds / the same records applied from an
// image in memory, best of three).
//
// Run: build/bench/commit_apply_bench [--benchmark_filter=...].
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"

namespace {

constexpr std::uint32_t kNodes = 50000;
constexpr int kRecords = 100000;
constexpr std::int16_t kMonitors = 200;
constexpr double kGoalSeconds = 0.3;

std::unique_ptr<qv::EngineData> BuildModel() {
  auto model = std::make_unique<qv::EngineData>();
  model->store.engineOptions &= ~qv::kEngineOptionWriteAccessDeny;
  for (std::uint32_t id = 1; id <= kNodes; ++id) {
    auto node = std::make_unique<qv::DynamicData>(id % 5 == 0 ? 0 : 1);
    node->recordId = id;
    node->basic.recordId = id;
    node->basic.domainId = static_cast<std::uint16_t>(node->IsUser() ? qv::kDefaultUserDomainId
                                                                      : qv::kDefaultDeviceDomainId);
    node->SetName("node" + std::to_string(id));
    model->AppendNode(std::move(node));
  }
  for (std::int16_t id = 1; id <= kMonitors; ++id) {
    auto monitor = std::make_unique<qv::MonitorObject>();
    monitor->Image().id = id;
    monitor->Image().kind = qv::kMonitorKindPort;
    model->InsertMonitorAtHead(std::move(monitor));
    auto response = std::make_unique<qv::ResponseObject>();
    response->Image().id = id;
    response->Image().kind = qv::kResponseKindMail;
    model->InsertResponseAtHead(std::move(response));
  }
  return model;
}

std::vector<std::uint8_t> BuildImage() {
  std::vector<std::uint8_t> image;
  const auto add = [&](std::string_view kind, std::span<const std::uint8_t> payload) {
    const auto record = qv::BuildCommitRecord(kind, "console1", payload);
    image.insert(image.end(), record.begin(), record.end());
  };
  qv::DynamicData node(1);
  qv::MonitorObject monitor;
  monitor.Image().kind = qv::kMonitorKindWmi;
  qv::ResponseObject response;
  response.Image().kind = qv::kResponseKindLog;
  qv::Pairings pairings(qv::kPairingsKindPairs);
  for (int i = 0; i < kRecords; ++i) {
    const std::uint32_t id = 1 + static_cast<std::uint32_t>(i * 7919) % kNodes;
    node.recordId = id;
    node.monitorIds[0] = static_cast<std::int16_t>(1 + i % kMonitors);
    switch (i % 20) {
      case 0:
      case 1:
      case 2:
      case 3:
      case 4:
      case 5: add(qv::kCommitNodeMonitors, qv::NodeMonitorsPayload(node)); break;
      case 6:
      case 7:
      case 8:
      case 9: add(qv::kCommitNodeValues, qv::NodeValuesPayload(node)); break;
      case 10:
      case 11: add(qv::kCommitNodeSla, qv::NodeSlaPayload(node)); break;
      case 12: add(qv::kCommitNodeValues2, qv::NodeValues2Payload(node)); break;
      case 13:
        monitor.Image().id = static_cast<std::int16_t>(1 + i % kMonitors);
        add(qv::kCommitMonitor, monitor.ToBytes());
        break;
      case 14:
        response.Image().id = static_cast<std::int16_t>(1 + i % kMonitors);
        add(qv::kCommitResponse, response.ToBytes());
        break;
      case 15:
      case 16: add(qv::kCommitPortMap0, qv::PortMappingPayload({static_cast<std::uint32_t>(1 + i % 4000), "svc"})); break;
      case 17:
      case 18: {
        qv::EventObject event(1, id, false, qv::kMonitorKindPort);
        add(qv::kCommitEventState, qv::EventStatePayload(event.Key(), true));
        break;
      }
      default:
        if (i % 200 == 19) {
          add(qv::kCommitPairings, pairings.ToBytes());
        } else {
          add(qv::kCommitEngineB, std::vector<std::uint8_t>{1, 2});
        }
        break;
    }
  }
  return image;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The records applied to `model` from memory, best of three: the floor a
// file application is held to.
double MemorySeconds(qv::EngineData& model, const std::vector<std::uint8_t>& image) {
  double best = 1e9;
  for (int run = 0; run < 3; ++run) {
    qv::CommitApplier applier(model);
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(applier.ApplyImage(image));
    best = std::min(best, Seconds(start));
    model.EventStateQueue().clear();
  }
  return best;
}

void BM_ApplyImage(benchmark::State& state) {
  const auto model = BuildModel();
  const auto image = BuildImage();
  for (auto _ : state) {
    qv::CommitApplier applier(*model);
    benchmark::DoNotOptimize(applier.ApplyImage(image));
    state.PauseTiming();
    model->EventStateQueue().clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(image.size()));
}
BENCHMARK(BM_ApplyImage)->Unit(benchmark::kMillisecond);

void BM_ApplyCommitFile(benchmark::State& state) {
  const auto model = BuildModel();
  const auto folder = std::filesystem::temp_directory_path() / ("commit_apply_bench_" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  model->location.commitFile = (folder / "db_commit.bdat").string();
  model->location.secondCommitFile = (folder / "db_2commit.bdat").string();
  double memory = 0;
  {
    const auto image = BuildImage();
    std::ofstream out(model->location.commitFile, std::ios::binary);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    memory = MemorySeconds(*model, image);
  }
  double total = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(qv::ApplyCommitFile(*model, true, nullptr));
    total += Seconds(start);
    state.PauseTiming();
    model->EventStateQueue().clear();
    state.ResumeTiming();
  }
  const double seconds = total / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kRecords);
  state.counters["seconds"] = seconds;
  state.counters["ratio_to_goal"] = seconds / kGoalSeconds;
  state.counters["ratio_to_memory"] = seconds / memory;
  std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ApplyCommitFile)->Unit(benchmark::kMillisecond);

}  // namespace
