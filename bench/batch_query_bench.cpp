// The batch engine against the tools an administrator would reach for, in
// one run: a ping job over 254 loopback addresses (127.0.1.1 to 127.0.1.254)
// against `fping`, a port job over ports 1 to 4096 of 127.0.0.1 against
// `nmap -sT` on the same ports, and a WQL job over 200 targets on a recorded
// machine (items per second). Each job is posted to an engine ticked every
// 50 ms, as the console's timer ticks it. Beside each ratio stands the floor
// that four workers and the 50 ms tick set: ceil(targets / 4) ticks of 50 ms.
// Usage: batch_query_bench [recorded machines folder]
// The workers bind libpernsoll.so from the program's folder or, in a build
// tree, from the interface library's build folder beside bench/.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_process.h"
#include "common/connectors/batch_control.h"
#include "tests/support/source_folder.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

struct LoopTimer : qv::BatchTimer {
  bool on = false;
  void Start() override { on = true; }
  void Stop() override { on = false; }
};

// Posts the job and ticks every 50 ms until the engine has nothing left;
// answers the seconds from the post to the last tick.
qv::InterfaceLibraryLocation Library() {
  qv::InterfaceLibraryLocation where = qv::InterfaceLibraryLocation::Default();
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe").parent_path();
  where.folders.push_back(program.parent_path() / "interface_library");
  return where;
}

double RunJob(int32_t kind, qv::BatchQuery& job) {
  LoopTimer timer;
  qv::BatchControl::Seams seams;
  seams.timer = &timer;
  seams.workers.library = Library();
  qv::BatchControl engine(seams);
  const auto start = SteadyClock::now();
  engine.HandleOrder({qv::BatchControl::kGroup, kind, 0, reinterpret_cast<std::intptr_t>(&job)});
  auto end = start;
  while (timer.on) {
    std::this_thread::sleep_for(std::chrono::milliseconds(qv::BatchControl::kTickMs));
    engine.Tick();
    if (job.JobStatus == qv::kJobFinished && end == start) end = SteadyClock::now();
  }
  return std::chrono::duration<double>(end - start).count();
}

double Floor(size_t targets) {
  return static_cast<double>((targets + qv::BatchControl::kThreadLimit - 1) / qv::BatchControl::kThreadLimit) *
         qv::BatchControl::kTickMs / 1000.0;
}

double TimeProgram(const std::vector<std::string>& args, long* lines) {
  const auto start = SteadyClock::now();
  const auto result = qv::bench::RunCountingLines(args, {"PATH=/usr/bin:/bin"});
  *lines = result.exitCode < 0 ? -1 : result.lines;
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

void PingJob() {
  std::vector<std::string> addresses;
  for (int i = 1; i <= 254; ++i) addresses.push_back("127.0.1." + std::to_string(i));
  qv::BatchQuery job;
  job.Targets = addresses;
  job.ProbeList = {qv::kProbePingWords, qv::kProbePingMarker, 1000, 127, 32};
  const double seconds = RunJob(qv::kJobProbe, job);
  int online = 0;
  for (size_t i = 0; i < addresses.size(); ++i) online += (job.Results[i * 6] & 0xFFFF) == 2 ? 1 : 0;

  std::vector<std::string> args = {"/usr/bin/fping", "-i", "1", "-t", "1000", "-r", "0", "-a"};
  args.insert(args.end(), addresses.begin(), addresses.end());
  long alive = 0;
  const double fping = std::filesystem::exists(args[0]) ? TimeProgram(args, &alive) : 0;
  std::printf("ping job, 254 loopback addresses: status=%d online=%d seconds=%.3f floor=%.3f ratio_to_floor=%.2f\n",
              job.JobStatus, online, seconds, Floor(254), seconds / Floor(254));
  if (fping > 0) {
    std::printf("fping -i 1: alive=%ld seconds=%.3f ratio_job_to_fping=%.1f ratio_floor_to_fping=%.1f\n", alive,
                fping, seconds / fping, Floor(254) / fping);
  } else {
    std::printf("fping: not installed\n");
  }
}

void PortJob() {
  qv::BatchQuery job;
  job.Targets = {"127.0.0.1"};
  job.ProbeList.push_back(4096);
  for (uint32_t port = 1; port <= 4096; ++port) job.ProbeList.push_back(port);
  const double seconds = RunJob(qv::kJobProbe, job);
  int open = 0;
  for (const uint32_t word : job.Results) open += (word & 0xFFFF) == qv::kProbePortConnected ? 1 : 0;

  long lines = 0;
  const std::vector<std::string> args = {"/usr/bin/nmap", "-sT", "-n", "-Pn", "-p", "1-4096", "-oG", "-", "127.0.0.1"};
  const double nmap = std::filesystem::exists(args[0]) ? TimeProgram(args, &lines) : 0;
  std::printf("port job, ports 1-4096 of 127.0.0.1: status=%d open=%d seconds=%.3f floor=%.3f ratio_to_floor=%.2f\n",
              job.JobStatus, open, seconds, Floor(1), seconds / Floor(1));
  if (nmap > 0) {
    std::printf("nmap -sT: seconds=%.3f ratio_job_to_nmap=%.1f ratio_floor_to_nmap=%.2f\n", nmap, seconds / nmap,
                Floor(1) / nmap);
  } else {
    std::printf("nmap: not installed\n");
  }
}

void WqlJob(const std::string& recorded) {
  ::setenv("QUORVANTIS_WMI_RECORDED", recorded.c_str(), 1);
  ::setenv("QUORVANTIS_WMI_NO_REMOTE", "1", 1);
  qv::BatchQuery job;
  job.Targets.assign(200, "pc1");
  job.Namespace = u"\\root\\cimv2";
  job.QueryText = u"SELECT * FROM Win32_Service";
  const double seconds = RunJob(qv::kJobWql, job);
  int rows = 0;
  int answered = 0;
  for (const qv::WMIBrowseObject* o = job.BrowseResults.get(); o != nullptr; o = o->next.get()) {
    rows += static_cast<int>(o->ResultLines.size());
    answered += o->State == 1 ? 1 : 0;
  }
  std::printf("WQL job, 200 targets on recorded pc1: status=%d answered=%d rows=%d seconds=%.3f items_per_second=%.1f "
              "floor=%.3f ratio_to_floor=%.2f\n",
              job.JobStatus, answered, rows, seconds, 200 / seconds, Floor(200), seconds / Floor(200));
}

}  // namespace

int main(int argc, char** argv) {
  // The recorded machines of the tests, in the tree this file was built from.
  const std::string recorded =
      argc > 1 ? argv[1]
               : (qv::test::SourceFolder() / "tests" / "data" / "wmi").string();
  PingJob();
  PortJob();
  WqlJob(recorded);
  return 0;
}
