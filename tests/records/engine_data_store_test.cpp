#include "common/records/engine_data_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace qv {
namespace {

void PutU32(std::array<uint8_t, 1024>& image, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) image[offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

TEST(EngineDataStore, NewBlockIsZeroAndDefaultsAreTheStoredImage) {
  EngineDataStore block;
  for (const uint8_t b : block.Bytes()) ASSERT_EQ(b, 0);

  block.SetDefaults();
  std::array<uint8_t, 1024> expected{};
  PutU32(expected, 0, 1);
  PutU32(expected, 4, 0x30008);
  PutU32(expected, 8, 0x3FF3C);
  PutU32(expected, 12, 0xFFDF);
  PutU32(expected, 16, 1000);
  PutU32(expected, 20, 4);
  PutU32(expected, 24, 100);
  PutU32(expected, 28, 5);
  expected[40] = 30;
  expected[41] = 1;
  expected[42] = 1;
  expected[43] = 3;
  PutU32(expected, 48, 0xFFFFFFFF);
  PutU32(expected, 52, 0x3373);
  PutU32(expected, 56, 0x3373);
  PutU32(expected, 60, 0x3373);
  expected[76] = 60;
  expected[77] = 4;
  ASSERT_EQ(block.Bytes().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(block.Bytes()[i], expected[i]) << "byte " << i;

  // The default policy is "Deny": only listed machines may commit.
  EXPECT_NE(block.engineOptions & kEngineOptionWriteAccessDeny, 0u);
  EXPECT_EQ(block.engineOptions & kEngineOptionPreferIPv4, 0u);
}

TEST(EngineDataStore, SectionsCarryExactlyTheirBytes) {
  struct Case {
    EngineSection section;
    size_t first;
    size_t last;
  };
  const Case cases[] = {{kEngineSection, 8, 71}, {kEngineSection3, 76, 91}, {kEngineSection2, 222, 223}};
  for (const auto& c : cases) {
    EngineDataStore sender;
    EngineDataStore receiver;
    std::memset(static_cast<void*>(&sender), 0xAB, sizeof sender);
    std::memset(static_cast<void*>(&receiver), 0x11, sizeof receiver);
    const auto payload = sender.SectionBytes(c.section);
    ASSERT_EQ(payload.size(), c.last - c.first + 1) << c.section.kind;
    ASSERT_TRUE(receiver.ApplySection(c.section, payload));
    for (size_t i = 0; i < sizeof receiver; ++i) {
      const uint8_t want = i >= c.first && i <= c.last ? 0xAB : 0x11;
      ASSERT_EQ(receiver.Bytes()[i], want) << c.section.kind << " byte " << i;
    }
    // A short payload changes nothing.
    EngineDataStore untouched;
    EXPECT_FALSE(untouched.ApplySection(c.section, payload.first(payload.size() - 1)));
    for (const uint8_t b : untouched.Bytes()) ASSERT_EQ(b, 0);
  }
  EXPECT_EQ(kEngineSection.kind, "_Engine");
  EXPECT_EQ(kEngineSection3.kind, "_EngineC");
  EXPECT_EQ(kEngineSection2.kind, "_EngineB");
}

TEST(EngineDataStore, ReminderHourUsesOnlyTheLowFiveBits) {
  EngineDataStore block;
  block.reminderHourByte = 0xE0;
  block.SetReminderHour(23);
  EXPECT_EQ(block.reminderHourByte, 0xE0 | 23);
  EXPECT_EQ(block.ReminderHour(), 23);
  block.reminderHourByte = 0xFF;
  EXPECT_EQ(block.ReminderHour(), 31);
}

TEST(EngineDataStore, TargetInUseBitFollowsTheOtherBits) {
  struct Case {
    uint32_t word;
    bool inUse;
  };
  const Case cases[] = {
      {0x0000, true},                 // system notifications on (bit 7 clear)
      {0x0080, false},                // only "system off"
      {0x0082, false},                // a stale in-use bit is cleared
      {0x0090, true},                 // task deadlines
      {0x00A0, true}, {0x00C0, true}, {0x0180, true}, {0x0280, true},
      {0x3081, false},                // bits 0, 12, 13 do not count
      {0x3373, true},
  };
  for (const auto& c : cases) {
    const uint32_t out = WithTargetInUseBit(c.word);
    EXPECT_EQ((out & kTargetInUse) != 0, c.inUse) << std::hex << c.word;
    EXPECT_EQ(out & ~kTargetInUse, c.word & ~kTargetInUse) << std::hex << c.word;
  }
}

TEST(EngineDataStore, DecodeTakesOnlyAWholeBlock) {
  EngineDataStore source;
  source.SetDefaults();
  source.scansPerformed = 42;
  std::array<uint8_t, 1024> image{};
  std::memcpy(image.data(), source.Bytes().data(), image.size());

  EngineDataStore block;
  EXPECT_FALSE(block.Decode(std::span<const uint8_t>(image).first(1023)));
  EXPECT_EQ(block.blockMarker, 0u);
  ASSERT_TRUE(block.Decode(image));
  EXPECT_EQ(block.scansPerformed, 42u);
  EXPECT_EQ(std::memcmp(block.Bytes().data(), image.data(), image.size()), 0);
}

}  // namespace
}  // namespace qv
