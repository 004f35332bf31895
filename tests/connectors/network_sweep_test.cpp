// The sweep against the one-by-one path: NetFunctions::Ping and the port
// probe run alone, and run again over what a NetworkSweep recorded for the
// same target, must give the same words, addresses, log texts and failure
// lines: on loopback (127.0.0.x and ::1, real ICMP and TCP) and against a
// scripted backend with answering, silent, unreachable and refused targets
// over two attempts. The sweep keeps the requests of all targets in flight
// together; what it did not record (a request of another shape, a backend
// without sweeps, a sweep stopped before its answers) goes to the network.
#include "common/connectors/network_sweep.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "common/connectors/net_functions.h"
#include "common/connectors/tcp_probe.h"
#include "common/records/ping_result.h"
#include "platform/unique_fd.h"
#include "tests/connectors/batch_worker_fixture.h"
#include "tests/support/fake_icmp_echo.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/loopback_listener.h"
#include "tests/support/manual_clock.h"

namespace qv {
namespace {

struct PingRequest {
  std::string host;
  int timeoutMs = 1000;
  int attempts = 1;
  bool preferIPv6 = false;
  int timeToLive = 127;
  int dataSize = 32;
};

struct PingOutcome {
  uint16_t word = 0;
  uint32_t lastIPv4 = 0;
  std::string lastIPv6;
  std::string log;
  std::string failure;
};

// One ping as every caller makes it, over the given backends; the pause
// between attempts goes to `clock`.
PingOutcome Ping(const PingRequest& request, IcmpEchoBackend* icmp, NameResolver* resolver, Clock& clock) {
  NetFunctions net(0, 0, clock);
  net.SetBackends(icmp, resolver);
  net.SetTimeToLive(request.timeToLive);
  net.SetDataSize(request.dataSize);
  PingOutcome outcome;
  outcome.word = net.Ping(request.host, request.timeoutMs, nullptr, request.preferIPv6, request.attempts);
  outcome.lastIPv4 = net.LastIPv4();
  outcome.lastIPv6 = net.LastIPv6();
  outcome.log = net.ErrorLog();
  outcome.failure = net.LastEchoFailure().Text();
  return outcome;
}

NetworkSweep::Ping PingOf(const PingRequest& request) {
  return [request](IcmpEchoBackend& icmp, NameResolver& resolver) {
    test::ManualClock clock;
    Ping(request, &icmp, &resolver, clock);
  };
}

// Every request alone, then all of them through one sweep and each run again
// over its target.
struct Compared {
  std::vector<PingOutcome> alone;
  std::vector<PingOutcome> swept;
  NetworkSweep::Figures figures;
};

Compared Compare(const std::vector<PingRequest>& requests, IcmpEchoBackend* icmp, NameResolver* resolver) {
  Compared compared;
  test::ManualClock clock;
  for (const PingRequest& request : requests) compared.alone.push_back(Ping(request, icmp, resolver, clock));
  NetworkSweep::Backends backends;
  backends.icmp = icmp;
  backends.resolver = resolver;
  NetworkSweep sweep(backends);
  std::vector<std::shared_ptr<SweepTarget>> targets;
  for (const PingRequest& request : requests) targets.push_back(sweep.AddPing(PingOf(request)));
  // The replay waits for the sweep's answers; its pauses are not kept again
  // (the manual clock would count them).
  test::ManualClock replayClock;
  for (size_t i = 0; i < requests.size(); ++i) {
    compared.swept.push_back(Ping(requests[i], targets[i].get(), targets[i].get(), replayClock));
  }
  EXPECT_EQ(replayClock.TotalSlept().count(), 0);
  for (const auto& target : targets) EXPECT_TRUE(target->Settled());
  compared.figures = sweep.Totals();
  return compared;
}

void ExpectSame(const PingOutcome& alone, const PingOutcome& swept, const std::string& host, bool sameRoundTrip) {
  SCOPED_TRACE(host);
  // Round trips are measured: on loopback they differ by a millisecond now
  // and then; the attempts and the offline bit never.
  if (sameRoundTrip) {
    EXPECT_EQ(swept.word, alone.word);
  } else {
    EXPECT_EQ(swept.word & 0xF000, alone.word & 0xF000);
    EXPECT_LE(swept.word & 0x0FFF, 50);
  }
  EXPECT_EQ(swept.lastIPv4, alone.lastIPv4);
  EXPECT_EQ(swept.lastIPv6, alone.lastIPv6);
  EXPECT_EQ(swept.log, alone.log);
  EXPECT_EQ(swept.failure, alone.failure);
}

// Both kinds of socket where this process may use them.
class LoopbackSweepTest : public ::testing::TestWithParam<IcmpSocketChoice> {};

TEST_P(LoopbackSweepTest, PingsEqualThoseSentAlone) {
  LinuxIcmpEcho icmp(GetParam());
  if (icmp.Probe(AF_INET).kind == IcmpSocketKind::kNone) GTEST_SKIP() << IcmpPermissionHint();
  std::vector<PingRequest> requests;
  for (const std::string host : {"127.0.0.1", "127.0.0.2", "127.0.1.9", "127.0.0.1", "no-such-host.invalid"}) {
    requests.push_back({host});
  }
  requests.push_back({"127.0.0.3", 1000, 1, false, 64, 1200});  // another hop limit and size
  requests.push_back({"127.0.0.4", 1000, 2, false});
  if (icmp.Probe(AF_INET6).kind != IcmpSocketKind::kNone) {
    requests.push_back({"::1"});
    requests.push_back({"::1", 1000, 2, true});
  }
  const Compared compared = Compare(requests, &icmp, nullptr);
  for (size_t i = 0; i < requests.size(); ++i) {
    ExpectSame(compared.alone[i], compared.swept[i], requests[i].host, false);
    if (requests[i].host != "no-such-host.invalid") {
      EXPECT_FALSE(PingIsOffline(compared.alone[i].word));
    }
  }
  // Every request but the unresolvable name's went out on the sweep's
  // sockets and was answered there.
  EXPECT_EQ(compared.figures.echoesSent, requests.size() - 1);
  EXPECT_EQ(compared.figures.echoAnswers, requests.size() - 1);
}

INSTANTIATE_TEST_SUITE_P(Sockets, LoopbackSweepTest,
                         ::testing::Values(IcmpSocketChoice::kDatagramOnly, IcmpSocketChoice::kRawOnly),
                         [](const auto& info) {
                           return info.param == IcmpSocketChoice::kDatagramOnly ? "Datagram" : "Raw";
                         });

// A scripted network: .1 and .3 answer in 7 ms, .2 and .4 stay silent, .5 is
// unreachable, .6 is refused by the system; 2001:db8::1 answers, 2001:db8::2
// is silent; "gone" does not resolve.
class ScriptedSweepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    icmp_.answerFor = [](const InetAddress& to) {
      const uint8_t last = to.IsV4() ? to.bytes[3] : to.bytes[15];
      switch (last) {
        case 1: case 3: return test::FakeIcmpEcho::Reply(7);
        case 5: return test::FakeIcmpEcho::Unreachable();
        case 6: {
          IcmpEchoReply refused;
          refused.error = EINVAL;
          return refused;
        }
        default: return test::FakeIcmpEcho::Silence();
      }
    };
    names_.Add("web", {"192.0.2.1"});
    names_.Add("v6host", {"2001:db8::1"});
    names_.Add("v6silent", {"2001:db8::2"});
  }

