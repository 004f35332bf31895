// Sweeps over addresses that do not answer: 127.0.1.1 to 127.0.1.254 in a
// network namespace of the benchmark's own, where the odd addresses answer
// and the even ones are dropped without a word, as a filter rule would (the
// addresses are routed over a veth pair to a second namespace that owns the
// odd ones and silently discards the rest). Three figures against their
// anchors, each the median of three rounds with the same time-out (1000 ms):
//   qvdiag batch-ping --timeout 1000           against fping -c1 -t1000
//   qvdiag batch-probe --ports 22              against nmap -sT -Pn -p 22
//                                                  --max-retries 0 --initial-rtt-timeout 1000ms
//                                                  --min-rtt-timeout 1000ms
//   a mosswick cycle over an IP-range monitor of the 254 addresses (port
//   22, the default limit of four workers; a data folder set up as `./qv run`
//   sets one up, after a first cycle that creates the database)
//                                              against nmap -sT -p 22 with the same options
// and each ratio against the goal of 1.5. nmap keeps the time-out at 1000 ms
// only with --min-rtt-timeout: without it, it shortens its waits to what the
// answering half's round trips suggest (down to 100 ms), which is not the
// same time-out; those two figures are printed as well, and the scan phase
// of such a cycle alone (in this process, 500-ms rounds).
//
// The cycle and its scan phase also print their wall time against their CPU
// time, seconds per address and the processors that stood free
// (bench_cpu.h): beyond the one time-out that the silent addresses share,
// their wall time should stay near their CPU time (and, for the phase in
// this process, the time its threads waited for a processor); the goal is
// missed when it is more than twice as long (the phase slept between its
// workers), whatever the ratio against nmap says. The cycle, another
// program, is judged only when processors stood free.
//
// Needs root (a network namespace, a veth pair, routes), `ip`, fping and
// nmap; where the machine does not allow it, it says why and exits 0.
//
// Run: build/bench/sweep_bench [rounds]. Everything lives in a scratch
// folder and in namespaces that are removed at the end.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

namespace {

constexpr int kAddresses = 254;
constexpr double kGoal = 1.5;
// The wait every silent address shares: one echo request (the engine's
// attempts for network devices) with the engine's time-out, both defaults.
constexpr double kSilentWaitSeconds = 1.0;
constexpr const char* kIp = "/usr/sbin/ip";
constexpr const char* kFping = "/usr/bin/fping";
constexpr const char* kNmap = "/usr/bin/nmap";

const std::filesystem::path& Folder() { return qv::bench::BenchFolder("sweep_bench"); }
const std::vector<std::string> kEnv = {"PATH=/usr/sbin:/usr/bin:/sbin:/bin"};

bool Run(const std::vector<std::string>& args) { return qv::bench::RunCountingLines(args, kEnv).exitCode == 0; }

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  return static_cast<bool>(out);
}

// The peer namespace (named, so that `ip -n` reaches it); removed with the
// object. The benchmark's own namespace ends with the process.
class PeerNamespace {
 public:
  PeerNamespace() : name_("qvsweep-" + std::to_string(::getpid())) { made_ = Run({kIp, "netns", "add", name_}); }
  ~PeerNamespace() {
    if (made_) Run({kIp, "netns", "del", name_});
  }
  bool Made() const { return made_; }
  const std::string& Name() const { return name_; }

 private:
  std::string name_;
  bool made_ = false;
};

// The routes and addresses of both namespaces; the reason when a step fails.
std::string SetUp(const PeerNamespace& peer) {
  const std::string& b = peer.Name();
  const std::vector<std::vector<std::string>> own = {
      {kIp, "link", "set", "lo", "up"},
      {kIp, "link", "add", "qvsw0", "type", "veth", "peer", "name", "qvsw1", "netns", b},
      {kIp, "addr", "add", "10.78.0.1/30", "dev", "qvsw0"},
      {kIp, "link", "set", "qvsw0", "up"},
      {kIp, "route", "del", "local", "127.0.0.0/8", "dev", "lo", "table", "local"},
      {kIp, "route", "add", "local", "127.0.0.0/24", "dev", "lo", "table", "local"},
      {kIp, "route", "add", "127.0.1.0/24", "via", "10.78.0.2", "dev", "qvsw0"},
  };
  for (const auto& command : own) {
    if (!Run(command)) return "`" + command[1] + " " + command[2] + "` failed in the benchmark's namespace";
  }
  // Answers from 127.0.1.x arrive over the veth: loopback sources and
  // destinations are routed there, not dropped as martians. ICMP datagram
  // sockets are allowed, as the installer allows them.
  if (!WriteFile("/proc/sys/net/ipv4/conf/qvsw0/route_localnet", "1") ||
      !WriteFile("/proc/sys/net/ipv4/ping_group_range", "0 2147483647")) {
    return "the namespace's settings cannot be written";
  }
  std::string batch = "link set lo up\naddr add 10.78.0.2/30 dev qvsw1\nlink set qvsw1 up\n"
                      "route del local 127.0.0.0/8 dev lo table local\n"
                      "route add local 127.0.0.0/24 dev lo table local\n";
  for (int i = 1; i <= kAddresses; i += 2) batch += "route add local 127.0.1." + std::to_string(i) + "/32 dev lo table local\n";
  const std::string batchFile = (Folder() / "peer.ip").string();
  if (!WriteFile(batchFile, batch) || !Run({kIp, "-n", b, "-batch", batchFile})) return "the peer namespace's routes failed";
  if (!Run({kIp, "netns", "exec", b, "/bin/sh", "-c",
            "echo 1 > /proc/sys/net/ipv4/conf/all/route_localnet && "
            "echo 1 > /proc/sys/net/ipv4/conf/qvsw1/route_localnet"})) {
    return "the peer namespace's settings cannot be written";
  }
  // 127.0.1.1 answers, 127.0.1.2 does not.
  const auto check = qv::bench::RunCountingLines({kFping, "-a", "-t", "500", "127.0.1.1", "127.0.1.2"}, kEnv);
  if (check.lines != 1) return "the namespace does not drop every second address as it should";
  return {};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

struct Figure {
  std::vector<double> seconds;
  long lines = 0;
  int exitCode = 0;
  std::vector<qv::bench::CpuFigures> cpu;  // each round's

  // The round of the median wall time.
  qv::bench::CpuFigures MedianCpu() const {
    std::vector<qv::bench::CpuFigures> sorted = cpu;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.wall < b.wall; });
    return sorted.empty() ? qv::bench::CpuFigures{} : sorted[sorted.size() / 2];
  }
};

