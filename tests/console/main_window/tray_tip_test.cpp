#include "console/main_window/tray_tip.h"

#include <gtest/gtest.h>

#include <string>

#include "common/base/time_tag.h"

namespace qv {
namespace {

TEST(TrayTipTest, WithoutADatabaseOnlyTheProgramsName) {
  EXPECT_EQ(TrayTipText(false, 0, "12 devices online"), "Quorvantis User Client");
}

TEST(TrayTipTest, MountedShowsTheLastScanAndTheWholeCounts) {
  const uint32_t scan = TimeTag::Pack(*DateTime::FromCivil({2026, 5, 3, 9, 30}));
  EXPECT_EQ(TrayTipText(true, scan, "3 devices"), "Quorvantis User Client: 2026-05-03, 09:30\r3 devices");
  EXPECT_EQ(TrayTipText(true, 0, "3 devices"), "Quorvantis User Client: \r3 devices") << "no scan yet";
  // A large database: the notification count at the end is kept.
  const std::string counts =
      "\rDomains: 7\rDevices: 50000 (3 online)\rUsers: 100000 (0 online)\r\rEvents: 12345\rNotifications: 17";
  const std::string tip = TrayTipText(true, scan, counts);
  EXPECT_EQ(tip, "Quorvantis User Client: 2026-05-03, 09:30\r" + counts);
}

}  // namespace
}  // namespace qv