  // A sweep timed by `clock` that has pinged `request` for two targets,
  // both answered: one is asked again within the replay bound, the other
  // past it.
  struct AnsweredTwice {
    std::unique_ptr<NetworkSweep> sweep;
    std::shared_ptr<SweepTarget> fresh;
    std::shared_ptr<SweepTarget> stale;
  };
  AnsweredTwice SweepTwice(test::ManualClock& clock, const PingRequest& request) {
    NetworkSweep::Backends backends;
    backends.icmp = &icmp_;
    backends.resolver = &names_;
    backends.clock = &clock;
    AnsweredTwice made{std::make_unique<NetworkSweep>(backends), nullptr, nullptr};
    struct Answers {
      std::promise<void> both;
      std::atomic<int> count{0};
    };
    const auto answers = std::make_shared<Answers>();
    const auto done = [answers](SweepTarget&) {
      if (++answers->count == 2) answers->both.set_value();
    };
    made.fresh = made.sweep->AddPing(PingOf(request), done);
    made.stale = made.sweep->AddPing(PingOf(request), done);
    answers->both.get_future().wait();
    return made;
  }

  test::FakeIcmpEcho icmp_;
  test::FakeNameResolver names_;
};

TEST_F(ScriptedSweepTest, EveryOutcomeEqualsThePathAlone) {
  std::vector<PingRequest> requests;
  for (int attempts : {1, 2}) {
    for (const std::string host : {"192.0.2.1", "192.0.2.2", "192.0.2.3", "192.0.2.4", "192.0.2.5", "192.0.2.6",
                                   "web", "v6host", "v6silent", "gone", "2001:db8::2"}) {
      requests.push_back({host, 60, attempts});
    }
  }
  requests.push_back({"v6host", 60, 1, true});
  requests.push_back({"web", 60, 1, true});
  const Compared compared = Compare(requests, &icmp_, &names_);
  for (size_t i = 0; i < requests.size(); ++i) {
    ExpectSame(compared.alone[i], compared.swept[i], requests[i].host, true);
  }
  // The two paths made as many requests (the sweep counts as sent those the
  // system took: not the three to .6); all of the sweep's went on one
  // channel per family.
  EXPECT_EQ(icmp_.Requests().size(), 2 * (compared.figures.echoesSent + 3));
  EXPECT_EQ(icmp_.sweepChannelsOpened, 2);
}

