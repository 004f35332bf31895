#include "console/framework/busy_count_token.h"

#include <gtest/gtest.h>

#include <vector>

#include "console/framework/tova_order.h"

namespace qv {
namespace {

std::vector<int32_t> Commands(TovaOrder& record) {
  std::vector<int32_t> commands;
  for (const TovaOrderItem& order : record.TakeOrders()) {
    EXPECT_EQ(order.group, 0);
    commands.push_back(order.command);
  }
  return commands;
}

TEST(BusyCountTokenTest, TakesOnceAndGivesBackOnceInPostingOrder) {
  TovaOrder record;
  record.Post(0, 80, 0, 0);  // what waits there already stays
  BusyCountToken token(&record);
  EXPECT_FALSE(token.Release());  // nothing held: nothing given back
  EXPECT_TRUE(token.Take());
  EXPECT_FALSE(token.Take());
  EXPECT_TRUE(token.Held());
  EXPECT_TRUE(token.Release());
  EXPECT_FALSE(token.Release());
  EXPECT_FALSE(token.Held());
  EXPECT_TRUE(token.Take());  // a later page takes it again
  EXPECT_EQ(Commands(record), (std::vector<int32_t>{80, BusyCountToken::kRaise, BusyCountToken::kLower,
                                                     BusyCountToken::kRaise}));
}

TEST(BusyCountTokenTest, WithoutARecordItCountsAndPostsNothing) {
  BusyCountToken token(nullptr);
  EXPECT_TRUE(token.Take());
  EXPECT_TRUE(token.Held());
  EXPECT_TRUE(token.Release());
}

}  // namespace
}  // namespace qv
