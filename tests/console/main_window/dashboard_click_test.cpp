#include "console/main_window/dashboard_click.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

class DashboardClickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    model_.AppendDomain(std::make_unique<DomainWorkGroup>("corp", 3, nullptr));
    model_.AppendNode(test::MakeNode(1, 5, "Server01", 3));
    model_.AppendNode(test::MakeNode(0, 8, "anna", 3));
  }
  EngineData model_;
};

TEST_F(DashboardClickTest, GroupsOpenTheirPagesAndRecordsTheirWindows) {
  struct Case {
    const char* top;
    int32_t record;
    bool fromDashboard;
    bool monitorPage;
    std::optional<std::pair<int32_t, int32_t>> order;  // group, command
    OrderValue data;
  };
  const int32_t corp = static_cast<int32_t>(0x80000000u | 3);
  const Case cases[] = {
      {"Monitoring events", 0, true, true, std::nullopt, 0},  // "Severity range" under it
      {"Notifications", 0, true, false, std::make_pair(18, 1), 0},
      {"Task deadlines", 8, true, false, std::make_pair(2, 3), 8},  // a user's deadline
      {"Task deadlines", 5, true, false, std::make_pair(1, 3), 5},
      {"Domains", 5, false, false, std::make_pair(1, 2), 5},  // from the status list
      {"Domains", corp, false, false, std::make_pair(17, 1), 3},
      {"Domains", static_cast<int32_t>(0x80000000u | 9), true, false, std::nullopt, 0},  // domain gone
      {"Task deadlines", 77, true, false, std::nullopt, 0},  // record gone
      {"Task deadlines", 0, true, false, std::nullopt, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.top) + " " + std::to_string(c.record));
    const DashboardClick click = DashboardDoubleClick(model_, c.top, c.record, c.fromDashboard);
    EXPECT_EQ(click.showMonitorPage, c.monitorPage);
    ASSERT_EQ(click.order.has_value(), c.order.has_value());
    if (c.order) {
      EXPECT_EQ(click.order->group, c.order->first);
      EXPECT_EQ(click.order->command, c.order->second);
      EXPECT_EQ(click.order->data, c.data);
    }
  }
}

}  // namespace
}  // namespace qv