TEST_F(ScriptedSweepTest, ARequestTheSweepDidNotMakeGoesToTheNetwork) {
  NetworkSweep::Backends backends;
  backends.icmp = &icmp_;
  backends.resolver = &names_;
  NetworkSweep sweep(backends);
  const PingRequest planned{"192.0.2.1", 60};
  std::promise<void> answered;
  std::shared_ptr<SweepTarget> target = sweep.AddPing(PingOf(planned), [&](SweepTarget&) { answered.set_value(); });
  answered.get_future().wait();
  // The code pings with another time to live than the sweep did.
  PingRequest other = planned;
  other.timeToLive = 9;
  test::ManualClock clock;
  const PingOutcome outcome = Ping(other, target.get(), target.get(), clock);
  EXPECT_FALSE(PingIsOffline(outcome.word));
  const std::vector<test::FakeIcmpEcho::Request> sent = icmp_.Requests();
  ASSERT_EQ(sent.size(), 2u);  // the sweep's, then the code's own
  EXPECT_EQ(sent[1].hopLimit, 9);
  // A name it did not look up is asked of the real resolver.
  std::vector<InetAddress> found;
  EXPECT_EQ(target->Resolve("web", found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Text(), "192.0.2.1");
}

TEST_F(ScriptedSweepTest, ABackendWithoutSweepsLeavesThePingsToTheCode) {
  icmp_.answerFor = nullptr;  // a scripted backend of one request at a time
  icmp_.AddReply(4);
  icmp_.AddTimeout();
  NetworkSweep::Backends backends;
  backends.icmp = &icmp_;
  backends.resolver = &names_;
  NetworkSweep sweep(backends);
  std::shared_ptr<SweepTarget> target = sweep.AddPing(PingOf({"192.0.2.1", 60, 2}));
  test::ManualClock clock;
  const PingOutcome outcome = Ping({"192.0.2.1", 60, 2}, target.get(), target.get(), clock);
  EXPECT_EQ(PingMilliseconds(outcome.word), 4);
  EXPECT_EQ(icmp_.sweepChannelsOpened, 0);
  EXPECT_EQ(icmp_.Requests().size(), 1u);
}

TEST_F(ScriptedSweepTest, AStoppedSweepLetsItsTargetsGo) {
  auto sweep = std::make_unique<NetworkSweep>(NetworkSweep::Backends{&icmp_, &names_, nullptr});
  // Silent, with a time-out far beyond the test.
  std::shared_ptr<SweepTarget> target = sweep->AddPing(PingOf({"192.0.2.2", 600000}));
  sweep->Stop();
  EXPECT_TRUE(target->Settled());
  // The code's own ping goes out (the script answers it at once).
  icmp_.answerFor = [](const InetAddress&) { return test::FakeIcmpEcho::Reply(2); };
  test::ManualClock clock;
  EXPECT_EQ(PingMilliseconds(Ping({"192.0.2.2", 600000}, target.get(), target.get(), clock).word), 2);
  // A sweep that has stopped takes nothing more.
  std::shared_ptr<SweepTarget> late = sweep->AddPing(PingOf({"192.0.2.1", 60}));
  EXPECT_TRUE(late->Settled());
}

// A worker that starts long after the sweep recorded its node's answer (a
// cycle of thousands of devices under a small worker limit) pings again: an
// outcome is replayed only up to SweepTarget::kLongestReplayAge after it
// came, by the sweep's clock.
TEST_F(ScriptedSweepTest, AnAnswerOlderThanTheBoundIsAskedAgain) {
  test::ManualClock clock;
  const PingRequest request{"192.0.2.1", 60};
  const AnsweredTwice sweep = SweepTwice(clock, request);
  const std::shared_ptr<SweepTarget>& fresh = sweep.fresh;
  const std::shared_ptr<SweepTarget>& stale = sweep.stale;
  ASSERT_EQ(icmp_.Requests().size(), 2u);
  // The address has gone silent since.
  icmp_.answerFor = [](const InetAddress&) { return test::FakeIcmpEcho::Silence(); };

  clock.Advance(SweepTarget::kLongestReplayAge);
  test::ManualClock pauses;
  const PingOutcome replayed = Ping(request, fresh.get(), fresh.get(), pauses);
  EXPECT_FALSE(PingIsOffline(replayed.word)) << "an answer just within the bound is replayed";
  EXPECT_EQ(icmp_.Requests().size(), 2u);

  clock.Advance(std::chrono::seconds(1));
  const PingOutcome askedAgain = Ping(request, stale.get(), stale.get(), pauses);
  EXPECT_TRUE(PingIsOffline(askedAgain.word)) << "the stale reply is not taken";
  EXPECT_EQ(icmp_.Requests().size(), 3u);
}

// A name the sweep looked up is handed back by the same bound: one looked
// up 59 s before the code asks is replayed, one 61 s before is asked of the
// resolver again (the name has moved since).
TEST_F(ScriptedSweepTest, ALookupOlderThanTheBoundIsAskedAgain) {
  test::ManualClock clock;
  const PingRequest request{"web", 60};
  const AnsweredTwice sweep = SweepTwice(clock, request);
  const std::shared_ptr<SweepTarget>& fresh = sweep.fresh;
  const std::shared_ptr<SweepTarget>& stale = sweep.stale;
  const size_t askedBySweep = names_.asked.size();
  names_.names["web"] = {InetAddress::FromText("192.0.2.9")};

  std::vector<InetAddress> found;
  clock.Advance(std::chrono::seconds(59));
  EXPECT_EQ(fresh->Resolve("web", found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Text(), "192.0.2.1") << "a lookup within the bound is replayed";
  EXPECT_EQ(names_.asked.size(), askedBySweep);

  clock.Advance(std::chrono::seconds(2));
  EXPECT_EQ(stale->Resolve("web", found), 0);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].Text(), "192.0.2.9") << "a lookup past the bound is asked again";
  EXPECT_EQ(names_.asked.size(), askedBySweep + 1);
}

