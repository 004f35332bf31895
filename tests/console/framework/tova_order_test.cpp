#include "console/framework/tova_order.h"

#include <gtest/gtest.h>

#include <memory>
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

TEST(TovaOrderTest, APayloadIsACopyThatLivesExactlyAsLongAsItsOrder) {
  TovaOrder record;
  std::weak_ptr<void> watch;
  {
    std::string address = "https://example.invalid/";
    record.PostCopy(0, 80, address);
    address = "changed after posting";  // the poster's text may change or go
  }
  const auto orders = record.TakeOrders();
  ASSERT_EQ(orders.size(), 1u);
  EXPECT_EQ(*reinterpret_cast<const std::string*>(orders[0].data), "https://example.invalid/");
  EXPECT_EQ(*orders[0].Payload<std::string>(), "https://example.invalid/");
  EXPECT_EQ(record.Inline().payload, nullptr);  // a drained record keeps none
  watch = orders[0].payload;
  EXPECT_FALSE(watch.expired());
}

TEST(TovaOrderTest, ReplaceReleasesThePayloadsItDrops) {
  TovaOrder record;
  record.PostCopy(0, 80, std::string("first"));
  record.PostCopy(5, 1, std::string("second"));
  std::weak_ptr<void> first = record.Inline().payload;
  std::weak_ptr<void> second = record.Overflow()[0].payload;
  record.Replace(0, 32765);
  EXPECT_TRUE(first.expired());
  EXPECT_TRUE(second.expired());
  // A taken order's payload goes when the taken order goes.
  record.PostCopy(0, 80, std::string("third"));
  std::weak_ptr<void> third;
  {
    auto orders = record.TakeOrders();
    third = orders.back().payload;
    EXPECT_FALSE(third.expired());
  }
  EXPECT_TRUE(third.expired());
}

TEST(TovaOrderTest, ReplaceCarriesAPayloadToTheDrainAsPostDoes) {
  TovaOrder record;
  record.PostCopy(0, 80, std::string("dropped"));
  auto address = std::make_shared<std::string>("https://example.invalid/");
  const auto data = reinterpret_cast<OrderValue>(address.get());
  record.Replace(0, 80, data, 7, address);
  std::weak_ptr<std::string> held = address;
  address.reset();
  EXPECT_FALSE(held.expired());  // the record holds the replacing order's copy
  {
    const auto orders = record.TakeOrders();
    ASSERT_EQ(orders.size(), 1u);
    EXPECT_EQ(orders[0].data, data);
    EXPECT_EQ(orders[0].extra, 7);
    ASSERT_NE(orders[0].Payload<std::string>(), nullptr);
    EXPECT_EQ(*orders[0].Payload<std::string>(), "https://example.invalid/");
  }
  EXPECT_TRUE(held.expired());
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
