#include "common/connectors/net_functions.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "common/records/ping_result.h"
#include "tests/support/fake_icmp_echo.h"
#include "tests/support/fake_name_resolver.h"
#include "tests/support/manual_clock.h"

namespace qv {
namespace {

using namespace std::chrono_literals;
using test::FakeIcmpEcho;
using test::FakeNameResolver;
using test::ManualClock;

// A scripted backend whose time-outs last their whole time-out on a manual
// clock, as a real echo without an answer does.
class ClockedIcmp : public IcmpEchoBackend {
 public:
  ClockedIcmp(IcmpEchoBackend& inner, ManualClock& clock) : inner_(inner), clock_(clock) {}
  IcmpProbe Probe(int family) override { return inner_.Probe(family); }
  std::unique_ptr<IcmpEchoChannel> Open(int family, int& error) override {
    auto channel = inner_.Open(family, error);
    if (!channel) return nullptr;
    return std::make_unique<Channel>(std::move(channel), clock_);
  }

 private:
  class Channel : public IcmpEchoChannel {
   public:
    Channel(std::unique_ptr<IcmpEchoChannel> inner, ManualClock& clock) : inner_(std::move(inner)), clock_(clock) {}
    IcmpSocketKind Kind() const override { return inner_->Kind(); }
    IcmpEchoReply Echo(const InetAddress& to, std::span<const uint8_t> data, int hopLimit,
                       uint32_t timeoutMs) override {
      const IcmpEchoReply reply = inner_->Echo(to, data, hopLimit, timeoutMs);
      if (reply.status == IcmpEchoStatus::kTimedOut) clock_.Advance(std::chrono::milliseconds(timeoutMs));
      return reply;
    }