// The echo requests in flight at once follow the limit the sweep was made
// with (the engine's: kEchoesPerWorker per worker thread, at most
// kEchoesInFlight), so a limit of one worker keeps a slow site quiet.
TEST_F(ScriptedSweepTest, TheEchoesInFlightFollowTheLimit) {
  const struct {
    int64_t workers;
    size_t echoes;
  } limits[] = {{-1, 64}, {0, 64}, {1, 64}, {4, 256}, {8, 512}, {128, 512}, {1LL << 40, 512}};
  for (const auto& l : limits) EXPECT_EQ(NetworkSweep::EchoesInFlightFor(l.workers), l.echoes) << l.workers;

  for (const size_t limit : {size_t{1}, size_t{3}}) {
    SCOPED_TRACE(limit);
    test::FakeIcmpEcho icmp;
    icmp.answerFor = [](const InetAddress& to) {
      return to.bytes[3] % 2 == 0 ? test::FakeIcmpEcho::Silence() : test::FakeIcmpEcho::Reply(3);
    };
    constexpr int kTargets = 40;  // every second one silent for 20 ms
    std::promise<void> settled;
    std::atomic<int> done{0};
    {
      NetworkSweep::Backends backends;
      backends.icmp = &icmp;
      backends.resolver = &names_;
      NetworkSweep sweep(backends, limit);
      for (int i = 1; i <= kTargets; ++i) {
        sweep.AddPing(PingOf({"192.0.2." + std::to_string(i), i % 2 == 0 ? 20 : 60}), [&](SweepTarget&) {
          if (++done == kTargets) settled.set_value();
        });
      }
      settled.get_future().wait();
      EXPECT_EQ(sweep.Totals().echoesSent, static_cast<uint64_t>(kTargets));
    }
    EXPECT_EQ(icmp.MaxInFlight(), limit);
  }
}

