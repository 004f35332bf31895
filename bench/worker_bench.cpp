// The scan worker, end to end:
//  1. workers per second: one worker per IP-range address of 127.0.2.0/24
//     (ping only, as a range address without monitors runs), then workers
//     for this machine through the whole audit of the local provider;
//  2. a 128-port monitor on 127.0.0.1 against `nmap -sT` on the same ports
//     (ratio worker time / nmap time).
// Usage: worker_bench [rounds]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "common/connectors/net_functions.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/worker_driver.h"
#include "platform/machine_name.h"
#include "tests/support/loopback_listener.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// Runs one worker to level 99 with every lookup "not found"; true at 99.
bool RunWorker(std::shared_ptr<qv::NetworkDevices2> node) {
  auto settings = std::make_shared<qv::WorkerSettings>();
  settings->SetDevice(nullptr);
  settings->SetDomain(nullptr);
  qv::WorkerSettings::Values values;
  values.pingTimeoutMs = 1000;
  values.hostVersionCode = 0xA000;
  settings->SetValues(values);
  auto worker = qv::ComputerFinder::Create(std::move(node), qv::TimeTag(), settings);
  const bool finished = qv::DriveWorker(
      *worker,
      [](qv::ComputerFinder& w) {
        switch (w.PendingRequest()) {
          case qv::WorkerRequest::kDeviceByName: w.AnswerDevice(nullptr); break;
          case qv::WorkerRequest::kUserByName: w.AnswerUser(nullptr); break;
          case qv::WorkerRequest::kDomain: w.AnswerDomain(nullptr); break;
          case qv::WorkerRequest::kAuditDue: w.AnswerAuditDue(true); break;
          case qv::WorkerRequest::kLoginName: w.AnswerLoginName(nullptr); break;
          case qv::WorkerRequest::kCredentials: w.AnswerCredentials(-1, nullptr, nullptr); break;
          case qv::WorkerRequest::kNone: break;
        }
      },
      std::chrono::minutes(5));
  if (finished) worker->Release();
  worker->WaitUntilEnded(std::chrono::seconds(30));
  return finished;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  if (!qv::NetFunctions().Ready()) {
    std::fprintf(stderr, "worker_bench: ICMP echo is not allowed here (see scripts/test-services.sh)\n");
    return 1;
  }

  // 1. Range addresses: ping only.
  const auto rangeStart = Clock::now();
  int rangeDone = 0;
  for (int r = 0; r < rounds; ++r) {
    for (int i = 1; i <= 254; ++i) {
      const std::string address = "127.0.2." + std::to_string(i);
      auto node = std::make_shared<qv::NetworkDevices2>(qv::kNodeTypeRangeAddress, address, 0, 0);
      node->SetIPv4(0x7F000200u + static_cast<uint32_t>(i));
      rangeDone += RunWorker(node) ? 1 : 0;
    }
  }
  const double rangeSeconds = Seconds(Clock::now() - rangeStart);

  // This machine, audited by the local provider.
  const int audits = 5 * rounds;
  const auto auditStart = Clock::now();
  int auditDone = 0;
  for (int i = 0; i < audits; ++i) {
    auto node = std::make_shared<qv::NetworkDevices2>(1, qv::SystemHostName(), 0, 0);
    auditDone += RunWorker(node) ? 1 : 0;
  }
  const double auditSeconds = Seconds(Clock::now() - auditStart);

  // 2. 128 ports of 127.0.0.1: four listen, the rest are closed.
  std::vector<std::unique_ptr<qv::test::LoopbackListener>> listeners;
  std::vector<uint16_t> ports;
  for (int i = 0; i < 4; ++i) {
    auto listener = std::make_unique<qv::test::LoopbackListener>();
    if (listener->Start([](int) {})) ports.push_back(static_cast<uint16_t>(listener->Port()));
    listeners.push_back(std::move(listener));
  }
  while (ports.size() < qv::kMonitorPortSlots) {
    const int port = qv::test::UnusedLoopbackTcpPort();
    if (port > 0 && std::find(ports.begin(), ports.end(), port) == ports.end()) {
      ports.push_back(static_cast<uint16_t>(port));
    }
  }
  std::string portList;
  for (uint16_t port : ports) portList += (portList.empty() ? "" : ",") + std::to_string(port);

  size_t closedSeen = 0;
  const auto portStart = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    auto node = std::make_shared<qv::NetworkDevices2>(qv::kNodeTypeRangeAddress, "127.0.0.1", 0, 0);
    node->SetIPv4(0x7F000001u);
    auto monitor = std::make_unique<qv::MonitorObject>();
    monitor->Image().kind = qv::kMonitorKindPort;
    for (size_t i = 0; i < ports.size(); ++i) monitor->SetPort(static_cast<int>(i), ports[i], true);
    node->monitors.push_back(std::move(monitor));
    RunWorker(node);
    const std::vector<qv::EventObject> events = node->Events();
    closedSeen = events.empty() ? 0 : events.front().Data().size();
  }
  const double workerPortSeconds = Seconds(Clock::now() - portStart) / rounds;

  const auto nmapStart = Clock::now();
  long nmapLines = 0;
  for (int r = 0; r < rounds; ++r) {
    const auto result = qv::bench::RunCountingLines(
        {"/usr/bin/nmap", "-sT", "-Pn", "-n", "-p", portList, "127.0.0.1"}, {"PATH=/usr/bin:/bin"});
    if (result.exitCode != 0) {
      std::fprintf(stderr, "worker_bench: nmap exited %d\n", result.exitCode);
      return 1;
    }
    nmapLines = result.lines;
  }
  const double nmapSeconds = Seconds(Clock::now() - nmapStart) / rounds;

  std::printf("range addresses: %d workers to level 99 in %.3f s: %.1f workers/s\n", rangeDone, rangeSeconds,
              rangeDone / rangeSeconds);
  std::printf("local audits:    %d workers to level 99 in %.3f s: %.2f workers/s\n", auditDone, auditSeconds,
              auditDone / auditSeconds);
  std::printf("128-port monitor: worker %.4f s (%zu closed ports in the event), nmap -sT %.4f s (%ld lines)\n",
              workerPortSeconds, closedSeen, nmapSeconds, nmapLines);
  std::printf("ratio worker/nmap: %.2f\n", workerPortSeconds / nmapSeconds);
  return 0;
}
