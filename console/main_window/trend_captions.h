// The captions of the navigation pane's "Trend" page and of the service
// page's scan-time divider: the device and user counts beside the values
// the trend lines expect at the next scan, the trend image (19 fewer
// expected, 21 as many, 20 more), and the page caption during the initial
// scan.
#pragma once

#include <cstdint>
#include <string>

namespace qv {

inline constexpr int kTrendImageDown = 19;
inline constexpr int kTrendImageUp = 20;
inline constexpr int kTrendImageSteady = 21;
inline constexpr int kTrendImageNone = 23;

// What the captions are made of. Trend values are the panes' values at their
// next-scan time; a negative one counts as 0.
struct TrendFacts {
  bool mounted = false;
  bool initialScan = false;
  int32_t deviceCount = 0;  // the sign bit is not part of the count
  int32_t userCount = 0;
  bool devicePaneHasGraph = false;
  bool userPaneHasGraph = false;
  bool stateHasUserGraph = false;
  int32_t deviceTrend = 0;
  int32_t userTrend = 0;
};

struct TrendCaptions {
  std::string devices;      // PanelDevices
  std::string users;        // PanelUsers
  int trendImage = kTrendImageNone;
  int pageImage = kTrendImageNone;  // the "Trend" page's image
  std::string pageCaption = "Trend";
  bool wizardsEnabled = false;      // MonWiz and ResWiz
};

TrendCaptions ComposeTrendCaptions(const TrendFacts& facts);

// "Scan time"; with the feed's scan-time series " (<seconds>s." then, when
// the trend at the next scan is above 0, " Next: <trend>s", then ")".
std::string ScanTimeCaption(bool hasSeries, int32_t lastScanSeconds, int32_t nextScanTrend);

}  // namespace qv
