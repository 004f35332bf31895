// One whole engine cycle (mount, commits, scan phase, save) over databases of
// 10,000, 50,000 and 200,000 devices with twice as many users, as
// `qvdiag ydb-create` writes them: every device is queued (the stored
// settings probe all devices) and none answers, for their names do not
// resolve (the cycle's resolver answers "no such name" at once, so no
// network wait hides the engine's own work). A cycle that is linear in the
// devices takes 5 times as long for 5 times the devices and 4 times as long
// for 4 times; the goals allow some more: at most 6 times for 50,000 against
// 10,000, at most 4.5 times for 200,000 against 50,000. The same goals hold
// for a second cycle over the database the first one saved (the devices'
// folders and statistics files are there then: nothing is created).
//
// A cost that grows linearly can still be a wait: each size also prints the
// cycle's and the scan phase's wall time against their CPU time and run
// delay (the time their threads waited for a processor), seconds per device
// and the processors that stood free meanwhile (bench_cpu.h). With nothing
// to wait for, the scan phase's wall time stays near its CPU time and run
// delay; its goal is missed when the wall time is more than twice both (it
// slept between its workers).
//
// Each process of its own also prints its peak memory (the largest resident
// set, VmHWM) per device against the size of a device's stored record
// (kDynamicDataSize, 1,024 bytes; the database holds twice as many users as
// devices besides): the model, the mount's nodes and the scan phase's
// per-device state all grow with it. The goal, at most kPeakPerRecordGoal
// times the record, holds from 50,000 devices on, where the program's own
// fixed part no longer weighs much.
//
// Run: build/bench/engine_cycle_scale_bench [rounds] [largest] (default 3
// rounds, largest 200000; a smaller largest leaves the bigger sizes out).
// Each figure is the median of the rounds (the machine is shared); each
// round starts afresh, from a copy of the database as created, with none of
// the files and registry values the round before left. The sizes run one
// after another in this process, as they always did, and then each once
// more in a process of its own (as mosswick runs one cycle per start), with
// ratios for both: a cycle that takes longer after the smaller ones ran in
// the same process shows as a gap between the two. Everything lives in
// a scratch folder (its own registry store too) removed at the end, in
// /dev/shm unless TMPDIR names a folder: on a disk the log's and the save's
// flushes, not the engine's work, would set much of the figures.
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/bench_cpu.h"
#include "bench/bench_engine.h"
#include "bench/bench_files.h"
#include "bench/bench_process.h"
#include "common/records/dynamic_data.h"
#include "engine/core/scanning_engine.h"
#include "engine/scan/scan_phase.h"
#include "platform/name_resolver.h"