// `inProcess`: the CPU time is this process's, else the program's that
// `run` started.
Figure Time(int rounds, const std::function<qv::bench::ProcessResult()>& run, bool inProcess = false) {
  Figure figure;
  for (int i = 0; i < rounds; ++i) {
    const qv::bench::CpuSpan span;
    const qv::bench::ProcessResult result = run();
    figure.cpu.push_back(inProcess ? span.Figures() : span.FiguresWithCpu(result.cpuSeconds));
    figure.seconds.push_back(figure.cpu.back().wall);
    figure.lines = result.lines;
    figure.exitCode = result.exitCode;
  }
  return figure;
}

// The scan phase of a cycle over an IP-range monitor of the addresses (one
// TCP port), at the default concurrency limit, with real 500-ms rounds.
qv::bench::ProcessResult RunScanPhase() {
  std::filesystem::remove(Folder() / "net.ydb");
  qv::ScanningEngine engine(qv::bench::BenchEngineSetup("bench-host"));
  std::string log;
  qv::LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, (Folder() / "net.ydb").string());
  qv::EngineData& model = engine.Model();
  model.store.discoveryOptions = 0;  // the range monitor is the only source
  model.store.logLevel = 1;
  qv::bench::AddRangeMonitor(model, 0x7F000101, 0x7F0001FE, 22);
  qv::ScanPhaseOptions options;
  options.environment.snmpPort = 1;
  qv::ScanPhase phase(engine, qv::DefaultScanPhaseHooks(), options);
  phase.ScanDevices(0);
  qv::bench::ProcessResult result;
  result.exitCode = phase.devicesDone == kAddresses ? 0 : 1;
  result.lines = static_cast<long>(phase.devicesDone);
  engine.Database().Close(true);
  return result;
}

// Cycles of the engine over the range: a data folder of their own, its
// settings and the range monitor committed as a console would (as `./qv run`
// does), one cycle that creates the database and applies the monitor, then
// the cycles timed. No figure when a step fails.
Figure MosswickCycles(int rounds) {
  const std::filesystem::path home = Folder() / "cycle";
  std::filesystem::create_directories(home);
  const std::vector<std::string> env = {"PATH=/usr/bin:/bin", "QUORVANTIS_HOME=" + home.string()};
  const std::string service = "\\Software\\KX Software\\Quorvantis Pro\\Service";
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const std::string record = (home / "range.rec").string();
  const std::vector<std::vector<std::string>> steps = {
      {QV_QVDIAG, "reg", "set", service, "DatabaseName", "s:cycle"},
      {QV_QVDIAG, "reg", "set", service, "DatabaseDir", "s:" + home.string() + "/"},
      {QV_QVDIAG, "range-monitor-record", record, "--first", "127.0.1.1", "--last", "127.0.1.254", "--port", "22",
       "--name", "Range"},
      {QV_QVDIAG, "commit", "--db", (home / "cycle.ydb").string(), "--sender", host, "--allow", host, "--kind",
       "Monitor", "--payload-file", record},
      {QV_MOSSWICK},
  };
  for (const auto& step : steps) {
    if (qv::bench::RunCountingLines(step, env).exitCode != 0) {
      std::printf("mosswick cycle: `%s` failed\n", step.size() > 1 ? step[1].c_str() : "mosswick");
      return {};
    }
  }
  return Time(rounds, [&env] { return qv::bench::RunCountingLines({QV_MOSSWICK}, env); });
}

