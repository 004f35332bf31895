#include "platform/icmp_echo.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <netdb.h>

#include <vector>

#include "platform/name_resolver.h"

namespace qv {
namespace {

class IcmpEchoLoopback : public ::testing::TestWithParam<std::tuple<IcmpSocketChoice, int>> {};

TEST_P(IcmpEchoLoopback, EchoesAreAnsweredAndMatched) {
  const auto [choice, family] = GetParam();
  LinuxIcmpEcho backend(choice);
  const IcmpProbe probe = backend.Probe(family);
  if (probe.kind == IcmpSocketKind::kNone) GTEST_SKIP() << "not allowed here, errno " << probe.error;
  if (choice == IcmpSocketChoice::kRawOnly) {
    EXPECT_EQ(probe.kind, IcmpSocketKind::kRaw);
  } else {
    EXPECT_EQ(probe.kind, IcmpSocketKind::kDatagram);  // tried first
  }
  int error = 0;
  auto channel = backend.Open(family, error);
  ASSERT_NE(channel, nullptr) << error;
  const InetAddress target = InetAddress::FromText(family == AF_INET ? "127.0.0.3" : "::1");
  // Several echoes on one channel, with and without data: each answer must
  // be the reply to its own request.
  for (const size_t size : {size_t{0}, size_t{1}, size_t{3}, size_t{56}, size_t{1400}, size_t{9000}}) {
    SCOPED_TRACE(size);
    const std::vector<uint8_t> data(size, 0x55);
    const IcmpEchoReply reply = channel->Echo(target, data, 64, 1000);
    EXPECT_EQ(reply.status, IcmpEchoStatus::kReply) << reply.error;
    EXPECT_EQ(reply.error, 0);
    EXPECT_EQ(reply.from, target);
    EXPECT_EQ(reply.icmpType, family == AF_INET ? 0 : 129);
    EXPECT_LT(reply.roundTripMs, 1000u);
  }
  // The other family is refused without sending anything.
  const InetAddress other = InetAddress::FromText(family == AF_INET ? "::1" : "127.0.0.1");
  const IcmpEchoReply wrong = channel->Echo(other, {}, 64, 100);
  EXPECT_EQ(wrong.status, IcmpEchoStatus::kFailed);
  EXPECT_EQ(wrong.error, EAFNOSUPPORT);
}

TEST_P(IcmpEchoLoopback, TooLargeEchoFailsWithItsErrno) {
  const auto [choice, family] = GetParam();
  LinuxIcmpEcho backend(choice);
  int error = 0;
  auto channel = backend.Open(family, error);
  if (!channel) GTEST_SKIP();
  const std::vector<uint8_t> data(70000, 0x55);
  const IcmpEchoReply reply =
      channel->Echo(InetAddress::FromText(family == AF_INET ? "127.0.0.1" : "::1"), data, 64, 200);
  EXPECT_EQ(reply.status, IcmpEchoStatus::kFailed);
  EXPECT_EQ(reply.error, EMSGSIZE);
}

INSTANTIATE_TEST_SUITE_P(KindsAndFamilies, IcmpEchoLoopback,
                         ::testing::Combine(::testing::Values(IcmpSocketChoice::kAny, IcmpSocketChoice::kDatagramOnly,
                                                              IcmpSocketChoice::kRawOnly),
                                            ::testing::Values(AF_INET, AF_INET6)));

TEST(IcmpEcho, PermissionHintNamesBothRemedies) {
  EXPECT_TRUE(IsIcmpPermissionError(EACCES));
  EXPECT_TRUE(IsIcmpPermissionError(EPERM));
  EXPECT_FALSE(IsIcmpPermissionError(EMFILE));
  EXPECT_NE(IcmpPermissionHint().find("net.ipv4.ping_group_range"), std::string::npos);
  EXPECT_NE(IcmpPermissionHint().find("cap_net_raw"), std::string::npos);
  EXPECT_STREQ(IcmpSocketKindName(IcmpSocketKind::kRaw), "raw");
  LinuxIcmpEcho backend;
  int error = 0;
  EXPECT_EQ(backend.Open(AF_UNIX, error), nullptr);
  EXPECT_EQ(error, EAFNOSUPPORT);
}

TEST(NameResolver, LiteralsAndLocalNames) {
  SystemNameResolver resolver;
  std::vector<InetAddress> answers;
  ASSERT_EQ(resolver.Resolve("127.0.0.1", answers), 0);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].V4Word(), inet_addr("127.0.0.1"));
  ASSERT_EQ(resolver.Resolve("::1", answers), 0);
  EXPECT_EQ(answers[0].Text(), "::1");
  ASSERT_EQ(resolver.Resolve("255.255.255.255", answers), 0);
  EXPECT_EQ(answers[0].V4Word(), 0xFFFFFFFFu);
  ASSERT_EQ(resolver.Resolve("localhost", answers), 0);
  EXPECT_FALSE(answers.empty());
  EXPECT_EQ(resolver.Resolve("", answers), EAI_NONAME);
  EXPECT_TRUE(answers.empty());
  EXPECT_FALSE(ResolverErrorText(EAI_NONAME).empty());
}

TEST(InetAddress, Texts) {
  EXPECT_EQ(InetAddress::FromText("127.0.1.254").Text(), "127.0.1.254");
  EXPECT_EQ(InetAddress::FromText("fe80::1%1").scopeId, 1u);
  EXPECT_EQ(InetAddress::FromText("fe80::1%1").Text(), "fe80::1");
  EXPECT_EQ(InetAddress::FromText("host").family, AF_UNSPEC);
  EXPECT_EQ(InetAddress::FromText("fe80::1%").family, AF_UNSPEC);
  EXPECT_EQ(InetAddress::FromText("1.2.3").family, AF_UNSPEC);
  EXPECT_EQ(InetAddress::V4(inet_addr("10.1.2.3")).Text(), "10.1.2.3");
}

}  // namespace
}  // namespace qv
