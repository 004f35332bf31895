#include "common/base/ipv6_address.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace qv {
namespace {

using Words = std::array<std::uint32_t, 4>;

IPv6 Parsed(const std::string& text, bool wildcards, int* result = nullptr) {
  IPv6 v6;
  v6.text = text;
  v6.wildcardsAllowed = wildcards;
  const int r = v6.Parse();
  if (result) *result = r;
  return v6;
}

TEST(IPv6Parse, ReadsGroupsIntoWords) {
  struct Case {
    std::string text;
    Words address;
  };
  const std::vector<Case> cases = {
      {"2001:db8:0:1:0:0:0:1", {0x20010db8, 0x00000001, 0, 1}},
      {"FE80::1%12", {0xfe800000, 0, 0, 1}},
      {"::1", {0, 0, 0, 1}},
      {"fe80::", {0xfe800000, 0, 0, 0}},
      {"::", {0, 0, 0, 0}},
      {"1:2:3:4:5:6:7:8", {0x00010002, 0x00030004, 0x00050006, 0x00070008}},
      {"1:2::7:8", {0x00010002, 0, 0, 0x00070008}},
      {"ffff::abcd:1", {0xffff0000, 0, 0, 0xabcd0001}},
      {"1:2:3:4:5:6:7:8:9", {0x00010002, 0x00030004, 0x00050006, 0x00070008}},  // groups after 8 dropped
  };
  for (const auto& c : cases) {
    int result = 0;
    const IPv6 v6 = Parsed(c.text, false, &result);
    EXPECT_EQ(result, 1) << c.text;
    EXPECT_EQ(v6.address, c.address) << c.text;
    EXPECT_EQ(v6.mask, (Words{0, 0, 0, 0})) << c.text;
  }
}

TEST(IPv6Parse, LowerCasesAndDropsTheZone) {
  IPv6 v6 = Parsed("FE80::1%12", false);
  EXPECT_EQ(v6.text, "fe80::1");
  // Also when the parse fails afterwards.
  v6 = Parsed("1::2::3%Eth0", false);
  EXPECT_EQ(v6.text, "1::2::3");
}

TEST(IPv6Parse, RefusesMalformedTextsAndKeepsTheWords) {
  struct Case {
    std::string text;
    int result;
  };
  const std::vector<Case> cases = {
      {"10.0.0.1", -1},       {"", -1},
      {"1::2::3", -2},        {"1:2:3:4:5:6:7", -4},
      {"12345::1", -3},       {"1::12345", -3},
      {"1:2:3:4:5:6:7:12345", -3},
  };
  for (const auto& c : cases) {
    IPv6 v6;
    v6.address = {1, 2, 3, 4};
    v6.mask = {5, 6, 7, 8};
    v6.text = c.text;
    v6.wildcardsAllowed = true;
    EXPECT_EQ(v6.Parse(), c.result) << c.text;
    if (c.result != 1) {
      EXPECT_EQ(v6.address, (Words{1, 2, 3, 4})) << c.text;
      EXPECT_EQ(v6.mask, (Words{5, 6, 7, 8})) << c.text;
    }
  }
}

TEST(IPv6Parse, ReadsWildcardMasks) {
  int result = 0;
  IPv6 v6 = Parsed("fe80::*", true, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(v6.mask, (Words{0, 0, 0, 0x0000ffff}));
  EXPECT_EQ(v6.address, (Words{0xfe800000, 0, 0, 0}));

  v6 = Parsed("2001:db8::1*", true);
  EXPECT_EQ(v6.address[3] & 0xffff, 0x10u);
  EXPECT_EQ(v6.mask[3], 0x0000000fu);

  v6 = Parsed("2001:db8::**", true);
  EXPECT_EQ(v6.mask[3], 0x000000ffu);

  v6 = Parsed("*:db8:1:2:3:4:5:*", true);
  EXPECT_EQ(v6.mask, (Words{0xffff0000, 0, 0, 0x0000ffff}));

  // Without wildcards a "*" group is not hexadecimal: its slot stays 0 and no mask is read.
  v6 = Parsed("fe80::*", false, &result);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(v6.mask, (Words{0, 0, 0, 0}));
}

TEST(IPv6Format, FollowsTheRecommendedTextForm) {
  struct Case {
    Words address;
    std::string text;
  };
  const std::vector<Case> cases = {
      {{0x20010db8, 0x00000001, 0, 1}, "2001:db8:0:1::1"},
      {{0xfe800000, 0, 0x00010002, 0x00030004}, "fe80::1:2:3:4"},
      {{0, 0, 0, 1}, "::1"},
      {{0, 0, 0, 0}, ""},
      {{0xfe800000, 0, 0, 0}, "fe80::"},
      {{0x00010000, 0x00020003, 0x00040005, 0x00060007}, "1:0:2:3:4:5:6:7"},  // one zero group stays
      {{0x00010000, 0x00020000, 0x00000003, 0x00040005}, "1:0:2::3:4:5"},
      {{0x00010000, 0x00000002, 0x00000000, 0x00030004}, "1::2:0:0:3:4"},     // first of equal runs
      {{0x00010000, 0x00000002, 0x00000000, 0x00000004}, "1:0:0:2::4"},       // the longer run wins
      {{0xABCDEF01, 0x23456789, 0xffffffff, 0x00100001}, "abcd:ef01:2345:6789:ffff:ffff:10:1"},
  };
  for (const auto& c : cases) {
    IPv6 v6;
    v6.address = c.address;
    v6.Format();
    EXPECT_EQ(v6.text, c.text);
    if (!c.text.empty()) {
      const IPv6 back = Parsed(v6.text, false);
      EXPECT_EQ(back.address, c.address) << c.text;
    }
  }
}

TEST(IPv6, ClearEmptiesEverything) {
  IPv6 v6 = Parsed("fe80::*", true);
  v6.Clear();
  EXPECT_EQ(v6.address, (Words{0, 0, 0, 0}));
  EXPECT_EQ(v6.mask, (Words{0, 0, 0, 0}));
  EXPECT_TRUE(v6.text.empty());
}

TEST(IPv6ComparePattern, NamesTheFirstWordThatDisagrees) {
  const IPv6 pattern = Parsed("2001:db8:1:2:3:4:5:*", true);
  EXPECT_EQ(pattern.ComparePattern(Words{0x20010db8, 0x00010002, 0x00030004, 0x0005beef}), 1);
  EXPECT_EQ(pattern.ComparePattern(Words{0x20010db9, 0x00010002, 0x00030004, 0x00050000}), -1);
  EXPECT_EQ(pattern.ComparePattern(Words{0x20010db8, 0x00010003, 0x00030004, 0x00050000}), -2);
  EXPECT_EQ(pattern.ComparePattern(Words{0x20010db8, 0x00010002, 0x00030005, 0x00050000}), -3);
  EXPECT_EQ(pattern.ComparePattern(Words{0x20010db8, 0x00010002, 0x00030004, 0x00060000}), -4);
  const std::uint32_t raw[4] = {0x20010db8, 0x00010002, 0x00030004, 0x00050001};
  EXPECT_EQ(pattern.ComparePattern(raw), 1);
}

TEST(MatchIPv6Pattern, MatchesAddressesAgainstPatterns) {
  EXPECT_TRUE(MatchIPv6Pattern("fe80::1", "fe80::*"));
  EXPECT_TRUE(MatchIPv6Pattern("FE80::1%3", "fe80::*"));
  EXPECT_FALSE(MatchIPv6Pattern("fe80::1:0", "fe80::*"));
  EXPECT_TRUE(MatchIPv6Pattern("2001:db8::1f", "2001:db8::1*"));
  EXPECT_FALSE(MatchIPv6Pattern("2001:db8::2f", "2001:db8::1*"));
  EXPECT_TRUE(MatchIPv6Pattern("2001:db8::1", "2001:db8::1"));
  EXPECT_FALSE(MatchIPv6Pattern("", "fe80::*"));
  EXPECT_FALSE(MatchIPv6Pattern("fe80::1", ""));
  // Texts that are not IPv6 match nothing, not even each other.
  EXPECT_FALSE(MatchIPv6Pattern("n/a", "garbage"));
  EXPECT_FALSE(MatchIPv6Pattern("::", "1::2::3"));
  EXPECT_FALSE(MatchIPv6Pattern("10.0.0.1", "::"));
}

}  // namespace
}  // namespace qv
