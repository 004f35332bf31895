// Pings 254 loopback addresses (127.0.1.1 to 127.0.1.254) one at a time
// through NetFunctions and compares with `fping -i 1` on the same addresses,
// in one run. Prints the figures and the ratio NetFunctions time / fping
// time. Usage: ping_bench [rounds]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_process.h"
#include "common/connectors/net_functions.h"
#include "common/records/ping_result.h"

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<std::string> addresses;
  for (int i = 1; i <= 254; ++i) addresses.push_back("127.0.1." + std::to_string(i));

  qv::NetFunctions probe;
  if (!probe.Ready()) {
    std::fprintf(stderr, "ping_bench: %s\n", qv::IcmpPermissionHint().c_str());
    return 1;
  }

  int online = 0;
  const auto ownStart = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    online = 0;
    qv::NetFunctions net;
    for (const auto& a : addresses) {
      uint16_t word = 0;
      net.Ping(a, 1000, &word, false, 1);
      online += qv::PingIsOnline(word) ? 1 : 0;
    }
  }
  const double ownSeconds = Seconds(Clock::now() - ownStart) / rounds;

  long alive = 0;
  std::vector<std::string> args = {"/usr/bin/fping", "-i", "1", "-t", "1000", "-r", "0", "-a"};
  args.insert(args.end(), addresses.begin(), addresses.end());
  const auto fpingStart = Clock::now();
  for (int r = 0; r < rounds; ++r) {
    const auto result = qv::bench::RunCountingLines(args, {"PATH=/usr/bin:/bin"});
    if (result.exitCode != 0) {
      std::fprintf(stderr, "ping_bench: fping exited %d\n", result.exitCode);
      return 1;
    }
    alive = result.lines;
  }
  const double fpingSeconds = Seconds(Clock::now() - fpingStart) / rounds;

  std::printf("254 loopback addresses, %d rounds, socket kind %s\n", rounds,
              qv::IcmpSocketKindName(qv::DefaultIcmpEcho().Probe(AF_INET).kind));
  std::printf("NetFunctions: online=%d seconds=%.4f per_address_us=%.1f\n", online, ownSeconds,
              ownSeconds * 1e6 / 254);
  std::printf("fping -i 1:   alive=%ld seconds=%.4f per_address_us=%.1f\n", alive, fpingSeconds,
              fpingSeconds * 1e6 / 254);
  std::printf("ratio NetFunctions/fping time=%.2f\n", ownSeconds / fpingSeconds);
  return 0;
}
