#include "common/base/object_id.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(ObjectId, SetOfAMacAddressLeavesTheFlagClear) {
  ObjectId id{};
  id.Set(0x000C29123456ull);
  EXPECT_EQ(id.low, 0x29123456u);
  EXPECT_EQ(id.high, 0x000Cu);
  EXPECT_EQ(id.Value(), 0x000C29123456ull);
  EXPECT_TRUE(id.IsMacAddress());
  EXPECT_FALSE(id.IsNumber());
  EXPECT_EQ(id.Number(), 0u);
  EXPECT_EQ(id.MacAddressText(), "00-0C-29-12-34-56");
  EXPECT_EQ(id.Text(), "00-0C-29-12-34-56");
}

TEST(ObjectId, SetOfASmallNumberSetsTheNumberFlag) {
  ObjectId id{};
  id.Set(1234);
  EXPECT_EQ(id.high, kObjectIdNumberFlag);
  EXPECT_TRUE(id.IsNumber());
  EXPECT_FALSE(id.IsMacAddress());
  EXPECT_EQ(id.Number(), 1234u);
  EXPECT_EQ(id.MacAddressText(), "");
  EXPECT_EQ(id.Text(), "1234");

  ObjectId limit{};
  limit.Set(0xFFFFF);  // not below the limit: an address
  EXPECT_TRUE(limit.IsMacAddress());
  ObjectId below{};
  below.Set(0xFFFFE);
  EXPECT_TRUE(below.IsNumber());
}

TEST(ObjectId, AllOnesClearsTheId) {
  ObjectId id{0x12345678u, 0x0001ABCDu};
  id.Set(0xFFFFFFFFFFFFull);
  EXPECT_EQ(id.low, 0u);
  EXPECT_EQ(id.high, 0u);
  EXPECT_FALSE(id.IsSet());
  EXPECT_EQ(id.Text("none"), "none");
  ObjectId all{5, 6};
  all.Set(~0ull);  // bits 48-63 do not matter
  EXPECT_FALSE(all.IsSet());
}

TEST(ObjectId, SetMergesIntoTheOldValueAndDropsHighGarbage) {
  ObjectId id{0x0000FF00u, 0xFFFE0001u};
  id.Set(0x0002000000F0ull);
  EXPECT_EQ(id.low, 0x0000FFF0u);
  EXPECT_EQ(id.high, 0x0003u);  // bits 16-31 cleared, no number flag
}

TEST(ObjectId, NumberFlagAndNormalize) {
  ObjectId id{7, 0xFFFF0000u | 0x0012u};
  id.Normalize();
  EXPECT_EQ(id.high, 0x10012u);  // value and number flag kept
  ObjectId other{7, 0xFFFE0012u};
  other.SetNumberFlag(false);
  EXPECT_EQ(other.high, 0x0012u);  // bits 17-31 dropped, bit 16 never set here
  other.SetNumberFlag(true);
  EXPECT_EQ(other.high, 0x10012u);
  other.SetNumberFlag(false);
  EXPECT_EQ(other.high, 0x10012u);  // never cleared
}

TEST(ObjectId, SetNumber) {
  ObjectId id{};
  id.SetNumber(42);
  EXPECT_TRUE(id.IsNumber());
  EXPECT_EQ(id.Number(), 42u);
  id.SetNumber(-1);
  EXPECT_FALSE(id.IsSet());
}

TEST(ObjectId, FlagAloneCountsAsSet) {
  const ObjectId id{0, kObjectIdNumberFlag};
  EXPECT_TRUE(id.IsNumber());
  EXPECT_EQ(id.Number(), 0u);
  const ObjectId none{0, 0};
  EXPECT_FALSE(none.IsMacAddress());
  EXPECT_FALSE(none.IsNumber());
}

}  // namespace
}  // namespace qv
