#include "console/main_window/tray_tip.h"

#include <gtest/gtest.h>

#include <string>

#include "common/base/time_tag.h"

namespace qv {
namespace {

TEST(TrayTipTest, WithoutADatabaseOnlyTheProgramsName) {
  EXPECT_EQ(TrayTipText(false, 0, "12 devices online"), "Quorvantis User Client");
}

TEST(TrayTipTest, MountedShowsTheLastScanAndTheCountsAndIsCutAt127) {
  const uint32_t scan = TimeTag::Pack(*DateTime::FromCivil({2026, 5, 3, 9, 30}));
  EXPECT_EQ(TrayTipText(true, scan, "3 devices"), "Quorvantis User Client: 2026-05-03, 09:30\r3 devices");
  EXPECT_EQ(TrayTipText(true, 0, "3 devices"), "Quorvantis User Client: \r3 devices") << "no scan yet";
  const std::string head = "Quorvantis User Client: 2026-05-03, 09:30\r";
  const std::string fits(kTrayTipLimit - head.size(), 'x');
  EXPECT_EQ(TrayTipText(true, scan, fits), head + fits);
  const std::string tip = TrayTipText(true, scan, fits + "yz");
  EXPECT_EQ(tip.size(), 127u);
  EXPECT_EQ(tip, head + fits);
}

}  // namespace
}  // namespace qv
