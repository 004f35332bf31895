#include "common/records/record_flags.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(RecordFlags, Defaults) {
  uint32_t engine = 0xFFFFFFFF;
  SetDefaultEngineFlags(engine);
  EXPECT_EQ(engine, 0x3FF3Cu);
  uint32_t device = 0x80000001;
  SetDefaultDeviceFlags(device);
  EXPECT_EQ(device, 0x80000001u | 0x400u | 0x10000u | 0x20000u | 0x40000u);
}

TEST(RecordFlags, UpgradeOfAUserWord) {
  uint32_t word = 0x00013FF5;  // old settings in bits 4-13, bit 16 and bits 0, 2
  EXPECT_EQ(UpgradeDeviceFlagWord(word, true), 0x3FF0u);
  EXPECT_EQ(word, 0x00010005u | 0x60000u);
  uint32_t already = 0x60000;
  EXPECT_EQ(UpgradeDeviceFlagWord(already, true), 0u);
  EXPECT_EQ(already, 0x60000u);  // set, not toggled
}

TEST(RecordFlags, UpgradeOfADeviceWordInvertsTheInheritBits) {
  uint32_t word = 0x00020010;  // inherit monitors was stored inverted
  EXPECT_EQ(UpgradeDeviceFlagWord(word, false), 0x10u);
  EXPECT_EQ(word, 0x00040000u);
}

}  // namespace
}  // namespace qv