namespace {

// Peak resident bytes per device, as a multiple of the stored device record.
constexpr double kPeakPerRecordGoal = 4.0;
constexpr int kPeakGoalFrom = 50000;

const std::filesystem::path& Folder() { return qv::bench::BenchFolder("engine_cycle_scale_bench"); }

// No name resolves, at once.
class NoNames final : public qv::NameResolver {
 public:
  int Resolve(const std::string&, std::vector<qv::InetAddress>& addresses) override {
    addresses.clear();
    return EAI_NONAME;
  }
};

std::filesystem::path Created(int devices) { return Folder() / ("created_" + std::to_string(devices) + ".ydb"); }

bool Create(int devices) {
  const auto result = qv::bench::RunCountingLines({QV_QVDIAG, "ydb-create", Created(devices).string(), "--devices",
                                                   std::to_string(devices), "--users", std::to_string(2 * devices)},
                                                  {"PATH=/usr/bin:/bin", "QUORVANTIS_HOME=" + Folder().string()});
  return result.exitCode == 0;
}

struct Figures {
  double cycle = 0;   // the engine made, its cycle run, the engine gone
  double second = 0;  // the same again over what the first cycle left
  double scan = 0;   // the scan phase alone
  int done = 0;
  qv::bench::CpuFigures cycleCpu;
  qv::bench::CpuFigures scanCpu;
};

// One cycle over a fresh copy of the created database; a negative cycle
// figure when the cycle did not end cleanly.
Figures Cycle(int devices) {
  // What the last cycle left (the database, its log, the per-node folders
  // and statistics files, the backup, the registry store with the engine's
  // status) goes; only the created databases stay.
  for (const auto& entry : std::filesystem::directory_iterator(Folder())) {
    if (!entry.path().filename().string().starts_with("created_")) std::filesystem::remove_all(entry.path());
  }
  Figures figures;
  if (!qv::bench::UseBenchDatabase(Folder())) {
    figures.cycle = -1;
    return figures;
  }
  std::filesystem::copy_file(Created(devices), Folder() / "net.ydb");
  static NoNames noNames;
  // The engine made, its cycle run, the engine gone; -1 when the cycle did
  // not end cleanly. The first cycle's scan phase is timed apart.
  const auto run = [&figures](bool first) {
    qv::ScanningEngineSetup setup = qv::bench::BenchEngineSetup();
    setup.stages.scanDevices = [&figures, first](qv::ScanningEngine& engine, int64_t lostSeconds) {
      qv::ScanPhaseOptions options;
      options.environment.resolver = &noNames;
      qv::ScanPhase phase(engine, qv::DefaultScanPhaseHooks(), options);
      const qv::bench::CpuSpan span;
      phase.ScanDevices(lostSeconds);
      if (!first) return;
      figures.scanCpu = span.Figures();
      figures.scan = figures.scanCpu.wall;
      figures.done = phase.devicesDone;
    };
    const qv::bench::CpuSpan span;
    try {
      qv::ScanningEngine engine(std::move(setup));
      engine.RunScanCycle();
    } catch (...) {
      return qv::bench::CpuFigures{-1};
    }
    return span.Figures();
  };
  figures.cycleCpu = run(true);
  figures.cycle = figures.cycleCpu.wall;
  if (figures.cycle < 0) return figures;
  figures.second = run(false).wall;
  if (figures.second < 0) figures.cycle = -1;
  return figures;
}

double Median(std::vector<double> figures) {
  std::sort(figures.begin(), figures.end());
  return figures[figures.size() / 2];
}

// The rounds of one size: the median cycle and scan phase, and the round
// whose scan phase was the median; false when the database could not be
// made or a cycle failed.
bool RunSize(int devices, int rounds, double& cycle, double& second, double& scan, int& done, Figures& median) {
  if (!Create(devices)) {
    std::fprintf(stderr, "engine_cycle_scale_bench: qvdiag ydb-create failed for %d devices\n", devices);
    return false;
  }
  std::vector<double> cycles, seconds, scans;
  std::vector<Figures> all;
  for (int round = 0; round < rounds; ++round) {
    const Figures figures = Cycle(devices);
    if (figures.cycle < 0) {
      std::fprintf(stderr, "engine_cycle_scale_bench: the cycle over %d devices failed\n", devices);
      return false;
    }
    cycles.push_back(figures.cycle);
    seconds.push_back(figures.second);
    scans.push_back(figures.scan);
    all.push_back(figures);
    done = figures.done;
  }
  std::filesystem::remove(Created(devices));
  cycle = Median(cycles);
  second = Median(seconds);
  scan = Median(scans);
  std::sort(all.begin(), all.end(), [](const Figures& a, const Figures& b) { return a.scan < b.scan; });
  median = all[all.size() / 2];
  return true;
}

void PrintCpu(const std::string& prefix, int devices, const Figures& figures) {
  const std::string size = std::to_string(devices) + "_devices: ";
  qv::bench::PrintCpuFigures(prefix + "cycle_" + size, figures.cycleCpu, devices);
  qv::bench::PrintCpuFigures(prefix + "scan_phase_" + size, figures.scanCpu, devices);
}

// The rounds of one size in a new process of this program (its own scratch
// folder); the median cycle, or a negative figure, the median second cycle
// and the figures of the round whose scan phase was the median; `peakMb`
// the process's peak resident set.
double RunSizeInOwnProcess(int devices, int rounds, double& second, Figures& median, double& peakMb) {
  const std::filesystem::path out = Folder() / ("own_process_" + std::to_string(devices) + ".txt");
  std::vector<std::string> environment;
  for (char** variable = environ; *variable != nullptr; ++variable) environment.emplace_back(*variable);
  const auto result = qv::bench::RunCountingLines(
      {"/proc/self/exe", "--own-process", std::to_string(devices), std::to_string(rounds), out.string()}, environment);
  double cycle = -1;
  if (FILE* file = result.exitCode == 0 ? std::fopen(out.c_str(), "r") : nullptr) {
    qv::bench::CpuFigures& c = median.cycleCpu;
    qv::bench::CpuFigures& s = median.scanCpu;
    if (std::fscanf(file, "%lf %lf %lf %lf %lf %lf %lf %lf %lf %lf %lf", &cycle, &c.wall, &c.cpu, &c.runDelay,
                    &c.freeProcessors, &s.wall, &s.cpu, &s.runDelay, &s.freeProcessors, &second, &peakMb) != 11) {
      cycle = -1;
    }
    std::fclose(file);
  }
  return cycle;
}

void PrintRatios(const char* prefix, const std::vector<int>& sizes, const std::vector<double>& medians) {
  const double goals[] = {6.0, 4.5};
  for (std::size_t i = 1; i < medians.size(); ++i) {
    const double ratio = medians[i] / medians[i - 1];
    std::printf("%sratio_%d_to_%d=%.2f (goal: at most %.1f) %s\n", prefix, sizes[i], sizes[i - 1], ratio,
                goals[i - 1], ratio <= goals[i - 1] ? "met" : "missed");
  }
}

void PrintPeak(int devices, double peakMb) {
  const double perDevice = peakMb * 1024.0 * 1024.0 / devices;
  const double perRecord = perDevice / static_cast<double>(qv::kDynamicDataSize);
  std::printf("own_process_peak_%d_devices_mb=%.0f per_device_bytes=%.0f (%.2f times the stored device record of "
              "%zu bytes",
              devices, peakMb, perDevice, perRecord, qv::kDynamicDataSize);
  if (devices < kPeakGoalFrom) {
    std::printf(")\n");
  } else {
    std::printf("; goal: at most %.1f) %s\n", kPeakPerRecordGoal, perRecord <= kPeakPerRecordGoal ? "met" : "missed");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("TMPDIR") == nullptr && std::filesystem::is_directory("/dev/shm")) setenv("TMPDIR", "/dev/shm", 1);
  if (argc == 5 && std::string(argv[1]) == "--own-process") {
    // One size in this new process: the median cycle goes to the file.
    if (!qv::bench::UseBenchDatabase(Folder())) return 1;
    double cycle = 0, second = 0, scan = 0;
    int done = 0;
    Figures median;
    if (!RunSize(std::atoi(argv[2]), std::max(1, std::atoi(argv[3])), cycle, second, scan, done, median)) return 1;
    FILE* file = std::fopen(argv[4], "w");
    if (file == nullptr) return 1;
    const qv::bench::CpuFigures& c = median.cycleCpu;
    const qv::bench::CpuFigures& s = median.scanCpu;
    std::fprintf(file, "%.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", cycle, c.wall, c.cpu, c.runDelay,
                 c.freeProcessors, s.wall, s.cpu, s.runDelay, s.freeProcessors, second, qv::bench::PeakRssMb());
    return std::fclose(file) == 0 ? 0 : 1;
  }
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int largest = argc > 2 ? std::atoi(argv[2]) : 200000;
  if (!qv::bench::UseBenchDatabase(Folder())) return 1;
  std::vector<int> sizes;
  for (int devices : {10000, 50000, 200000}) {
    if (devices <= largest) sizes.push_back(devices);
  }
  std::vector<double> medians, secondMedians;
  for (int devices : sizes) {
    double cycle = 0, second = 0, scan = 0;
    int done = 0;
    Figures median;
    if (!RunSize(devices, rounds, cycle, second, scan, done, median)) return 1;
    medians.push_back(cycle);
    secondMedians.push_back(second);
    std::printf("cycle_%d_devices_s=%.2f second_cycle_s=%.2f scan_phase_s=%.2f devices_done=%d\n", devices, cycle,
                second, scan, done);
    PrintCpu("", devices, median);
    std::fflush(stdout);
  }
  PrintRatios("", sizes, medians);
  PrintRatios("second_cycle_", sizes, secondMedians);
  std::fflush(stdout);
  std::vector<double> ownMedians, ownSecondMedians;
  for (int devices : sizes) {
    Figures median;
    double second = 0, peakMb = 0;
    const double cycle = RunSizeInOwnProcess(devices, rounds, second, median, peakMb);
    if (cycle < 0) {
      std::fprintf(stderr, "engine_cycle_scale_bench: the own process for %d devices failed\n", devices);
      return 1;
    }
    ownMedians.push_back(cycle);
    ownSecondMedians.push_back(second);
    std::printf("own_process_cycle_%d_devices_s=%.2f second_cycle_s=%.2f\n", devices, cycle, second);
    PrintCpu("own_process_", devices, median);
    PrintPeak(devices, peakMb);
    std::fflush(stdout);
  }
  PrintRatios("own_process_", sizes, ownMedians);
  PrintRatios("own_process_second_cycle_", sizes, ownSecondMedians);
  return 0;
}
