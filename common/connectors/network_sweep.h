// NetworkSweep: the waits of many targets overlap. Where a worker per target
// would send one echo request or open one connection and wait out its
// time-out before the next, a sweep keeps the requests of every target in
// flight at once: one ICMP sweep socket per family (replies matched by
// identifier and sequence number), non-blocking TCP connects under a
// descriptor budget, all on one thread. A silent address then costs one
// time-out for the whole sweep, not one per worker.
//
// What a target's requests are is found by running the target's own probe
// code once over stand-ins that answer nothing (a "plan"): the lookups it
// makes, the echo requests of its series with their data, hop limit,
// time-out and the pause between them. The sweep then sends that series (it
// ends at the first reply, as the code's own does) and records each
// outcome in the target (sweep_target.h), which hands them back when the
// code runs for real over it. So the sweep knows nothing of how a ping is
// made, and the code's results (words, texts, counts) are those of the
// one-by-one path; anything the sweep did not record goes to the network.
//
// Threads: the sweep's own thread sends and receives; a few helper threads
// run the plans (name lookups may block) and the targets' done callbacks.
// Both start with the first target. Stop (and the destructor) lets go of
// every target not yet settled (its waits end, its requests go out for
// real), drops the plans and done calls not yet run, and joins the threads.
//
// At most the sweep's echo limit (kEchoesInFlight unless the maker gives
// fewer: the engine's follows its worker limit, EchoesInFlightFor, so a
// site that allows one worker is not sent hundreds of pings at once) echo
// requests are in flight at once, and as many
// connections as the descriptor budget allows (ConnectionBudgetFor: the
// process's descriptor limit less a reserve for everything else it opens,
// at most kConnectionBudget), so that a large range never floods the
// socket's buffers or runs the process out of descriptors.
//
// Thread-safety: Add... and Stop are safe from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/connectors/sweep_target.h"

namespace qv {

class NetworkSweep {
 public:
  static constexpr size_t kEchoesInFlight = 512;
  // Echo requests in flight per worker thread (EchoesInFlightFor).
  static constexpr size_t kEchoesPerWorker = 64;
  static constexpr size_t kConnectionBudget = 4096;
  // Descriptors the budget leaves to the rest of the process: this many, or
  // an eighth of the limit when that is more.
  static constexpr size_t kDescriptorReserve = 64;
  static constexpr size_t kLeastConnectionBudget = 16;
  static constexpr size_t kHelperThreads = 8;

  struct Backends {
    IcmpEchoBackend* icmp = nullptr;   // null: the system's
    NameResolver* resolver = nullptr;  // null: the system's
    TcpConnector* tcp = nullptr;       // null: TcpProbe
    Clock* clock = nullptr;            // the answers' ages; null: the system clock
  };
  // Runs a target's ping over the given stand-ins.
  using Ping = std::function<void(IcmpEchoBackend& icmp, NameResolver& resolver)>;
  // Called once the target is settled, on a helper thread.
  using Done = std::function<void(SweepTarget& target)>;

  struct Figures {
    uint64_t echoesSent = 0;
    uint64_t echoAnswers = 0;
    uint64_t connections = 0;
  };

  // The connections in flight at once under a descriptor limit of
  // `softLimit` (RLIMIT_NOFILE's soft value).
  static size_t ConnectionBudgetFor(uint64_t softLimit);
  // The echo requests in flight at once for a limit of `workerThreads`
  // concurrent workers (at least one): kEchoesPerWorker for each, at most
  // kEchoesInFlight.
  static size_t EchoesInFlightFor(int64_t workerThreads);

  NetworkSweep();  // the system's backends
  // `echoesInFlight`: at least 1, at most kEchoesInFlight.
  explicit NetworkSweep(Backends backends, size_t echoesInFlight = kEchoesInFlight);
  ~NetworkSweep();
  NetworkSweep(const NetworkSweep&) = delete;
  NetworkSweep& operator=(const NetworkSweep&) = delete;

  // A target whose echo requests are those `ping` makes.
  std::shared_ptr<SweepTarget> AddPing(Ping ping, Done done = {});
  // A target whose host is looked up and whose first address is connected
  // to on each port of the list (entries 1 to 65535; others are skipped)
  // within the time-out.
  std::shared_ptr<SweepTarget> AddPorts(const std::string& host, const std::vector<uint32_t>& ports, int timeoutMs,
                                        Done done = {});
  void Stop();
  Figures Totals() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qv
