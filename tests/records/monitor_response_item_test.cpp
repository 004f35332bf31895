#include "common/records/monitor_response_item.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(FindMonitorResponseItem, AnswersTheFirstMatchingIndex) {
  const std::vector<MonitorResponseItem> items = {{7, false}, {9, true}, {7, true}};
  EXPECT_EQ(SystemTools::FindMonitorResponseItem(items, 7), 0);
  EXPECT_EQ(SystemTools::FindMonitorResponseItem(items, 9), 1);
  EXPECT_EQ(SystemTools::FindMonitorResponseItem(items, 8), -1);
  EXPECT_EQ(SystemTools::FindMonitorResponseItem({}, 0), -1);
}

}  // namespace
}  // namespace qv
