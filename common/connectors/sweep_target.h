// SweepTarget: what a NetworkSweep (network_sweep.h) found out about one
// target, handed to the code that probes that target one request at a time
// (NetFunctions::Ping, a batch worker's port list, a scan worker): the
// target stands in as that code's name resolver, ICMP echo backend and TCP
// connector. A lookup, echo request or connection that the sweep made is
// answered with what the sweep saw (each once, in the order the sweep made
// them), and
// waits for the sweep while it is still at it; the pause a series keeps
// between its echo requests was kept by the sweep and is skipped. Anything
// else (a request the sweep did not make, or that it gave up before its
// answer came) goes to the real resolver, ICMP backend and connector, so the
// code's results are what they would have been without the sweep.
//
// An echo outcome or a name lookup is replayed only while it is fresh: one
// recorded more than kLongestReplayAge before the code asks for it (the
// engine's sweep runs ahead of workers that may start minutes later in a
// long cycle) is not handed back. A stale echo sends that request and the
// rest of the series out for real; a stale lookup asks the real resolver,
// so a worker never reports a state or an address that old. Ages are read
// from the backends' clock.
//
// The sweep fills a target through the methods of its own section; the
// stand-in side is safe from any thread, and a target outlives its sweep
// for as long as someone holds it (a worker the engine let go).
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/connectors/tcp_probe.h"
#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "platform/name_resolver.h"

namespace qv {

// The real resolver, ICMP backend and connector of a sweep and its targets,
// and the socket kind each family may use, asked of the ICMP backend once.
class SweepBackends {
 public:
  // Null: the system's (the system clock).
  SweepBackends(NameResolver* resolver, IcmpEchoBackend* icmp, TcpConnector* tcp, Clock* clock = nullptr);
  NameResolver& Resolver() { return resolver_; }
  IcmpEchoBackend& Icmp() { return icmp_; }
  TcpConnector& Tcp() { return tcp_; }
  // What the targets' answers are timed with.
  Clock& Time() { return clock_; }
  IcmpProbe Probe(int family);

 private:
  NameResolver& resolver_;
  IcmpEchoBackend& icmp_;
  TcpConnector& tcp_;
  Clock& clock_;
  std::mutex lock_;
  std::optional<IcmpProbe> v4_;
  std::optional<IcmpProbe> v6_;
};

class SweepTarget : public NameResolver, public IcmpEchoBackend, public TcpConnector {
 public:
  // How old an echo outcome or a lookup may be and still be handed back:
  // short against a cycle of thousands of devices, long against the sweep
  // of one range.
  static constexpr std::chrono::seconds kLongestReplayAge{60};

  struct Lookup {
    std::string host;
    int result = 0;
    std::vector<InetAddress> addresses;
    Clock::TimePoint recorded{};  // when the answer came, by the backends' clock
  };
  struct EchoRequest {
    InetAddress to;
    std::vector<uint8_t> data;
    int hopLimit = 0;
    uint32_t timeoutMs = 0;
    std::chrono::milliseconds pauseBefore{0};  // kept after the previous request's outcome
  };
  struct Connection {
    InetAddress address;
    uint16_t port = 0;
    int timeoutMs = 0;
  };

  explicit SweepTarget(std::shared_ptr<SweepBackends> backends);
  ~SweepTarget() override;
  SweepTarget(const SweepTarget&) = delete;
  SweepTarget& operator=(const SweepTarget&) = delete;

  // --- The stand-in.
  int Resolve(const std::string& host, std::vector<InetAddress>& addresses) override;
  IcmpProbe Probe(int family) override;
  std::unique_ptr<IcmpEchoChannel> Open(int family, int& error) override;
  bool Connect(const InetAddress& address, uint16_t port, int timeoutMs) override;

  // True once every request the sweep made has its outcome, or the sweep
  // let go of the target.
  bool Settled() const;
  // The outcomes recorded so far (tests and figures).
  std::vector<IcmpEchoReply> EchoOutcomes() const;

  // --- The sweep's side.
  // What the target's requests are: the lookups made while planning them
  // (with their answers), the echo requests of one series (ended early by
  // a reply) and the connections. Wakes whoever waits for a lookup.
  void SetPlan(std::vector<Lookup> lookups, std::vector<EchoRequest> echoes, std::vector<Connection> connections);
  const std::vector<EchoRequest>& Echoes() const { return echoes_; }
  const std::vector<Connection>& Connections() const { return connections_; }
  // The outcome of echo request `index` (the next one unrecorded).
  void RecordEcho(const IcmpEchoReply& outcome);
  // No further echo request will be sent: the series ended with a reply,
  // its last request, or a family the sweep cannot send.
  void EndEchoes();
  void RecordConnection(size_t index, bool connected);
  // The sweep stops: what has no outcome yet goes to the real backends.
  void LetGo();

 private:
  class ReplayChannel;

  bool NextEchoWillCome() const;  // under lock_
  bool Fresh(Clock::TimePoint recorded) const;  // an answer recorded then may be replayed
  std::optional<IcmpEchoReply> TakeEcho(int family, const InetAddress& to, std::span<const uint8_t> data,
                                        int hopLimit, uint32_t timeoutMs);
  bool SettledLocked() const;

  std::shared_ptr<SweepBackends> backends_;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  bool planned_ = false;
  bool letGo_ = false;
  std::vector<Lookup> lookups_;
  std::vector<bool> lookupTaken_;
  std::vector<EchoRequest> echoes_;  // fixed once planned
  std::vector<IcmpEchoReply> echoOutcomes_;
  std::vector<Clock::TimePoint> echoRecorded_;  // when each outcome came
  bool echoesEnded_ = false;
  size_t replayed_ = 0;     // echo requests handed back so far
  bool diverged_ = false;   // a request differed from the sweep's: the rest go out for real
  std::vector<Connection> connections_;  // fixed once planned
  std::vector<std::optional<bool>> connected_;
  std::vector<bool> connectionTaken_;
};

}  // namespace qv
