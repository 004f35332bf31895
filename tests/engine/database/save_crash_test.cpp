// Crash consistency of the engine's save (save_crash_driver.h): a child
// saving over an earlier state of 2,000 devices and 4,000 users is killed
// with SIGKILL after operations spread over the whole save, the publication
// and the close included; after each kill both loaders mount the file and
// every record, the settings block and the history chain are old or new.
#include "tests/engine/database/save_crash_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/temp_home.h"

namespace qv {
namespace {

// The kill points are dealt to four shards that run side by side; each
// prepares its own earlier state and counts the save's operations itself.
constexpr int kShards = 4;

class SaveCrashTest : public ::testing::TestWithParam<int> {};

TEST_P(SaveCrashTest, AKillAnywhereLeavesOldOrNewRecordsAndAConsistentHead) {
  const int shard = GetParam();
  test::TempHome home;
  test::SaveCrashDriver driver(home.Path().string() + "/", 2000, 4000);
  ASSERT_EQ(driver.Prepare(), "");
  // The whole save once, to count its operations.
  ASSERT_FALSE(driver.KillAt(-1));
  ASSERT_GT(driver.Total(), 4);
  EXPECT_EQ(driver.Check(), "") << "after a whole save";
  const int total = driver.Total();
  std::vector<int> points = {1, 2, 3, 4, 5, 6};  // the publication before the first rewrite
  for (int i = 0; i < 16; ++i) points.push_back(i * total / 16);
  for (int k : {total - 3, total - 2, total - 1}) {
    if (k > 0) points.push_back(k);
  }
  for (std::size_t i = static_cast<std::size_t>(shard); i < points.size(); i += kShards) {
    const int k = points[i];
    driver.Restore();
    ASSERT_TRUE(driver.KillAt(k)) << "operation " << k << " of " << total;
    EXPECT_EQ(driver.Check(), "") << "killed after operation " << k << " of " << total;
  }
}

INSTANTIATE_TEST_SUITE_P(Shards, SaveCrashTest, ::testing::Range(0, kShards));

}  // namespace
}  // namespace qv