   private:
    std::unique_ptr<IcmpEchoChannel> inner_;
    ManualClock& clock_;
  };
  IcmpEchoBackend& inner_;
  ManualClock& clock_;
};

class NetFunctionsFake : public ::testing::Test {
 protected:
  NetFunctionsFake() {
    net.SetBackends(&icmp, &resolver);
    resolver.Add("v4host", {"127.0.0.5"});
    resolver.Add("v6host", {"::1"});
    resolver.Add("dualhost", {"::1", "127.0.0.1"});
  }
  FakeIcmpEcho icmp;
  FakeNameResolver resolver;
  ManualClock clock;
  NetFunctions net{7, 9, clock};
};

TEST(NetFunctions, ConstructionAndWinsockFlags) {
  NetFunctions net(11, 22);
  EXPECT_EQ(net.CallerA(), 11);
  EXPECT_EQ(net.CallerB(), 22);
  EXPECT_EQ(net.TimeToLive(), 127);
  EXPECT_EQ(net.DataSize(), 32);
  EXPECT_FALSE(net.IcmpBound());
  EXPECT_FALSE(net.WinsockStarted());
  EXPECT_EQ(net.LastIPv4(), 0u);
  EXPECT_EQ(net.StartWinsock(), 1);
  EXPECT_EQ(net.StartWinsock(), 0);
  EXPECT_EQ(net.StopWinsock(), 1);
  EXPECT_EQ(net.StopWinsock(), 0);
}

TEST_F(NetFunctionsFake, BindAndUnbindAnswers) {
  EXPECT_EQ(net.BindIcmp(), 3);  // this call started Winsock
  EXPECT_TRUE(net.IcmpBound());
  EXPECT_EQ(net.IcmpKind(), IcmpSocketKind::kDatagram);
  EXPECT_EQ(net.BindIcmp(), 0);
  EXPECT_EQ(net.UnbindIcmp(true), 3);  // 2 x StopWinsock() + 1
  EXPECT_FALSE(net.WinsockStarted());
  EXPECT_EQ(net.UnbindIcmp(true), 0);
  net.StartWinsock();
  EXPECT_EQ(net.BindIcmp(), 1);  // Winsock was already running
  EXPECT_EQ(net.UnbindIcmp(false), 1);
  EXPECT_TRUE(net.WinsockStarted());
  EXPECT_TRUE(net.ErrorLog().empty());
}

TEST_F(NetFunctionsFake, NoIcmpPermission) {
  icmp.kindV4 = IcmpSocketKind::kNone;
  icmp.kindV6 = IcmpSocketKind::kNone;
  icmp.refusal = EACCES;
  EXPECT_FALSE(net.Ready());
  EXPECT_EQ(net.BindIcmp(), -1);
  EXPECT_FALSE(net.IcmpBound());
  EXPECT_FALSE(net.WinsockStarted());  // stopped again: this call had started it
  EXPECT_EQ(net.ErrorLog().rfind("Ping: Could not load ICMP\r\nPing: ", 0), 0u) << net.ErrorLog();
  EXPECT_NE(net.ErrorLog().find("net.ipv4.ping_group_range"), std::string::npos);
  EXPECT_NE(net.ErrorLog().find("cap_net_raw"), std::string::npos);

  net.ErrorLog().clear();
  uint16_t word = 0;
  EXPECT_EQ(net.PingIPv4("v4host", 100, nullptr, 2), -1);
  EXPECT_EQ(net.Ping("v4host", 100, &word, false, 2), 0x9000);  // offline, attempts 0 -> 1
  EXPECT_EQ(word, 0x9000);
  EXPECT_TRUE(icmp.requests.empty());

  net.ErrorLog().clear();
  EXPECT_EQ(net.PingIPv6("v6host", 100, nullptr, 2), -5);
  EXPECT_EQ(net.ErrorLog().rfind("ERROR - IcmpCreateFile() failed. Ping: ", 0), 0u) << net.ErrorLog();
  EXPECT_NE(net.ErrorLog().find("ping_group_range"), std::string::npos);
  EXPECT_EQ(net.LastIPv6(), "");

  // A refusal that is not about permission is the binding failure.
  net.ErrorLog().clear();
  icmp.refusal = EMFILE;
  EXPECT_EQ(net.BindIcmp(), -2);
  EXPECT_EQ(net.ErrorLog().rfind("Ping: Binding to ICMP failed\r\nError: socket failed, code: 24 [", 0), 0u)
      << net.ErrorLog();
}

TEST_F(NetFunctionsFake, PingWordOfOutcomes) {
  struct Case {
    const char* name;
    std::vector<int> script;  // >= 0 reply with that round trip; -1 time-out; -2 unreachable
    int attempts;
    uint16_t word;
    size_t requests;
  };
  const std::vector<Case> cases = {
      {"first reply", {12}, 3, 0x100C, 1},
      {"reply on the second attempt", {-1, 5}, 3, 0x2005, 2},
      {"unreachable, then reply", {-2, 0}, 2, 0x2000, 2},
      {"round trip capped", {5000}, 1, 0x1FFF, 1},
      {"round trip exactly at the cap", {4095}, 1, 0x1FFF, 1},
      {"no answer", {-1, -1}, 2, 0xA000, 2},
      {"every answer unreachable", {-2, -2}, 2, 0xA000, 2},
      {"zero attempts", {}, 0, 0x9000, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    icmp.script.clear();
    icmp.requests.clear();
    for (const int s : c.script) {
      if (s >= 0) icmp.AddReply(static_cast<uint32_t>(s));
      if (s == -1) icmp.AddTimeout();
      if (s == -2) icmp.AddUnreachable();
    }
    uint16_t word = 0xFFFF;
    EXPECT_EQ(net.Ping("127.0.0.5", 200, &word, false, c.attempts), c.word);
    EXPECT_EQ(word, c.word);
    EXPECT_EQ(icmp.requests.size(), c.requests);
    EXPECT_EQ(net.LastIPv4(), inet_addr("127.0.0.5"));
    EXPECT_EQ(net.LastIPv6(), "");
  }
}

TEST_F(NetFunctionsFake, ErrorLogLines) {
  icmp.AddTimeout();
  icmp.AddUnreachable(EHOSTUNREACH);
  icmp.AddReply(5000);
  int32_t counter = 0;
  EXPECT_EQ(net.PingIPv4("v4host", 100, &counter, 3), 4095);
  EXPECT_EQ(counter, 3);
  const std::string& log = net.ErrorLog();
  EXPECT_EQ(log.rfind("Error: ping failed, code: 110 [Connection timed out]\r\n", 0), 0u) << log;
  EXPECT_NE(log.find("]\r\nPing: Timeout (1,#113), v4host\r\nError: ping failed, code: 5000 ["), std::string::npos)
      << log;
  EXPECT_EQ(log.substr(log.size() - 3), "]\r\n");

  EXPECT_EQ(net.LogError(2, "OpenEnum"), 2);
  EXPECT_NE(net.ErrorLog().find("Error: OpenEnum failed, code: 2 ["), std::string::npos);
  EXPECT_EQ(net.LogError(1208, "OpenEnum"), 1208);
}

TEST_F(NetFunctionsFake, RequestsCarryDataSizeAndTimeToLive) {
  for (const int size : {0, 1, 3, 32, 65536 + 2}) {
    SCOPED_TRACE(size);
    icmp.requests.clear();
    net.SetDataSize(size);
    net.SetTimeToLive(256 + 64);
    icmp.AddReply(1);
    net.PingIPv4("v4host", 250, nullptr, 1);
    ASSERT_EQ(icmp.requests.size(), 1u);
    const auto& r = icmp.requests[0];
    EXPECT_EQ(r.data, std::vector<uint8_t>(static_cast<size_t>(size & 0xFFFF), 0x55));
    EXPECT_EQ(r.hopLimit, 64);
    EXPECT_EQ(r.timeoutMs, 250u);
    EXPECT_EQ(r.to, InetAddress::FromText("127.0.0.5"));
  }
  // IPv6 requests carry no data and hop limit 255 whatever the object says.
  icmp.requests.clear();
  icmp.AddReply(1);
  EXPECT_EQ(net.PingIPv6("v6host", 250, nullptr, 1), 1);
  ASSERT_EQ(icmp.requests.size(), 1u);
  EXPECT_TRUE(icmp.requests[0].data.empty());
  EXPECT_EQ(icmp.requests[0].hopLimit, 255);
}

TEST_F(NetFunctionsFake, PauseOnlyBetweenIPv4Attempts) {
  struct Case {
    const char* name;
    std::vector<int> script;  // >= 0 reply with that round trip; -1 time-out
    int attempts;
    std::vector<Clock::Duration> sleeps;
  };
  const std::vector<Case> cases = {
      {"no answer to three", {}, 3, {1000ms, 1000ms}},  // none after the last attempt
      {"a reply ends the loop before any pause", {3}, 3, {}},
      {"a reply on the second attempt", {-1, 3}, 3, {1000ms}},
      {"one attempt", {}, 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ManualClock own;
    NetFunctions timed(0, 0, own);
    timed.SetBackends(&icmp, &resolver);
    icmp.script.clear();
    for (const int s : c.script) {
      if (s >= 0) icmp.AddReply(static_cast<uint32_t>(s));
      if (s == -1) icmp.AddTimeout();
    }
    timed.PingIPv4("v4host", 50, nullptr, c.attempts);
    EXPECT_EQ(own.Sleeps(), c.sleeps);
  }

  // IPv6 attempts follow each other at once.
  icmp.requests.clear();
  EXPECT_EQ(net.PingIPv6("v6host", 50, nullptr, 3), -1);
  EXPECT_TRUE(clock.Sleeps().empty());
  EXPECT_EQ(icmp.requests.size(), 3u);
  EXPECT_NE(net.ErrorLog().find("ERROR - 110ERROR - 110ERROR - 110"), std::string::npos) << net.ErrorLog();
}

TEST_F(NetFunctionsFake, APingTakesItsTimeOutsAndThePausesBetween) {
  ClockedIcmp clocked(icmp, clock);
  net.SetBackends(&clocked, &resolver);
  const auto start = clock.Steady();
  EXPECT_EQ(net.Ping("v4host", 300, nullptr, false, 3), 0xB000);
  EXPECT_EQ(clock.Steady() - start, 3 * 300ms + 2 * 1000ms);
}

TEST_F(NetFunctionsFake, FamilySwitch) {
  // IPv4 first, name resolves to IPv6: only the IPv6 requests count.
  icmp.AddTimeout();
  icmp.AddReply(7);
  uint16_t word = 0;
  net.Ping("v6host", 100, &word, false, 3);
  EXPECT_EQ(word, 0x2007);
  EXPECT_EQ(net.LastIPv4(), 0u);
  EXPECT_EQ(net.LastIPv6(), "0:0:0:0:0:0:0:1");
  EXPECT_NE(net.ErrorLog().find("Resolved as a IPv6 address. "), std::string::npos);
  ASSERT_EQ(icmp.requests.size(), 2u);
  EXPECT_TRUE(icmp.requests[0].to.IsV6());
  EXPECT_TRUE(net.IcmpBound());  // the binding made before the switch stays

  // IPv6 first, name resolves to IPv4.
  icmp.requests.clear();
  net.ErrorLog().clear();
  icmp.AddReply(4);
  net.Ping("v4host", 100, &word, true, 3);
  EXPECT_EQ(word, 0x1004);
  EXPECT_EQ(net.LastIPv4(), inet_addr("127.0.0.5"));
  EXPECT_EQ(net.LastIPv6(), "");
  EXPECT_EQ(net.ErrorLog(), "Resolved as a IPv4 address. ");

  // A name with both families: the first answer decides.
  icmp.requests.clear();
  icmp.AddReply(2);
  net.Ping("dualhost", 100, &word, false, 1);
  EXPECT_EQ(word, 0x1002);
  ASSERT_EQ(icmp.requests.size(), 1u);
  EXPECT_TRUE(icmp.requests[0].to.IsV6());
}

// A resolver whose answer changes between the two look-ups of one ping.
class FlippingResolver : public NameResolver {
 public:
  int calls = 0;
  int Resolve(const std::string&, std::vector<InetAddress>& addresses) override {
    addresses = {InetAddress::FromText(calls++ % 2 == 0 ? "::1" : "127.0.0.1")};
    return 0;
  }
};

TEST_F(NetFunctionsFake, BothFamiliesSwitchingIsOffline) {
  FlippingResolver flipping;
  net.SetBackends(&icmp, &flipping);
  uint16_t word = 0;
  net.Ping("either", 100, &word, false, 2);
  EXPECT_EQ(word, 0x9000);
  EXPECT_TRUE(icmp.requests.empty());
}

TEST_F(NetFunctionsFake, UnresolvableNames) {
  uint16_t word = 0;
  net.Ping("no-such-name", 100, &word, false, 2);
  EXPECT_EQ(word, 0x9000);
  EXPECT_EQ(net.LastIPv4(), NetFunctions::kUnresolvedIPv4);
  EXPECT_EQ(net.ErrorLog(), "ERROR - getaddrinfo. ");
  EXPECT_TRUE(icmp.requests.empty());

  // The broadcast address resolves, but is never an echo target.
  net.ErrorLog().clear();
  net.Ping("255.255.255.255", 100, &word, false, 2);
  EXPECT_EQ(word, 0x9000);
  EXPECT_EQ(net.LastIPv4(), NetFunctions::kUnresolvedIPv4);
  EXPECT_TRUE(icmp.requests.empty());

  net.ErrorLog().clear();
  EXPECT_EQ(net.PingIPv6("no-such-name", 100, nullptr, 2), -4);
  EXPECT_EQ(net.ErrorLog(), "ERROR - getaddrinfo. ");

  // A later ping clears what an earlier one resolved.
  icmp.AddReply(1);
  net.Ping("v6host", 100, &word, true, 1);
  EXPECT_EQ(net.LastIPv6(), "0:0:0:0:0:0:0:1");
  EXPECT_TRUE(net.LastResolveFailure().IsOk());
  net.Ping("no-such-name", 100, &word, true, 1);
  EXPECT_EQ(net.LastIPv6(), "");

  // A name that does not resolve is unresolvable whichever family goes
  // first (never 0, which reads "pinged over IPv6"), and says so in words.
  for (const bool preferIPv6 : {false, true}) {
    SCOPED_TRACE(preferIPv6);
    net.Ping("no-such-name", 100, &word, preferIPv6, 1);
    EXPECT_EQ(word, 0x9000);
    EXPECT_EQ(net.LastIPv4(), NetFunctions::kUnresolvedIPv4);
    EXPECT_EQ(net.LastResolveFailure().Text(), "could not resolve no-such-name: " + ResolverErrorText(EAI_NONAME));
    icmp.AddReply(1);
    net.Ping("v4host", 100, &word, preferIPv6, 1);
    EXPECT_TRUE(net.LastResolveFailure().IsOk()) << net.LastResolveFailure().Text();
  }
}

TEST_F(NetFunctionsFake, IPv6ErrorAnswerIsNotOnline) {
  icmp.AddUnreachable(EHOSTUNREACH);
  icmp.AddUnreachable(EACCES);
  uint16_t word = 0;
  net.Ping("v6host", 100, &word, true, 2);
  EXPECT_EQ(word, 0xA000);
  EXPECT_NE(net.ErrorLog().find("ERROR - 113ERROR - 13"), std::string::npos) << net.ErrorLog();
}

TEST_F(NetFunctionsFake, LastEchoFailureSaysWhyInWords) {
  struct Case {
    const char* host;
    IcmpEchoStatus status;
    int error;
    const char* text;  // empty: ok
  };
  const std::vector<Case> cases = {
      {"fe80::1", IcmpEchoStatus::kFailed, EINVAL,
       "this system refused to send an echo request to fe80::1: Invalid argument: a link-local address needs the "
       "interface it is reached through, as in fe80::1%eth0"},
      // With its interface the same refusal has no clue to give.
      {"fe80::1%1", IcmpEchoStatus::kFailed, EINVAL,
       "this system refused to send an echo request to fe80::1%1: Invalid argument"},
      {"ff02::1", IcmpEchoStatus::kFailed, EINVAL,
       "this system refused to send an echo request to ff02::1: Invalid argument: this system does not send echo "
       "requests to a multicast address"},
      {"::ffff:10.1.2.3", IcmpEchoStatus::kFailed, EINVAL,
       "this system refused to send an echo request to ::ffff:10.1.2.3: Invalid argument: an IPv4-mapped address is "
       "not pinged over IPv6; ping 10.1.2.3 instead"},
      {"224.0.0.1", IcmpEchoStatus::kFailed, EINVAL,
       "this system refused to send an echo request to 224.0.0.1: Invalid argument: this system does not send echo "
       "requests to a multicast address"},
      {"127.0.0.5", IcmpEchoStatus::kFailed, ENOBUFS,
       "this system refused to send an echo request to 127.0.0.5: No buffer space available"},
      {"127.0.0.5", IcmpEchoStatus::kUnreachable, EHOSTUNREACH,
       "no echo answer from 127.0.0.5: No route to host (an error answer from 127.0.0.5)"},
      {"::1", IcmpEchoStatus::kTimedOut, ETIMEDOUT, "no echo answer from ::1: nothing came back in time"},
      {"::1", IcmpEchoStatus::kReply, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    IcmpEchoReply reply;
    reply.status = c.status;
    reply.error = c.error;
    icmp.script = {reply};
    net.Ping(c.host, 100, nullptr, false, 1);
    EXPECT_EQ(net.LastEchoFailure().Text(), c.text);
  }
  // An answer after a failure leaves nothing to explain, and so does a ping
  // that sent nothing.
  icmp.script.clear();
  icmp.AddTimeout();
  icmp.AddReply(1);
  net.Ping("v4host", 100, nullptr, false, 2);
  EXPECT_TRUE(net.LastEchoFailure().IsOk()) << net.LastEchoFailure().Text();
  icmp.AddTimeout();
  net.Ping("v4host", 100, nullptr, false, 1);
  EXPECT_FALSE(net.LastEchoFailure().IsOk());
  net.Ping("no-such-name", 100, nullptr, false, 1);
  EXPECT_TRUE(net.LastEchoFailure().IsOk());
}

TEST(NetFunctionsText, IPv6GroupsNeverShortened) {
  EXPECT_EQ(NetFunctions::IPv6GroupsText(InetAddress::FromText("fe80::20c:29ff:fe12:3456")),
            "fe80:0:0:0:20c:29ff:fe12:3456");
  EXPECT_EQ(NetFunctions::IPv6GroupsText(InetAddress::FromText("2001:DB8:0:0:1::")), "2001:db8:0:0:1:0:0:0");
}

// Real ICMP on loopback, through each socket kind this process may use.
class NetFunctionsLoopback : public ::testing::TestWithParam<IcmpSocketChoice> {};

TEST_P(NetFunctionsLoopback, PingsLoopbackOfBothFamilies) {
  LinuxIcmpEcho backend(GetParam());
  if (backend.Probe(AF_INET).kind == IcmpSocketKind::kNone) {
    GTEST_SKIP() << "this socket kind is not allowed here";
  }
  NetFunctions net;
  net.SetBackends(&backend, nullptr);
  EXPECT_TRUE(net.Ready());
  uint16_t word = 0;
  net.Ping("127.0.0.1", 1000, &word, false, 2);
  EXPECT_TRUE(PingIsOnline(word)) << net.ErrorLog();
  EXPECT_EQ(PingAttempts(word), 1);
  EXPECT_EQ(net.LastIPv4(), inet_addr("127.0.0.1"));
  EXPECT_FALSE(net.IcmpBound());  // bound and unbound by the ping itself

  net.Ping("::1", 1000, &word, false, 2);
  EXPECT_TRUE(PingIsOnline(word)) << net.ErrorLog();
  EXPECT_EQ(net.LastIPv6(), "0:0:0:0:0:0:0:1");
  EXPECT_EQ(net.LastIPv4(), 0u);

  net.SetDataSize(1400);
  net.SetTimeToLive(1);  // enough for loopback
  net.Ping("127.0.0.9", 1000, &word, true, 1);
  EXPECT_TRUE(PingIsOnline(word)) << net.ErrorLog();
}

TEST_P(NetFunctionsLoopback, ConcurrentPingsMatchTheirOwnReplies) {
  LinuxIcmpEcho backend(GetParam());
  if (backend.Probe(AF_INET).kind == IcmpSocketKind::kNone) GTEST_SKIP();
  std::vector<std::thread> threads;
  std::vector<uint16_t> words(8);
  std::vector<uint32_t> addresses(8);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      NetFunctions net;
      net.SetBackends(&backend, nullptr);
      for (int i = 0; i < 20; ++i) {
        net.Ping("127.0.1." + std::to_string(t + 1), 1000, &words[t], false, 1);
        if (!PingIsOnline(words[t])) return;
      }
      addresses[t] = net.LastIPv4();
    });
  }
  for (auto& th : threads) th.join();
  for (int t = 0; t < 8; ++t) {
    EXPECT_TRUE(PingIsOnline(words[t])) << t;
    EXPECT_EQ(addresses[t], inet_addr(("127.0.1." + std::to_string(t + 1)).c_str()));
  }
}

INSTANTIATE_TEST_SUITE_P(SocketKinds, NetFunctionsLoopback,
                         ::testing::Values(IcmpSocketChoice::kAny, IcmpSocketChoice::kDatagramOnly,
                                           IcmpSocketChoice::kRawOnly));

}  // namespace
}  // namespace qv
