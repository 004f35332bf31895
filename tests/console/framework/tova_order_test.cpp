#include "console/framework/tova_order.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/framework/control_tag.h"

namespace qv {
namespace {

std::vector<TovaOrderItem> Waiting(const TovaOrder& record) {
  std::vector<TovaOrderItem> items;
  if (record.PendingCount() == 0) return items;
  items.push_back(record.Inline());
  items.insert(items.end(), record.Overflow().begin(), record.Overflow().end());
  return items;
}

TEST(TovaOrderTest, NewRecordIsEmpty) {
  TovaOrder record;
  EXPECT_EQ(record.PendingCount(), 0);
  EXPECT_EQ(record.Inline().data, -1);
  EXPECT_EQ(record.Inline().extra, -1);
  EXPECT_TRUE(record.Overflow().empty());
  EXPECT_EQ(record.Next(), nullptr);
}

TEST(TovaOrderTest, PostedOrdersWaitInPostingOrder) {
  TovaOrder record;
  record.Post(0, 1000, 0, 0);
  record.Post(3, 2, 11, 12);
  record.Post(99, 1, 21, 22);
  EXPECT_EQ(record.PendingCount(), 3);
  EXPECT_EQ(record.Inline(), (TovaOrderItem{0, 1000, 0, 0}));
  ASSERT_EQ(record.Overflow().size(), 2u);
  EXPECT_EQ(record.Overflow()[0], (TovaOrderItem{3, 2, 11, 12}));
  EXPECT_EQ(record.Overflow()[1], (TovaOrderItem{99, 1, 21, 22}));
}

TEST(TovaOrderTest, AppendOverflowOnAnEmptyRecordDoesNothing) {
  TovaOrder record;
  record.AppendOverflow(0, 1001, 0, 0);
  EXPECT_EQ(record.PendingCount(), 0);
  EXPECT_TRUE(record.Overflow().empty());
}

TEST(TovaOrderTest, ReplaceLeavesExactlyOneOrder) {
  TovaOrder record;
  record.Post(0, 1, 0, 0);
  record.Post(0, 2, 0, 0);
  record.Post(0, 3, 0, 0);
  const ControlTag tag = DecodeControlTag(1114113);
  record.Replace(tag.group, tag.command);
  EXPECT_EQ(record.PendingCount(), 1);
  EXPECT_EQ(record.Inline(), (TovaOrderItem{17, 1, 0, 0}));
  EXPECT_TRUE(record.Overflow().empty());

  // Replace, then append: two orders in one step, the discarded ones gone.
  record.AppendOverflow(0, 32765, 5, 6);
  EXPECT_EQ(Waiting(record), (std::vector<TovaOrderItem>{{17, 1, 0, 0}, {0, 32765, 5, 6}}));
}

TEST(TovaOrderTest, DrainEmptiesTheRecordAndKeepsTheInlineValues) {
  TovaOrder record;
  record.Post(0, 720902, 1, 0);
  record.Post(0, 720902, 2, 0);
  const auto orders = record.TakeOrders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].data, 1);
  EXPECT_EQ(orders[1].data, 2);
  EXPECT_EQ(record.PendingCount(), 0);
  EXPECT_TRUE(record.Overflow().empty());
  EXPECT_EQ(record.Inline().data, 1);  // what ran stays readable
  EXPECT_TRUE(record.TakeOrders().empty());

  // An order posted after a drain waits inline again.
  record.Post(11, 6, 2, 0);
  EXPECT_EQ(Waiting(record), (std::vector<TovaOrderItem>{{11, 6, 2, 0}}));
}

TEST(TovaOrderTest, DataAndExtraCarryAddresses) {
  TovaOrder record;
  std::string buffer = "https://example.invalid/";
  record.Post(0, 80, reinterpret_cast<OrderValue>(&buffer), 0);
  const auto orders = record.TakeOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(reinterpret_cast<std::string*>(orders[0].data), &buffer);
}

TEST(TovaOrderTest, RecordsChain) {
  TovaOrder main;
  TovaOrder window;
  main.SetNext(&window);
  EXPECT_EQ(main.Next(), &window);
  EXPECT_EQ(window.Next(), nullptr);
}

struct TagCase {
  int32_t tag;
  int32_t group;
  int32_t command;
};

TEST(ControlTagTest, DecodesGroupAndCommand) {
  const TagCase cases[] = {
      {1179649, 18, 1},   // 0x120001
      {721096, 11, 200},  // 0xB00C8
      {21, 0, 21},
      {393216, 6, 0},
      {720902, 11, 6},
      {0, 0, 0},
      {-1, -1, 0xFFFF},
      {-65536, -1, 0},
      {static_cast<int32_t>(0x80000001u), -32768, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tag);
    EXPECT_EQ(DecodeControlTag(c.tag), (ControlTag{c.group, c.command}));
    EXPECT_EQ(EncodeControlTag(c.group, c.command), c.tag);
  }
}

}  // namespace
}  // namespace qv
