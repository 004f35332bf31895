#include "console/editors/monitor_test_request.h"

#include <gtest/gtest.h>

#include <memory>

#include "common/records/event_object.h"

namespace qv {
namespace {

TEST(MonitorTestRequest, ARunnerFindsTheRequestOnlyInATestOrderThatPointsAtIt) {
  EXPECT_EQ(TestGroupForKind(kMonitorKindPort), 10);
  EXPECT_EQ(TestGroupForKind(kMonitorKindIpRange), 10);
  EXPECT_EQ(TestGroupForKind(kMonitorKindSnmp), 14);
  EXPECT_EQ(TestGroupForKind(kMonitorKindWmi), 4);
  EXPECT_EQ(TestGroupForKind(kMonitorKindDiskMemory), 0);

  auto request = std::make_shared<MonitorTestRequest>();
  const auto data = reinterpret_cast<OrderValue>(request.get());
  const auto extra = reinterpret_cast<OrderValue>(&request->monitor);
  EXPECT_EQ(TestRequestOf({10, 20, data, extra, request}), request);
  EXPECT_EQ(TestRequestOf({14, 20, data, extra, request}), request);
  EXPECT_EQ(TestRequestOf({10, 2, data, extra, request}), nullptr);      // a browse order
  EXPECT_EQ(TestRequestOf({12, 20, data, extra, request}), nullptr);     // not a runner's group
  EXPECT_EQ(TestRequestOf({10, 20, data + 1, extra, request}), nullptr);  // data names another object
  EXPECT_EQ(TestRequestOf({10, 20, data, extra, nullptr}), nullptr);
}

TEST(MonitorTestRequest, OnlyAFinalAnswerMarksTheRequestAnswered) {
  TovaOrder record;
  MonitorTestRequest request;
  AnswerTest(record, request, MonitorTestRequest::kStarted);
  AnswerTest(record, request, 50);
  EXPECT_FALSE(request.answered);
  AnswerTest(record, request, 3, std::make_shared<EventObject>(7, 0, false, kMonitorKindPort));
  EXPECT_TRUE(request.answered);
  const auto orders = record.TakeOrders();
  ASSERT_EQ(orders.size(), 3u);
  for (const TovaOrderItem& order : orders) {
    EXPECT_EQ(order.group, 0);
    EXPECT_EQ(order.command, 16385);
    EXPECT_EQ(order.data, reinterpret_cast<OrderValue>(&request));
  }
  EXPECT_EQ(orders[1].extra, 50);
  ASSERT_NE(orders[2].Payload<EventObject>(), nullptr);
  EXPECT_EQ(orders[2].Payload<EventObject>()->MonitorId(), 7u);

  for (const OrderValue final : {OrderValue{100}, OrderValue{-1}, OrderValue{-5}}) {
    MonitorTestRequest other;
    AnswerTest(record, other, final);
    EXPECT_TRUE(other.answered) << final;
  }
}

}  // namespace
}  // namespace qv
