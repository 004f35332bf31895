// A console's mount of a database of 50,000 devices and 100,000 users: the
// cold mount (a fresh mount thread, nothing cached), the warm re-mount after
// the engine saved (the same thread, its block cache holding the segments
// that did not change), and, for comparison, a plain sequential read of the
// same file (page cache warm): the counters report each mount's time as a
// multiple of that read.
//
// Run: build/bench/mount_bench [--benchmark_filter=...]. The database is
// built once in the system's temporary folder and removed at the end. Peak
// memory is the process's peak resident size (ru_maxrss) after each
// benchmark; run one benchmark per process to see each one's own peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench/bench_files.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/mount/ydb_sync.h"
#include "common/records/dynamic_data.h"

namespace {

constexpr int kDevices = 50000;
constexpr int kUsers = 100000;

std::string DatabasePath() { return (qv::bench::BenchFolder("mount_bench") / "bench.ydb").string(); }

// Writes the database once; answers the locator of the first device.
uint64_t CreateDatabase() {
  static uint64_t first = [] {
    qv::YDB_DataBaseEngine engine;
    if (qv::CreateStandardDatabase(engine, DatabasePath(), {}) != 1) return uint64_t{0};
    uint64_t locator = 0;
    for (int i = 0; i < kDevices + kUsers; ++i) {
      const bool user = i >= kDevices;
      qv::DynamicData node(user ? 0 : 1);
      node.recordId = static_cast<uint32_t>(i + 1);
      node.basic.domainId = user ? 0xFFFE : 0xFFFF;
      node.SetName((user ? "user" : "device") + std::to_string(i));
      auto bytes = node.ToBytes();
      const int64_t l = engine.InsertRecord(qv::kYdbTableDynamicData, bytes.data(), bytes.size());
      if (l <= 0) return uint64_t{0};
      if (i == 0) locator = static_cast<uint64_t>(l);
    }
    qv::EngineDataStore settings;
    settings.SetDefaults();
    const auto block = settings.Bytes();
    engine.WriteHeaderBlock(block.data(), block.size());
    engine.Close(false);
    return locator;
  }();
  return first;
}

// The engine's save: one device rewritten in place and the header stamped.
void SaveOneDevice(uint64_t locator, int generation) {
  qv::YDB_DataBaseEngine engine;
  if (engine.Open(DatabasePath(), true) != 1) return;
  qv::DynamicDataImage image;
  engine.ReadRecord(&image, sizeof image, locator);
  qv::DynamicData node(image);
  node.SetName("saved " + std::to_string(generation));
  const auto bytes = node.ToBytes();
  engine.UpdateRecord(bytes.data(), bytes.size(), locator);
  uint8_t block[qv::kYdbSettingsBlockSize];
  engine.ReadHeaderBlock(block, sizeof block);
  engine.WriteHeaderBlock(block, sizeof block);
  engine.Close(false);
}

void Collect(qv::YDB_Sync& sync, qv::EngineData& model) {
  while (sync.IsMountPending()) {
    sync.Poll(&model, false);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

double PlainReadSeconds() {
  static double seconds = [] {
    std::vector<char> buffer(1 << 20);
    double best = 1e9;
    for (int round = 0; round < 3; ++round) {
      const auto start = std::chrono::steady_clock::now();
      const int fd = ::open(DatabasePath().c_str(), O_RDONLY | O_CLOEXEC);
      while (::read(fd, buffer.data(), buffer.size()) > 0) {
      }
      ::close(fd);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
  }();
  return seconds;
}

void BM_PlainRead(benchmark::State& state) {
  CreateDatabase();
  for (auto _ : state) {
    state.SetIterationTime(PlainReadSeconds());
  }
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(DatabasePath())) / (1 << 20);
  state.counters["peak_rss_mb"] = qv::bench::PeakRssMb();
}
BENCHMARK(BM_PlainRead)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ColdMount(benchmark::State& state) {
  CreateDatabase();
  double total = 0;
  for (auto _ : state) {
    qv::EngineData model;
    model.senderName = "bench";
    qv::YDB_Sync sync(false, 32, nullptr);
    const auto start = std::chrono::steady_clock::now();
    sync.RequestMount(DatabasePath(), "bench", 0, 0);
    Collect(sync, model);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
    if (model.DeviceCount() != kDevices || model.UserCount() != kUsers) state.SkipWithError("incomplete mount");
    sync.Stop();
  }
  state.counters["ratio_to_plain_read"] = total / static_cast<double>(state.iterations()) / PlainReadSeconds();
  state.counters["peak_rss_mb"] = qv::bench::PeakRssMb();
}
BENCHMARK(BM_ColdMount)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WarmReMount(benchmark::State& state) {
  const uint64_t locator = CreateDatabase();
  qv::EngineData model;
  model.senderName = "bench";
  qv::YDB_Sync sync(false, 32, nullptr);
  sync.RequestMount(DatabasePath(), "bench", 0, 0);
  Collect(sync, model);
  double total = 0;
  int generation = 0;
  for (auto _ : state) {
    SaveOneDevice(locator, ++generation);
    const uint32_t before = sync.Thread().MountCount();
    const auto start = std::chrono::steady_clock::now();
    sync.Poll(&model, true);
    while (sync.Thread().MountCount() == before || sync.Thread().IsBusy()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    sync.Poll(&model, false);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    total += seconds;
  }
  state.counters["ratio_to_plain_read"] = total / static_cast<double>(state.iterations()) / PlainReadSeconds();
  state.counters["peak_rss_mb"] = qv::bench::PeakRssMb();
  sync.Stop();
}
BENCHMARK(BM_WarmReMount)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
