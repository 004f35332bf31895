// The scan phase over an IP-range monitor of 127.0.1.1 to 127.0.1.254 with one
// TCP port (a listener on all loopback addresses), with real 500-ms rounds,
// at the concurrency limits 4 and 128; against `fping` on the same addresses
// in the same run (one echo each, 1 ms apart: the time a plain sweep of the
// range takes). Prints seconds, devices per second, the ratio to fping, and
// the floor of one worker start per 500-ms pass (127 s for 254 devices)
// that the start step had before it repeated within a pass. The goal at
// limit 128: at most 3 times fping's time; without fping the
// comparison is skipped with a word that says so. Each limit also prints
// the phase's wall time against its CPU time and run delay, seconds per
// address and the processors that stood free (bench_cpu.h); every address
// answers, so there is nothing to wait for but the workers, and the phase
// misses its goal when its wall time is more than twice its CPU time and run
// delay.
//
// Run: build/bench/scan_phase_bench. Everything lives in a scratch folder
// (its own registry store too) removed at the end.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_cpu.h"
#include "bench/bench_engine.h"
#include "bench/bench_files.h"
#include "bench/bench_process.h"
#include "common/model/engine_data.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/database_sections.h"
#include "engine/scan/scan_phase.h"
#include "platform/registry.h"

namespace {

constexpr int kAddresses = 254;
constexpr double kOneStartPerPassFloor = kAddresses * 0.5;
constexpr double kFpingGoal = 3.0;

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

const std::filesystem::path& Folder() { return qv::bench::BenchFolder("scan_phase_bench"); }

// A TCP listener on every local address; answers its port.
int Listen(int& fd) {
  fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 512) != 0) {
    return -1;
  }
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

struct Figures {
  double seconds = 0;
  int done = 0;
  int started = 0;
  qv::bench::CpuFigures cpu;
};

Figures RunPhase(int limit, uint16_t port) {
  std::filesystem::remove(Folder() / "net.ydb");
  qv::ScanningEngineSetup setup = qv::bench::BenchEngineSetup("bench-host");
  qv::ScanningEngine engine(std::move(setup));
  std::string log;
  qv::LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, (Folder() / "net.ydb").string());
  qv::EngineData& model = engine.Model();
  model.store.discoveryOptions = 0;  // the range monitor is the only source
  model.store.workerThreadLimit = static_cast<uint32_t>(limit);
  model.store.logLevel = 1;
  qv::bench::AddRangeMonitor(model, 0x7F000101, 0x7F0001FE, port);

  qv::ScanPhaseOptions options;  // real 500-ms rounds
  options.environment.snmpPort = 1;
  qv::ScanPhase phase(engine, qv::DefaultScanPhaseHooks(), options);
  const qv::bench::CpuSpan span;
  phase.ScanDevices(0);
  Figures figures;
  figures.cpu = span.Figures();
  figures.seconds = figures.cpu.wall;
  figures.done = phase.devicesDone;
  figures.started = phase.workersStarted;
  engine.Database().Close(true);
  return figures;
}

}  // namespace

int main() {
  if (!qv::bench::UseBenchDatabase(Folder())) return 1;
  int listener = -1;
  const int port = Listen(listener);
  if (port <= 0) {
    std::fprintf(stderr, "scan_phase_bench: no listener\n");
    return 1;
  }
  std::vector<std::string> addresses;
  for (int i = 1; i <= kAddresses; ++i) addresses.push_back("127.0.1." + std::to_string(i));

  const Figures four = RunPhase(4, static_cast<uint16_t>(port));
  const Figures many = RunPhase(128, static_cast<uint16_t>(port));

  double fpingSeconds = 0;
  long fpingAlive = 0;
  const char* fpingPath = nullptr;
  for (const char* path : {"/usr/bin/fping", "/usr/sbin/fping"}) {
    if (fpingPath == nullptr && ::access(path, X_OK) == 0) fpingPath = path;
  }
  if (fpingPath != nullptr) {
    std::vector<std::string> fping = {fpingPath, "-i", "1", "-t", "1000", "-r", "0", "-a"};
    fping.insert(fping.end(), addresses.begin(), addresses.end());
    const auto at = Clock::now();
    const auto result = qv::bench::RunCountingLines(fping, {"PATH=/usr/bin:/bin"});
    fpingSeconds = Seconds(at);
    fpingAlive = result.lines;
    if (result.exitCode != 0 || fpingAlive != kAddresses) fpingSeconds = 0;  // not a sweep that answered
  }
  ::close(listener);

  std::printf("IP range 127.0.1.1-127.0.1.254, TCP port %d, 500-ms rounds\n", port);
  for (const auto& [limit, f] : {std::pair{4, four}, std::pair{128, many}}) {
    std::printf("limit %3d: seconds=%.2f devices=%d started=%d devices_per_second=%.1f", limit, f.seconds, f.done,
                f.started, f.done / f.seconds);
    if (fpingSeconds > 0) std::printf(" ratio_fping=%.1f", f.seconds / fpingSeconds);
    std::printf("\n");
    qv::bench::PrintCpuFigures("limit " + std::to_string(limit) + ": ", f.cpu, f.done);
  }
  std::printf("one start per pass floor: %.0f s; limit 128 against it: %.2f\n", kOneStartPerPassFloor,
              many.seconds / kOneStartPerPassFloor);
  if (fpingPath == nullptr) {
    std::printf("fping: absent, comparison skipped\n");
  } else if (fpingSeconds <= 0) {
    std::printf("fping: failed (%ld of %d addresses answered), comparison skipped\n", fpingAlive, kAddresses);
  } else {
    std::printf("fping: seconds=%.2f alive=%ld\n", fpingSeconds, fpingAlive);
    const double ratio = many.seconds / fpingSeconds;
    std::printf("goal at limit 128: at most %.0fx fping: %s (%.2fx)\n", kFpingGoal, ratio <= kFpingGoal ? "met" : "missed",
                ratio);
  }
  return 0;
}
