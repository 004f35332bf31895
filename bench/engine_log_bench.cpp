// What the engine log costs on a disk: one first cycle (an initial scan, so
// two more log levels and about eight lines a device) over a database of
// 10,000 devices with twice as many users, as `qvdiag ydb-create` writes it,
// run once in a folder on a disk and once in /dev/shm (tmpfs, where a flush
// costs nothing). No name resolves and nothing answers, so the engine's own
// work and its writes set the figures. Goal: the cycle on the disk within 2
// times the same cycle on tmpfs. That ratio holds however slow the log
// writer is on both, so the lines the disk cycle logged are then written
// twice more to a new file in the same disk folder: through the engine's log
// writer (EngineLogFiles: a write a line, one flush at the end), and by a
// plain append (a write a line, one fdatasync at the end), the anchor.
// Goal: the log writer within 2 times the plain append. The scan phase of
// the tmpfs cycle also
// prints its wall time against its CPU time and run delay (bench_cpu.h):
// slow on both file systems alike, it would meet the ratio while it sat
// idle, and that line says so.
//
// Run: build/bench/engine_log_bench [--devices N] [--rounds N] [--disk DIR]
// (defaults 10000, 1 and /var/tmp). Each figure is the median of the rounds;
// every round starts from a copy of the created database with nothing the
// round before left. The scratch folders are removed at the end.
#include <fcntl.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_cpu.h"
#include "bench/bench_engine.h"
#include "bench/bench_process.h"
#include "engine/core/engine_log_files.h"
#include "engine/core/scanning_engine.h"
#include "engine/scan/scan_phase.h"
#include "platform/name_resolver.h"

namespace {

namespace fs = std::filesystem;
constexpr double kWriterGoal = 2.0;
using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class LogBenchNoNames final : public qv::NameResolver {
 public:
  int Resolve(const std::string&, std::vector<qv::InetAddress>& addresses) override {
    addresses.clear();
    return EAI_NONAME;
  }
};

// A scratch folder removed with everything in it when the object goes.
struct LogBenchFolder {
  fs::path path;
  LogBenchFolder(const fs::path& parent, const std::string& tag)
      : path(parent / ("engine_log_bench_" + tag + "_" + std::to_string(::getpid()))) {
    fs::create_directories(path);
  }
  ~LogBenchFolder() {
    std::error_code error;
    fs::remove_all(path, error);
  }
};

struct LogBenchFigures {
  double cycle = -1;  // the engine made, its cycle run, the engine gone; -1 failed
  std::size_t logLines = 0;
  std::vector<std::string> lines;  // the log's lines, each with its line end
  qv::bench::CpuFigures scan;  // the scan phase alone
};

// One first cycle in `folder` over a copy of `created`.
LogBenchFigures LogBenchCycle(const fs::path& folder, const fs::path& created) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  LogBenchFigures figures;
  if (!qv::bench::UseBenchDatabase(folder)) return figures;
  fs::copy_file(created, folder / "net.ydb");
  static LogBenchNoNames noNames;
  qv::ScanningEngineSetup setup = qv::bench::BenchEngineSetup();
  setup.stages.scanDevices = [&figures](qv::ScanningEngine& engine, int64_t lostSeconds) {
    qv::ScanPhaseOptions options;
    options.environment.resolver = &noNames;
    qv::ScanPhase phase(engine, qv::DefaultScanPhaseHooks(), options);
    const qv::bench::CpuSpan span;
    phase.ScanDevices(lostSeconds);
    figures.scan = span.Figures();
  };
  const auto start = Clock::now();
  try {
    qv::ScanningEngine engine(std::move(setup));
    if (!engine.InitialScan()) std::fprintf(stderr, "engine_log_bench: the cycle is no initial scan\n");
    engine.RunScanCycle();
  } catch (...) {
    return figures;
  }
  figures.cycle = Seconds(start);
  std::ifstream log(folder / "net.log", std::ios::binary);
  for (std::string line; std::getline(log, line);) figures.lines.push_back(line + "\n");
  figures.logLines = figures.lines.size();
  return figures;
}

// `lines` through the engine's log writer to a new file in `folder`, then
// one flush; -1 when a write failed.
double WriterAppend(const fs::path& folder, const std::vector<std::string>& lines) {
  const fs::path path = folder / "writer.log";
  fs::remove(path);
  const auto start = Clock::now();
  bool written = true;
  {
    qv::EngineLogFiles files;
    for (const std::string& line : lines) written = written && files.Append(path.string(), line).IsOk();
    written = written && files.Flush().IsOk();
  }
  const double seconds = Seconds(start);
  fs::remove(path);
  return written ? seconds : -1;
}