// The connects in flight follow the descriptor limit: what it leaves after
// the reserve, never below the floor nor above the cap.
TEST(NetworkSweepTest, TheConnectionBudgetFollowsTheDescriptorLimit) {
  const struct {
    uint64_t limit;
    size_t budget;
  } cases[] = {
      {0, NetworkSweep::kLeastConnectionBudget},  {64, NetworkSweep::kLeastConnectionBudget},
      {100, 36},                                  {512, 448},
      {1024, 896},                                {4096, 3584},
      {20000, NetworkSweep::kConnectionBudget},   {uint64_t{1} << 40, NetworkSweep::kConnectionBudget},
  };
  for (const auto& c : cases) EXPECT_EQ(NetworkSweep::ConnectionBudgetFor(c.limit), c.budget) << c.limit;
}

// Open, refused and silent ports (a full accept queue drops the connect
// without a word until the time-out), a port listed twice and entries that
// are no port.
TEST(NetworkSweepTest, PortListsEqualTheProbesAlone) {
  int port = 0;
  UniqueFd listener(test::BindLoopback(SOCK_STREAM, port));
  ASSERT_TRUE(listener.IsOpen());
  ASSERT_EQ(::listen(listener.Get(), 16), 0);
  const int closed = test::UnusedLoopbackTcpPort();
  test::SilentLoopbackPort silent;
  ASSERT_NE(silent.Port(), 0);
  const std::vector<uint32_t> ports = {static_cast<uint32_t>(port), static_cast<uint32_t>(closed),
                                       static_cast<uint32_t>(port), static_cast<uint32_t>(silent.Port()), 0, 0x10000};
  constexpr int kTimeoutMs = 300;
  const std::vector<std::string> hosts = {"127.0.0.1", "localhost", "no-such-host.invalid"};
  NetworkSweep sweep;
  std::vector<std::shared_ptr<SweepTarget>> targets;
  for (const std::string& host : hosts) targets.push_back(sweep.AddPorts(host, ports, kTimeoutMs));
  for (size_t t = 0; t < targets.size(); ++t) {
    SCOPED_TRACE(hosts[t]);
    // The probe list as a batch worker runs it: the host resolved once, its
    // first address probed on each port.
    std::vector<InetAddress> addresses;
    if (targets[t]->Resolve(hosts[t], addresses) != 0) {
      EXPECT_EQ(t, 2u);
      continue;
    }
    ASSERT_FALSE(addresses.empty());
    for (size_t p = 0; p < 4; ++p) {
      const auto probed = static_cast<uint16_t>(ports[p]);
      const bool alone = TcpProbe(addresses.front(), probed, kTimeoutMs);
      EXPECT_EQ(targets[t]->Connect(addresses.front(), probed, kTimeoutMs), alone) << probed;
      if (t == 0) {
        EXPECT_EQ(alone, p == 0 || p == 2) << probed;
      }
    }
    EXPECT_TRUE(targets[t]->Settled());
  }
  // Two targets resolved; each probed four ports (0 and 65536 are none).
  EXPECT_EQ(sweep.Totals().connections, 8u);
}

}  // namespace
}  // namespace qv
