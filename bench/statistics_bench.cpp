// The engine's statistics rows: cycles of ping, processor and
// memory rows for 50,000 devices through WriteNodeStatistics (one write per
// row with O_APPEND, one syncfs a cycle), against a plain open/write/close
// loop of the same rows with one syncfs a cycle (the anchor, same run). The
// first cycle of each side creates the files and is timed apart. The day's
// cycles run on one engine, which knows the files it appended to; a real
// engine runs one cycle a process and meets every file afresh, so a few
// cycles are then timed with a new engine each, against the same plain
// loop. Then the rows of the first 1,000 devices each flushed (a flush a
// row against the cycle's one syncfs, per row), and a year of the network
// file (105,120 rows) read into graphs.
//
// Run: build/bench/statistics_bench [--devices N] [--cycles N] (defaults
// 50000 and 12: each cycle does a day's cycle's work, and the run ends
// within a minute; --cycles 288 is a whole day). Everything lives in a
// scratch folder removed at the end, below TMPDIR (else /tmp). The file
// system is printed: the engine makes more system calls a device than the
// plain loop (its folder opened and its entries read once, each row file
// looked at before its row), which a disk's writes hide and tmpfs does not,
// so the ratio is higher there.
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_engine.h"
#include "bench/bench_files.h"
#include "common/model/engine_data.h"
#include "common/presentation/graph_file_reader.h"
#include "common/presentation/statistics_file.h"
#include "engine/core/scanning_engine.h"
#include "engine/core/statistics_writer.h"
#include "platform/registry.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::filesystem::path& Folder() { return qv::bench::BenchFolder("statistics_bench"); }

std::unique_ptr<qv::ScanningEngine> Engine(int devices) {
  qv::ScanningEngineSetup setup = qv::bench::BenchEngineSetup();
  auto engine = std::make_unique<qv::ScanningEngine>(std::move(setup));
  engine->Settings().Settings().databaseScript = (Folder() / "script").string() + "/";
  qv::EngineDataStore& store = engine->Model().store;
  store.logLevel = 0;
  store.engineOptions = qv::kEngineOptionTrendInformation | qv::kEngineOptionPerNodeFolders;
  for (int i = 1; i <= devices; ++i) {
    auto node = std::make_unique<qv::DynamicData>(1);
    node->recordId = static_cast<uint32_t>(i);
    node->SetName("pc" + std::to_string(i));
    node->basic.pingResult = 0x1000 | static_cast<uint16_t>(1 + i % 50);
    node->basic.SetCpuLoad(1 + i % 90);
    node->processorMhz = 2400;
    node->plus.identity.memoryMb = 8192;
    node->memoryInUseMb = 2000 + static_cast<uint32_t>(i % 1000);
    node->optionsB |= qv::kDdOptionBGraphs;
    engine->Model().AppendNode(std::move(node));
  }
  return engine;
}

double EngineCycle(qv::ScanningEngine& engine) {
  const auto start = Clock::now();
  for (qv::DynamicData* node = engine.Model().FirstDevice(); node != nullptr; node = node->Next()) {
    qv::WriteNodeStatistics(engine, *node);
  }
  qv::SyncStatisticsFiles(engine);
  return Seconds(start);
}

// The same three rows a device, appended with open/write/close; with
// `flushEach` every row is flushed before the close.
double PlainCycle(int devices, bool create, bool flushEach) {
  const std::string root = (Folder() / "plain").string() + "/";
  static const char* const kFiles[] = {"Ping.ys3", "CPU.ys3", "RAM.ys3"};
  static const std::size_t kRowSizes[] = {8, 12, 12};
  char row[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  const auto start = Clock::now();
  for (int i = 1; i <= devices; ++i) {
    const std::string folder = root + "pc" + std::to_string(i) + "/";
    if (create) std::filesystem::create_directories(folder);
    for (int f = 0; f < 3; ++f) {
      const std::string path = folder + kFiles[f];
      const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | (create ? O_CREAT : 0) | O_CLOEXEC, 0660);
      if (fd < 0) continue;
      if (::write(fd, row, kRowSizes[f]) < 0) std::perror("write");
      if (flushEach) ::fdatasync(fd);
      ::close(fd);
    }
  }
  const int dir = ::open(root.c_str(), O_RDONLY | O_CLOEXEC);
  ::syncfs(dir);
  ::close(dir);
  return Seconds(start);
}

