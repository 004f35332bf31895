#include "console/main_window/main_window_controls.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <string>

namespace qv {
namespace {

const MainWindowControl& Control(const std::string& name) {
  for (const MainWindowControl& control : MainWindowControls()) {
    if (name == control.name) return control;
  }
  throw std::runtime_error("no control " + name);
}

TEST(MainWindowControlsTest, FiftyFiveControlsWithDistinctNames) {
  std::set<std::string> names;
  for (const MainWindowControl& control : MainWindowControls()) names.insert(control.name);
  EXPECT_EQ(MainWindowControls().size(), 55u);
  EXPECT_EQ(names.size(), 55u);
}

TEST(MainWindowControlsTest, AClickReplacesWhatWaitsWithItsTagsOrder) {
  TovaOrder main;
  main.Post(0, 90, 0, 0);
  CreateMenuOrderFast(main, Control("Domains1"), false, "");
  ASSERT_EQ(main.PendingCount(), 1);
  EXPECT_EQ(main.Inline().group, 17);
  EXPECT_EQ(main.Inline().command, 1);
  CreateMenuOrderFast(main, Control("Dataanalysis2"), false, "");
  EXPECT_EQ(main.Inline().group, 6);
  EXPECT_EQ(main.Inline().command, 0);
}

TEST(MainWindowControlsTest, ChooseFieldsPostsThePageAndTheWebsiteACopyOfTheAddress) {
  TovaOrder main;
  CreateMenuOrderFast(main, Control("SelectColumns1"), true, "");
  CreateMenuOrderFast(main, Control("SelectColumns1"), false, "");
  std::string web = "https://example.invalid/" + std::string(200, 'x');
  CreateMenuOrderFast(main, Control("LogoImage"), false, web);
  web = "changed";
  const auto orders = main.TakeOrders();
  ASSERT_EQ(orders.size(), 3u);
  EXPECT_EQ(orders[0].group, 11);
  EXPECT_EQ(orders[0].command, 6);
  EXPECT_EQ(orders[0].data, 1);
  EXPECT_EQ(orders[1].data, 2);
  EXPECT_EQ(orders[2].command, 80);
  ASSERT_NE(orders[2].Payload<std::string>(), nullptr);
  EXPECT_EQ(orders[2].Payload<std::string>()->size(), 128u);
  EXPECT_EQ(orders[2].Payload<std::string>()->rfind("https://example.invalid/", 0), 0u);
}

}  // namespace
}  // namespace qv
