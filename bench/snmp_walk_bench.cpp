// Compares a walk of mib-2 by SNMPConnector with `snmpwalk -v1` on the same
// snmpd (started here on loopback), in one run. Prints the figures and the
// ratio connector time / snmpwalk time. Usage: snmp_walk_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_process.h"
#include "common/connectors/snmp_connector.h"
// The test agent; compiled in here because benchmarks do not link the test
// support library.
#include "tests/support/snmpd_server.h"

namespace {

using Clock = std::chrono::steady_clock;

size_t CountValues(const qv::SNMP_Entry* n) {
  size_t count = 0;
  for (; n != nullptr; n = n->Next()) {
    if ((n->flags & qv::SNMP_Entry::kGroup) == 0) ++count;
    count += CountValues(n->FirstChild());
  }
  return count;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  qv::test::SnmpdServer server;
  std::string error;
  if (!server.Start(&error)) {
    std::fprintf(stderr, "snmp_walk_bench: %s\n", error.c_str());
    return 1;
  }
  const std::string subtree = ".1.3.6.1.2.1";

  size_t connectorValues = 0;
  const auto connectorStart = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    qv::SNMPConnector snmp;
    if (snmp.Open(server.Agent(), "public", 2000, 1) != 1) {
      std::fprintf(stderr, "snmp_walk_bench: %s\n", snmp.ErrorText().c_str());
      return 1;
    }
    qv::SNMP_Entry start(subtree);
    if (snmp.Walk(start) != 1) {
      std::fprintf(stderr, "snmp_walk_bench: walk failed: %s\n", snmp.ErrorText().c_str());
      return 1;
    }
    connectorValues = CountValues(start.FirstChild());
  }
  const double connectorSeconds = Seconds(Clock::now() - connectorStart) / rounds;

  long commandValues = 0;
  const auto commandStart = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    const auto result = qv::bench::RunCountingLines(
        {"/usr/bin/snmpwalk", "-v1", "-c", "public", "-On", "-t", "2", "-r", "1", server.Agent(), subtree},
        {"MIBS=", "PATH=/usr/bin:/bin"});
    if (result.exitCode != 0) {
      std::fprintf(stderr, "snmp_walk_bench: snmpwalk exited %d\n", result.exitCode);
      return 1;
    }
    commandValues = result.lines;
  }
  const double commandSeconds = Seconds(Clock::now() - commandStart) / rounds;

  std::printf("walk of %s, %d rounds, one snmpd\n", subtree.c_str(), rounds);
  std::printf("connector: values=%zu seconds=%.4f values_per_second=%.0f\n", connectorValues, connectorSeconds,
              connectorValues / connectorSeconds);
  std::printf("snmpwalk:  values=%ld seconds=%.4f values_per_second=%.0f\n", commandValues, commandSeconds,
              commandValues / commandSeconds);
  std::printf("ratio connector/snmpwalk time=%.2f\n", connectorSeconds / commandSeconds);
  return 0;
}