void Print(const char* name, const Figure& ours, const char* anchorName, const Figure& anchor) {
  if (ours.seconds.empty()) return;
  const double ratio = Median(ours.seconds) / Median(anchor.seconds);
  std::printf("%s: seconds=%.2f (exit %d) %s: seconds=%.2f (exit %d) ratio=%.2f goal=%.1f %s\n", name,
              Median(ours.seconds), ours.exitCode, anchorName, Median(anchor.seconds), anchor.exitCode, ratio, kGoal,
              ratio <= kGoal ? "met" : "missed");
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (::geteuid() != 0) {
    std::printf("sweep_bench: skipped: a network namespace of its own needs root\n");
    return 0;
  }
  for (const char* tool : {kIp, kFping, kNmap}) {
    if (::access(tool, X_OK) != 0) {
      std::printf("sweep_bench: skipped: %s is not installed\n", tool);
      return 0;
    }
  }
  if (::unshare(CLONE_NEWNET) != 0) {
    std::printf("sweep_bench: skipped: no network namespace can be made here\n");
    return 0;
  }
  PeerNamespace peer;
  if (!peer.Made()) {
    std::printf("sweep_bench: skipped: `ip netns add` is not allowed here\n");
    return 0;
  }
  if (const std::string failure = SetUp(peer); !failure.empty()) {
    std::printf("sweep_bench: skipped: %s\n", failure.c_str());
    return 0;
  }
  if (!qv::bench::UseBenchDatabase(Folder())) return 1;

  std::vector<std::string> addresses;
  std::string list;
  for (int i = 1; i <= kAddresses; ++i) {
    addresses.push_back("127.0.1." + std::to_string(i));
    list += (i > 1 ? "," : "") + addresses.back();
  }
  const std::string qvdiag = QV_QVDIAG;
  const std::vector<std::string> home = {"PATH=/usr/bin:/bin", "QUORVANTIS_HOME=" + Folder().string()};
  const auto run = [](std::vector<std::string> args, std::vector<std::string> env) {
    return [args = std::move(args), env = std::move(env)] { return qv::bench::RunCountingLines(args, env); };
  };

  std::vector<std::string> fpingArgs = {kFping, "-c1", "-t1000"};
  fpingArgs.insert(fpingArgs.end(), addresses.begin(), addresses.end());
  const Figure fping = Time(rounds, run(fpingArgs, kEnv));
  const Figure batchPing = Time(rounds, run({qvdiag, "batch-ping", "--timeout", "1000", "--targets", list}, home));
  // nmap's connect scan with the same time-out (kept), with and without its
  // own ping first; and with its adaptive time-outs.
  const auto nmapRun = [&](bool ping, bool sameTimeout) {
    std::vector<std::string> args = {kNmap, "-n", "-sT", "-p", "22", "--max-retries", "0", "--initial-rtt-timeout",
                                     "1000ms"};
    if (!ping) args.push_back("-Pn");
    if (sameTimeout) args.insert(args.end(), {"--min-rtt-timeout", "1000ms"});
    args.push_back("127.0.1.1-254");
    return Time(rounds, run(args, kEnv));
  };
  const Figure nmapNoPing = nmapRun(false, true);
  const Figure batchProbe = Time(rounds, run({qvdiag, "batch-probe", "--ports", "22", "--targets", list}, home));
  const Figure nmap = nmapRun(true, true);
  const Figure cycle = MosswickCycles(rounds);
  const Figure phase = Time(rounds, RunScanPhase, true);
  const Figure nmapNoPingAdaptive = nmapRun(false, false);
  const Figure nmapAdaptive = nmapRun(true, false);

  std::printf("127.0.1.1-254, odd addresses answer, even ones are dropped silently; time-out 1000 ms; median of %d\n",
              rounds);
  Print("qvdiag batch-ping", batchPing, "fping -c1 -t1000", fping);
  Print("qvdiag batch-probe --ports 22", batchProbe, "nmap -sT -Pn -p 22", nmapNoPing);
  Print("mosswick cycle", cycle, "nmap -sT -p 22", nmap);
  Print("its scan phase alone", phase, "nmap -sT -p 22", nmap);
  std::printf("scan phase: devices done %ld of %d\n", phase.lines, kAddresses);
  if (!cycle.seconds.empty()) {
    qv::bench::PrintCpuFigures("mosswick cycle: ", cycle.MedianCpu(), kAddresses, kSilentWaitSeconds);
  }
  qv::bench::PrintCpuFigures("its scan phase alone: ", phase.MedianCpu(), kAddresses, kSilentWaitSeconds);
  std::printf("nmap with adaptive time-outs (not the same time-out): -Pn seconds=%.2f (batch-probe ratio %.2f), "
              "with ping seconds=%.2f (scan phase ratio %.2f)\n",
              Median(nmapNoPingAdaptive.seconds), Median(batchProbe.seconds) / Median(nmapNoPingAdaptive.seconds),
              Median(nmapAdaptive.seconds), Median(phase.seconds) / Median(nmapAdaptive.seconds));
  return 0;
}
