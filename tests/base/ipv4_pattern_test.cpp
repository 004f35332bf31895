#include "common/base/ipv4_pattern.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

constexpr std::uint32_t Ip(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d) {
  return (a << 24) | (b << 16) | (c << 8) | d;
}

TEST(ParseIPv4Pattern, ReadsAddressesAndPatterns) {
  struct Case {
    std::string text;
    bool askMask;
    std::int32_t result;
    std::uint32_t address;
    std::uint32_t mask;
  };
  const std::vector<Case> cases = {
      {"10.0.0.1", true, static_cast<std::int32_t>(Ip(10, 0, 0, 1)), Ip(10, 0, 0, 1), 0xFFFFFFFF},
      {"10.0.0.1", false, static_cast<std::int32_t>(Ip(10, 0, 0, 1)), Ip(10, 0, 0, 1), 0},
      {"192.168.1.*", true, static_cast<std::int32_t>(Ip(192, 168, 1, 0)), Ip(192, 168, 1, 0), 0xFFFFFF00},
      {"192.168.1.*", false, -1, Ip(192, 168, 1, 0), 0},
      {"10.*.*.5", true, static_cast<std::int32_t>(Ip(10, 0, 0, 5)), Ip(10, 0, 0, 5), 0xFF0000FF},
      {"10.0.0.12345", true, static_cast<std::int32_t>(Ip(10, 0, 0, 123)), Ip(10, 0, 0, 123), 0xFFFFFFFF},
      {"10.1.2", true, -1, Ip(0, 10, 1, 0), 0},
      {"10.300.1.1", true, -1, 2860, 0},
      {"server.domain", true, -1, 0, 0},
      {"fe80::1", true, -1, 0, 0},
      {"", true, -1, 0, 0},
      {"1..2.3", true, -1, Ip(0, 0, 1, 0), 0},
      {"-1.2.3.4", true, -1, 0, 0},
      {"255.255.255.255", true, -1, 0xFFFFFFFF, 0xFFFFFFFF},
      {"0.0.0.0", true, 0, 0, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    std::uint32_t address = 77;
    std::uint32_t mask = 0;
    const auto result = ParseIPv4Pattern(c.text, address, c.askMask ? &mask : nullptr);
    EXPECT_EQ(result, c.result) << c.text;
    EXPECT_EQ(address, c.address) << c.text;
    if (c.askMask && c.result != -1) {
      EXPECT_EQ(mask, c.mask) << c.text;
    }
  }
}

TEST(ParseIPv4Pattern, AnAddressMatchesThePatternUnderItsMask) {
  std::uint32_t pattern = 0, mask = 0, address = 0;
  ParseIPv4Pattern("192.168.*.7", pattern, &mask);
  ParseIPv4Pattern("192.168.44.7", address);
  EXPECT_EQ(address & mask, pattern);
  ParseIPv4Pattern("192.169.44.7", address);
  EXPECT_NE(address & mask, pattern);
}

TEST(FormatIPv4, WritesDottedTextOrTheFallback) {
  EXPECT_EQ(FormatIPv4(Ip(10, 0, 0, 1)), "10.0.0.1");
  EXPECT_EQ(FormatIPv4(Ip(255, 254, 253, 252), "N/A"), "255.254.253.252");
  EXPECT_EQ(FormatIPv4(0), "0.0.0.0");
  EXPECT_EQ(FormatIPv4(0, "N/A"), "N/A");
  EXPECT_EQ(FormatIPv4(0, ""), "");
  EXPECT_EQ(FormatIPv4OrNA(0), "N/A");
  EXPECT_EQ(FormatIPv4OrNA(Ip(127, 0, 0, 1)), "127.0.0.1");
}

TEST(AddressWordHelpers, SwapAndCompare) {
  EXPECT_EQ(ByteSwap32(0x11223344u), 0x44332211u);
  EXPECT_EQ(ByteSwap32(ByteSwap32(0xA1B2C3D4u)), 0xA1B2C3D4u);
  EXPECT_EQ(CompareInt32(5, 5), 0);
  EXPECT_EQ(CompareInt32(7, 5), 2);
  EXPECT_EQ(CompareInt32(5, 7), -2);
  // Wraps instead of overflowing.
  EXPECT_EQ(CompareInt32(INT32_MIN, 1), INT32_MAX);
}

}  // namespace
}  // namespace qv
