#include "console/main_window/trend_captions.h"

#include <algorithm>

namespace qv {

TrendCaptions ComposeTrendCaptions(const TrendFacts& facts) {
  TrendCaptions out;
  const int32_t devices = facts.deviceCount & 0x7FFFFFFF;
  const bool usersKnown = facts.mounted && facts.userPaneHasGraph && facts.stateHasUserGraph;
  const std::string userText = usersKnown ? std::to_string(facts.userCount) + " users" : std::string();
  if (facts.mounted && facts.devicePaneHasGraph && devices > 0) {
    const int64_t deviceTrend = std::max(facts.deviceTrend, 0);
    const int64_t userTrend = std::max(facts.userTrend, 0);
    const int64_t now = static_cast<int64_t>(devices) + facts.userCount;
    const int64_t expected = deviceTrend + userTrend;
    out.trendImage = now < expected ? kTrendImageUp : now == expected ? kTrendImageSteady : kTrendImageDown;
    out.devices = std::to_string(devices) + " devices (next: " + std::to_string(deviceTrend) + ")";
    // The count stands before " users" once: the user text already ends in
    // the word.
    out.users = (usersKnown ? std::to_string(facts.userCount) + " " : std::string()) + "users (next: " +
                std::to_string(userTrend) + ")";
  } else {
    out.devices = "Devices";
    out.users = userText;
    out.trendImage = kTrendImageNone;
  }
  out.pageImage = facts.mounted ? out.trendImage : kTrendImageNone;
  if (facts.initialScan && facts.mounted) {
    out.pageCaption = "Trend - " + std::to_string(devices) + " / " + std::to_string(facts.userCount);
  }
  out.wizardsEnabled = facts.mounted;
  return out;
}

std::string ScanTimeCaption(bool hasSeries, int32_t lastScanSeconds, int32_t nextScanTrend) {
  std::string text = "Scan time";
  if (!hasSeries) return text;
  text += " (" + std::to_string(lastScanSeconds) + "s.";
  const int32_t next = std::max(nextScanTrend, 0);
  if (next != 0) text += " Next: " + std::to_string(next) + "s";
  return text + ")";
}

}  // namespace qv
