#include "console/main_window/trend_captions.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TrendFacts Mounted(int32_t devices, int32_t users, int32_t deviceTrend, int32_t userTrend) {
  TrendFacts facts;
  facts.mounted = true;
  facts.deviceCount = devices;
  facts.userCount = users;
  facts.devicePaneHasGraph = facts.userPaneHasGraph = facts.stateHasUserGraph = true;
  facts.deviceTrend = deviceTrend;
  facts.userTrend = userTrend;
  return facts;
}

TEST(TrendCaptionsTest, CountsBesideTheNextScansTrendWithTheWordUsersOnce) {
  const TrendCaptions captions = ComposeTrendCaptions(Mounted(40, 12, 41, 13));
  EXPECT_EQ(captions.devices, "40 devices (next: 41)");
  EXPECT_EQ(captions.users, "12 users (next: 13)");
  EXPECT_EQ(captions.pageCaption, "Trend");
  EXPECT_TRUE(captions.wizardsEnabled);
}

TEST(TrendCaptionsTest, TheImageComparesTodayWithTheExpectedSum) {
  struct Case {
    int32_t devices, users, deviceTrend, userTrend;
    int image;
  } cases[] = {
      {40, 12, 41, 13, kTrendImageUp},      // 52 now, 54 expected
      {40, 12, 40, 12, kTrendImageSteady},  // equal
      {40, 12, 30, 12, kTrendImageDown},    // more now than expected
      {40, 12, -5, -1, kTrendImageDown},    // negative trends count as 0
  };
  for (const Case& c : cases) {
    const TrendCaptions captions = ComposeTrendCaptions(Mounted(c.devices, c.users, c.deviceTrend, c.userTrend));
    EXPECT_EQ(captions.trendImage, c.image) << c.devices << "/" << c.users << " vs " << c.deviceTrend;
    EXPECT_EQ(captions.pageImage, c.image);
  }
  EXPECT_EQ(ComposeTrendCaptions(Mounted(40, 12, -5, -1)).devices, "40 devices (next: 0)");
}

TEST(TrendCaptionsTest, WithoutGraphsOrDevicesThePlainCaptions) {
  TrendFacts noGraph = Mounted(40, 12, 41, 13);
  noGraph.devicePaneHasGraph = false;
  TrendCaptions captions = ComposeTrendCaptions(noGraph);
  EXPECT_EQ(captions.devices, "Devices");
  EXPECT_EQ(captions.users, "12 users");
  EXPECT_EQ(captions.trendImage, kTrendImageNone);

  TrendFacts noUserGraph = noGraph;
  noUserGraph.stateHasUserGraph = false;
  EXPECT_EQ(ComposeTrendCaptions(noUserGraph).users, "");

  // The sign bit of the device count is no device.
  EXPECT_EQ(ComposeTrendCaptions(Mounted(static_cast<int32_t>(0x80000000u), 3, 1, 1)).devices, "Devices");
  EXPECT_EQ(ComposeTrendCaptions(Mounted(static_cast<int32_t>(0x80000005u), 3, 1, 1)).devices,
            "5 devices (next: 1)");

  TrendFacts unmounted = Mounted(40, 12, 41, 13);
  unmounted.mounted = false;
  captions = ComposeTrendCaptions(unmounted);
  EXPECT_EQ(captions.devices, "Devices");
  EXPECT_EQ(captions.users, "");
  EXPECT_EQ(captions.pageImage, kTrendImageNone);
  EXPECT_FALSE(captions.wizardsEnabled);
}

TEST(TrendCaptionsTest, TheInitialScanNamesItsCountsInThePageCaption) {
  TrendFacts facts = Mounted(7, 2, 0, 0);
  facts.initialScan = true;
  EXPECT_EQ(ComposeTrendCaptions(facts).pageCaption, "Trend - 7 / 2");
  facts.mounted = false;
  EXPECT_EQ(ComposeTrendCaptions(facts).pageCaption, "Trend");
}

TEST(TrendCaptionsTest, ScanTimeNamesTheNextScanOnlyWhenTheTrendExpectsOne) {
  EXPECT_EQ(ScanTimeCaption(true, 42, 0), "Scan time (42s.)");
  EXPECT_EQ(ScanTimeCaption(true, 42, -3), "Scan time (42s.)");
  EXPECT_EQ(ScanTimeCaption(true, 42, 45), "Scan time (42s. Next: 45s)");
  EXPECT_EQ(ScanTimeCaption(false, 42, 45), "Scan time");
}

}  // namespace
}  // namespace qv
