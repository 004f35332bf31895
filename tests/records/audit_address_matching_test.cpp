#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/records/audit_information.h"
#include "tests/support/audit_builder.h"

namespace qv {
namespace {

constexpr uint32_t Ip(uint32_t a, uint32_t b, uint32_t c, uint32_t d) { return (a << 24) | (b << 16) | (c << 8) | d; }

TEST(AuditAddressMatching, IPv4MainAddressFirstThenEachAdapterInOrder) {
  auto audit = test::MakeAudit();  // main address 10.1.2.3
  test::AddAdapter(*audit, "LAN", "10.1.2.3;fe80::1", 0x001C4A0BBB01ull);
  test::AddAdapter(*audit, "WLAN", "192.168.7.9; 192.168.8.1;;host.example;0.0.0.0", 0x001C4A0BBB02ull);
  struct Case {
    const char* what;
    uint32_t value, mask;
    std::vector<uint32_t> expected;
  };
  const Case cases[] = {
      {"10.1.*.*: main and adapter", Ip(10, 1, 0, 0), 0xFFFF0000, {Ip(10, 1, 2, 3), Ip(10, 1, 2, 3)}},
      {"no wildcard: only the equal address", Ip(192, 168, 7, 9), 0xFFFFFFFF, {Ip(192, 168, 7, 9)}},
      {"mask 0: the main and every adapter address but 0",
       0,
       0,
       {Ip(10, 1, 2, 3), Ip(10, 1, 2, 3), Ip(192, 168, 7, 9), Ip(192, 168, 8, 1)}},
      {"nothing", Ip(172, 16, 0, 0), 0xFFFF0000, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(audit->MatchIPv4Addresses(c.value, c.mask), c.expected) << c.what;
}

TEST(AuditAddressMatching, IPv4PiecesThatAreNotFourNumbersNeverMatch) {
  auto audit = test::MakeAudit();
  audit->head.ipv4 = 0;
  test::AddAdapter(*audit, "odd", "255.255.255.255x;1.2.3;256.1.1.1;1.2.3.4.5;a.b.c.d;255.255.255.255", 1);
  // Only the real broadcast address reads as an address.
  EXPECT_EQ(audit->MatchIPv4Addresses(0xFFFFFFFF, 0xFFFFFFFF), std::vector<uint32_t>{0xFFFFFFFF});
  EXPECT_EQ(audit->MatchIPv4Addresses(Ip(1, 2, 3, 0), 0xFFFFFF00), std::vector<uint32_t>{});
}

TEST(AuditAddressMatching, IPv6ByPattern) {
  auto audit = test::MakeAudit();
  test::AddAdapter(*audit, "LAN", "10.0.0.5;fe80::1;fe80::2", 1);
  test::AddAdapter(*audit, "other", "2001:db8::7", 2);
  test::AddAdapter(*audit, "long", "fe80::1:2;fe81::1", 3);
  // A trailing "*" group stands for the groups left; "::*" for the last one.
  EXPECT_EQ(audit->MatchIPv6Addresses("fe80:*"), (std::vector<std::string>{"fe80::1", "fe80::2", "fe80::1:2"}));
  EXPECT_EQ(audit->MatchIPv6Addresses("fe80::*"), (std::vector<std::string>{"fe80::1", "fe80::2"}));
  EXPECT_EQ(audit->MatchIPv6Addresses("*").size(), 5u);
  // The audit's own address comes first once it is set.
  // Each half of the stored address is a little-endian 64-bit number.
  audit->Common()->ipv6[1] = 0x20010DB8;
  audit->Common()->ipv6[2] = 0x9;
  ASSERT_EQ(audit->IPv6Text(), "2001:db8::9");
  EXPECT_EQ(audit->MatchIPv6Addresses("2001:db8::*"), (std::vector<std::string>{"2001:db8::9", "2001:db8::7"}));
  EXPECT_TRUE(audit->MatchIPv6Addresses("not-a-pattern").empty());
}

TEST(AuditAddressMatching, MacAddressesSkipZeroAndAllOnes) {
  auto audit = test::MakeAudit();  // head id 00-1C-4A-0B-BB-01
  test::AddAdapter(*audit, "none", "", 0);
  test::AddAdapter(*audit, "ones", "", ~0ull);
  test::AddAdapter(*audit, "LAN", "", 0x001C4A0BBB02ull);
  // A mask of 0 matches every real address, never 0 or all ones.
  EXPECT_EQ(audit->MatchMACAddresses(0, 0, 0, 0), (std::vector<uint64_t>{0x001C4A0BBB01ull, 0x001C4A0BBB02ull}));
  // 00-1C-4A-0B-BB-02 exactly.
  EXPECT_EQ(audit->MatchMACAddresses(0xFFFFFFFF, 0xFFFF, 0x4A0BBB02, 0x001C),
            std::vector<uint64_t>{0x001C4A0BBB02ull});
  // Without the audit result only the main address is tested.
  Audit_Information bare;
  bare.head.objectId = audit->head.objectId;
  bare.head.ipv4 = Ip(10, 1, 2, 3);
  EXPECT_EQ(bare.MatchMACAddresses(0, 0, 0, 0), std::vector<uint64_t>{0x001C4A0BBB01ull});
  EXPECT_EQ(bare.MatchIPv4Addresses(0, 0), std::vector<uint32_t>{Ip(10, 1, 2, 3)});
  EXPECT_TRUE(bare.MatchIPv6Addresses("*").empty());
}

}  // namespace
}  // namespace qv