// The anchor: `lines` appended to a new file in `folder`, one write each,
// then one fdatasync; -1 when a write failed.
double PlainAppend(const fs::path& folder, const std::vector<std::string>& lines) {
  const fs::path path = folder / "plain.log";
  fs::remove(path);
  const auto start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0660);
  if (fd < 0) return -1;
  bool written = true;
  for (const std::string& line : lines) {
    written = written && ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  written = written && ::fdatasync(fd) == 0;
  ::close(fd);
  const double seconds = Seconds(start);
  fs::remove(path);
  return written ? seconds : -1;
}

double LogBenchMedian(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  return figures[figures.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int devices = 10000;
  int rounds = 1;
  fs::path disk = "/var/tmp";
  for (int i = 1; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--devices") == 0) devices = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--rounds") == 0) rounds = std::max(1, std::atoi(argv[i + 1]));
    if (std::strcmp(argv[i], "--disk") == 0) disk = argv[i + 1];
  }
  if (!fs::is_directory("/dev/shm") || !fs::is_directory(disk)) {
    std::fprintf(stderr, "engine_log_bench: needs /dev/shm and %s\n", disk.c_str());
    return 1;
  }
  LogBenchFolder onTmpfs("/dev/shm", "tmpfs");
  LogBenchFolder onDisk(disk, "disk");
  LogBenchFolder store("/dev/shm", "created");
  const fs::path created = store.path / "created.ydb";
  const auto made = qv::bench::RunCountingLines(
      {QV_QVDIAG, "ydb-create", created.string(), "--devices", std::to_string(devices), "--users",
       std::to_string(2 * devices)},
      {"PATH=/usr/bin:/bin", "QUORVANTIS_HOME=" + store.path.string()});
  if (made.exitCode != 0) {
    std::fprintf(stderr, "engine_log_bench: qvdiag ydb-create failed\n");
    return 1;
  }
  std::vector<double> diskCycles, tmpfsCycles, writerAppends, plainAppends;
  std::vector<qv::bench::CpuFigures> tmpfsScans;
  std::size_t lines = 0;
  // Alternating, so both meet the same state of the shared machine.
  for (int round = 0; round < rounds; ++round) {
    const LogBenchFigures onShm = LogBenchCycle(onTmpfs.path, created);
    const LogBenchFigures onDsk = LogBenchCycle(onDisk.path, created);
    if (onShm.cycle < 0 || onDsk.cycle < 0) {
      std::fprintf(stderr, "engine_log_bench: a cycle failed\n");
      return 1;
    }
    tmpfsCycles.push_back(onShm.cycle);
    tmpfsScans.push_back(onShm.scan);
    diskCycles.push_back(onDsk.cycle);
    lines = onDsk.logLines;
    // Alternating as well.
    const double writer = WriterAppend(onDisk.path, onDsk.lines);
    const double plain = PlainAppend(onDisk.path, onDsk.lines);
    if (writer < 0 || plain < 0) {
      std::fprintf(stderr, "engine_log_bench: an append of the logged lines failed\n");
      return 1;
    }
    writerAppends.push_back(writer);
    plainAppends.push_back(plain);
  }
  const double onDiskSeconds = LogBenchMedian(diskCycles);
  const double onTmpfsSeconds = LogBenchMedian(tmpfsCycles);
  std::printf("devices %d, users %d, engine log lines of the cycle %zu\n", devices, 2 * devices, lines);
  std::printf("first cycle on the disk (%s): %.2f s; on tmpfs (/dev/shm): %.2f s\n", disk.c_str(), onDiskSeconds,
              onTmpfsSeconds);
  const double ratio = onDiskSeconds / onTmpfsSeconds;
  std::printf("ratio disk/tmpfs %.2f (goal: at most 2.0) %s\n", ratio, ratio <= 2.0 ? "met" : "missed");
  const double writer = LogBenchMedian(writerAppends);
  const double plain = LogBenchMedian(plainAppends);
  std::printf("the cycle's %zu log lines again on the disk: the engine's log writer %.3f s, a plain append (a write a "
              "line, one fdatasync) %.3f s\n",
              lines, writer, plain);
  const double writerRatio = writer / plain;
  std::printf("ratio log writer/plain append %.2f (goal: at most %.1f) %s\n", writerRatio, kWriterGoal,
              writerRatio <= kWriterGoal ? "met" : "missed");
  std::sort(tmpfsScans.begin(), tmpfsScans.end(), [](const auto& a, const auto& b) { return a.wall < b.wall; });
  qv::bench::PrintCpuFigures("scan phase on tmpfs: ", tmpfsScans[tmpfsScans.size() / 2], devices);
  return 0;
}
