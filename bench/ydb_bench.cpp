// Creating and reading back a database of 50,000 devices and 100,000 users,
// with the block cache on and off, against a plain sequential read of the
// same file (the physical limit of this machine, page cache warm). Creation
// is set against a plain write of as many bytes in 1 MiB blocks and an
// fsync (counter ratio_to_plain_write_and_sync; the goal is at most 2).
//
// Run: build/bench/ydb_bench [--benchmark_filter=...]. The database is built
// once in the system's temporary folder and removed at the end. Peak memory
// is the process's peak resident size after each benchmark (ru_maxrss), so
// run one benchmark per process to see each one's own peak.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <vector>

#include "bench/bench_files.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"

namespace {

constexpr int kDevices = 50000;
constexpr int kUsers = 100000;

const std::filesystem::path& BenchFolder() { return qv::bench::BenchFolder("ydb_bench"); }

// Writes the database; answers the locators of its records.
std::vector<uint64_t> CreateDatabase(const std::string& path) {
  std::filesystem::remove(path);
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, path, {}) != 1) return {};
  std::vector<uint64_t> locators;
  locators.reserve(kDevices + kUsers);
  std::vector<uint8_t> record(1024);
  for (int i = 0; i < kDevices + kUsers; ++i) {
    std::memset(record.data(), 0, record.size());
    record[32] = i < kDevices ? 1 : 0;  // device type; 0 = user
    const uint32_t id = static_cast<uint32_t>(i + 1);
    std::memcpy(record.data() + 136, &id, 4);
    std::snprintf(reinterpret_cast<char*>(record.data()) + 180, 64, "%s%d", i < kDevices ? "device" : "user", i);
    const int64_t l = engine.InsertRecord(qv::kYdbTableDynamicData, record.data(), record.size());
    if (l <= 0) return {};
    locators.push_back(static_cast<uint64_t>(l));
  }
  engine.WriteHeaderBlock("", 0);
  if (engine.Close(false) != 1) return {};
  return locators;
}

const std::string& SharedDatabase(std::vector<uint64_t>** locatorsOut) {
  static std::vector<uint64_t> locators;
  static const std::string path = [] {
    const auto p = (BenchFolder() / "shared.ydb").string();
    locators = CreateDatabase(p);
    return p;
  }();
  if (locatorsOut) *locatorsOut = &locators;
  return path;
}

// Writing `bytes` bytes to a new file in 1 MiB blocks and flushing it: the
// best of three, in seconds.
double PlainWriteAndSyncSeconds(uint64_t bytes) {
  static double best = [bytes] {
    const auto path = (BenchFolder() / "plain.bin").string();
    std::vector<uint8_t> block(1 << 20, 0x5A);
    double fastest = 1e9;
    for (int round = 0; round < 3; ++round) {
      std::filesystem::remove(path);
      const auto start = std::chrono::steady_clock::now();
      const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
      for (uint64_t done = 0; done < bytes; done += block.size()) {
        const size_t n = static_cast<size_t>(std::min<uint64_t>(block.size(), bytes - done));
        if (::write(fd, block.data(), n) != static_cast<ssize_t>(n)) break;
      }
      ::fsync(fd);
      ::close(fd);
      fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove(path);
    return fastest;
  }();
  return best;
}

void BM_CreateDatabase(benchmark::State& state) {
  const auto path = (BenchFolder() / "create.ydb").string();
  double fastest = 1e9;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const auto locators = CreateDatabase(path);
    fastest = std::min(fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    if (locators.size() != kDevices + kUsers) state.SkipWithError("creating the database failed");
  }
  state.counters["ratio_to_plain_write_and_sync"] =
      fastest / PlainWriteAndSyncSeconds(std::filesystem::file_size(path));
  state.SetItemsProcessed(state.iterations() * (kDevices + kUsers));
  state.SetBytesProcessed(state.iterations() * int64_t{kDevices + kUsers} * 1024);
  state.counters["file_mb"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  state.counters["peak_rss_mb"] = qv::bench::PeakRssMb();
}
BENCHMARK(BM_CreateDatabase)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every record by its locator, as the console reads single records, once or
// twice over (a cache pays on the second pass; the first fills it).
void BM_ReadRecords(benchmark::State& state) {
  std::vector<uint64_t>* locators = nullptr;
  const auto& path = SharedDatabase(&locators);
  const bool cacheOn = state.range(0) != 0;
  const int passes = static_cast<int>(state.range(1));
  std::vector<uint8_t> record(1024);
  for (auto _ : state) {
    qv::YDB_DataBaseEngine engine;
    if (engine.Open(path, false) != 1) state.SkipWithError("open failed");
    engine.Cache().SetEnabled(cacheOn);
    if (cacheOn) engine.ConfigureCache(256, 0, "");
    for (int pass = 0; pass < passes; ++pass) {
      for (const uint64_t l : *locators) {
        if (engine.ReadRecord(record.data(), record.size(), l) != 1) {
          state.SkipWithError("read failed");
          break;
        }
      }
    }
    benchmark::DoNotOptimize(record.data());
  }
  state.SetItemsProcessed(state.iterations() * passes * static_cast<int64_t>(locators->size()));
  state.SetBytesProcessed(state.iterations() * passes * static_cast<int64_t>(locators->size()) * 1024);
  state.counters["peak_rss_mb"] = qv::bench::PeakRssMb();
}
BENCHMARK(BM_ReadRecords)
    ->Args({1, 1})
    ->Args({0, 1})
    ->Args({1, 2})
    ->Args({0, 2})
    ->ArgNames({"cache", "passes"})
    ->Unit(benchmark::kMillisecond);

// Whole segments, as the loader reads a table.
void BM_ReadTables(benchmark::State& state) {
  const auto& path = SharedDatabase(nullptr);
  const bool cacheOn = state.range(0) != 0;
  int64_t bytes = 0;
  for (auto _ : state) {
    qv::YDB_DataBaseEngine engine;
    if (engine.Open(path, false) != 1) state.SkipWithError("open failed");
    engine.Cache().SetEnabled(cacheOn);
    if (cacheOn) engine.ConfigureCache(256, 0, "");
    for (uint32_t t = 0; t < engine.Info()->tableCount; ++t) {
      for (int32_t s = 0; s <= static_cast<int32_t>(engine.Slot(t).segmentNumber); ++s) {
        int32_t segment = s;
        const uint8_t* image = nullptr;
        uint64_t size = 0;
        if (engine.ReadTable(t, segment, &image, &size) == 1) {
          bytes += static_cast<int64_t>(size);
          engine.FreeTable(image);
        }
      }
    }
  }
  state.SetBytesProcessed(bytes);
  state.counters["peak_rss_mb"] = qv::bench::PeakRssMb();
}
BENCHMARK(BM_ReadTables)->Arg(1)->Arg(0)->ArgName("cache")->Unit(benchmark::kMillisecond);

// The same file read front to back in 1 MiB blocks: the machine's limit.
void BM_PlainSequentialRead(benchmark::State& state) {
  const auto& path = SharedDatabase(nullptr);
  std::vector<uint8_t> block(1 << 20);
  int64_t bytes = 0;
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd, block.data(), block.size(), at)) > 0) {
      at += n;
      bytes += n;
    }
    ::close(fd);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(bytes);
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond);

}  // namespace