double ReadYear() {
  const std::string path = (Folder() / "net.ys3").string();
  std::string bytes = qv::EncodeStatisticsHeader(
      "Network report", {"Time", "Computers", "Servers", "Devices", "Users", "Monitors", "Events", "Responses"}, 0, 0);
  const int rows = 105120;
  std::vector<uint32_t> values(static_cast<std::size_t>(rows) * 8);
  for (int r = 0; r < rows; ++r) {
    values[r * 8] = (46000u + static_cast<uint32_t>(r / 288)) << 12 | static_cast<uint32_t>(r % 288) * 5;
    for (int c = 1; c < 8; ++c) values[r * 8 + c] = static_cast<uint32_t>(r % 1000 + c);
  }
  bytes.append(reinterpret_cast<const char*>(values.data()), values.size() * 4);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  const auto start = Clock::now();
  qv::GraphList graphs;
  const int32_t added = qv::ReadGraphFile(path, graphs);
  const double seconds = Seconds(start);
  if (added != 7 || graphs[0]->Points().size() != static_cast<std::size_t>(rows)) std::fprintf(stderr, "read failed\n");
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  int devices = 50000;
  int cycles = 12;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--devices") == 0) devices = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--cycles") == 0) cycles = std::max(2, std::atoi(argv[i + 1]));
  }
  if (!qv::bench::UseBenchDatabase(Folder())) return 1;
  auto engine = Engine(devices);
  const double engineFirst = EngineCycle(*engine);
  const double plainFirst = PlainCycle(devices, true, false);
  double engineRest = 0.0;
  double plainRest = 0.0;
  // Alternating, so both sides meet the same state of the shared machine.
  for (int cycle = 1; cycle < cycles; ++cycle) {
    engineRest += EngineCycle(*engine);
    plainRest += PlainCycle(devices, false, false);
  }
  // A new engine a cycle: nothing known, every header checked.
  constexpr int kFreshCycles = 3;
  double freshEngine = 0.0;
  double freshPlain = 0.0;
  for (int cycle = 0; cycle < kFreshCycles; ++cycle) {
    engine = Engine(devices);
    freshEngine += EngineCycle(*engine);
    freshPlain += PlainCycle(devices, false, false);
  }
  const int flushedDevices = std::min(devices, 1000);
  const double flushed = PlainCycle(flushedDevices, false, true);
  const double year = ReadYear();
  const double rows = 3.0 * devices * (cycles - 1);
  struct statfs where {};
  const bool tmpfs = ::statfs(Folder().c_str(), &where) == 0 && where.f_type == TMPFS_MAGIC;
  std::printf("devices %d, cycles %d (%.0f rows after the first cycle) in %s (%s)\n", devices, cycles, rows,
              Folder().c_str(), tmpfs ? "tmpfs" : "not tmpfs");
  std::printf("first cycle (creates the files): engine %.3f s, plain %.3f s\n", engineFirst, plainFirst);
  std::printf("later cycles: engine %.3f s (%.2f us a row), plain open/write/close + syncfs %.3f s (%.2f us a row)\n",
              engineRest, engineRest / rows * 1e6, plainRest, plainRest / rows * 1e6);
  std::printf("ratio engine/plain %.2f (goal at most 1.3)\n", engineRest / plainRest);
  std::printf("%d cycles of a new engine each (one cycle a process): engine %.3f s, plain %.3f s, ratio %.2f\n",
              kFreshCycles, freshEngine, freshPlain, freshEngine / freshPlain);
  std::printf("the rows of %d devices each flushed: %.3f s (%.1f times a row of a cycle with one syncfs)\n",
              flushedDevices, flushed, (flushed / flushedDevices) / (plainRest / (cycles - 1) / devices));
  std::printf("a year of the network file (105120 rows) read into 7 graphs: %.3f s\n", year);
  return 0;
}
