#include "common/records/ping_result.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(PingResult, Texts) {
  struct Case {
    uint16_t word;
    bool attempts;
    const char* text;
  } cases[] = {
      {0x0000, true, "Ping result not set"},
      {0x8000, false, "Offline"},
      {0x8000, true, "Offline"},
      {0xB000, true, "Offline (3 attempts)"},
      {0x300C, true, "12ms (3 attempts)"},
      {0x300C, false, "12ms"},
      {0x100C, true, "12ms"},
      {0x1000, true, "0ms"},
      {0x7FFF, true, "4095ms (7 attempts)"},
  };
  for (const auto& c : cases) EXPECT_EQ(PingResultText(c.word, c.attempts), c.text) << std::hex << c.word;
}

TEST(PingResult, SettersKeepOtherBitsAndCountOneAttempt) {
  uint16_t word = 0;
  SetPingTime(word, 12);
  EXPECT_EQ(word, 0x100C);  // attempts 0 became 1
  SetPingAttempts(word, 3);
  EXPECT_EQ(word, 0x300C);
  SetPingOnline(word, false);
  EXPECT_EQ(word, 0xB00C);  // attempts kept, offline set
  EXPECT_FALSE(PingIsOnline(word));
  EXPECT_TRUE(PingIsOffline(word));
  SetPingOnline(word, true);
  EXPECT_EQ(word, 0x300C);
  EXPECT_TRUE(PingIsOnline(word));

  uint16_t fresh = 0;
  SetPingOnline(fresh, true);
  EXPECT_EQ(fresh, 0x1000);
  EXPECT_TRUE(PingIsOnline(fresh));
}

TEST(PingResult, ValuesAreMaskedToTheirFields) {
  uint16_t word = 0x8000 | 0x2000;
  SetPingTime(word, 5000);
  EXPECT_EQ(PingMilliseconds(word), 904);
  EXPECT_EQ(word & 0xF000, 0xA000);  // offline and attempts kept
  SetPingAttempts(word, 9);           // 9 & 7 = 1
  EXPECT_EQ(PingAttempts(word), 1);
  EXPECT_EQ(PingMilliseconds(word), 904);
  EXPECT_TRUE(PingIsOffline(word));
}

TEST(PingResult, ZeroIsNeitherOnlineNorOffline) {
  EXPECT_FALSE(PingIsOnline(0));
  EXPECT_FALSE(PingIsOffline(0));
}

}  // namespace
}  // namespace qv
