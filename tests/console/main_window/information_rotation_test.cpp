#include "console/main_window/information_rotation.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace qv {
namespace {

using Page = InformationRotation::Page;

// Records every code tried; the codes in `filled` write a statistic.
struct Pane {
  std::set<std::pair<bool, int32_t>> filled;
  std::vector<std::pair<bool, int32_t>> tried;
  InformationRotation::Writer Writer() {
    return [this](bool devices, int32_t code) {
      tried.emplace_back(devices, code);
      return filled.count({devices, code}) ? 1 : 0;
    };
  }
};

TEST(InformationRotationTest, ForwardStepsSkipEmptyStatisticsAndWrapToTheOtherList) {
  InformationRotation rotation;
  Pane pane;
  pane.filled = {{true, 3}, {false, 1}};
  EXPECT_TRUE(rotation.Rotate(0, Page::kDashboard, false, true, pane.Writer()));
  EXPECT_EQ(pane.tried, (std::vector<std::pair<bool, int32_t>>{{true, 1}, {true, 2}, {true, 3}}));
  // From 3 on: device codes 4 to 99 are empty, then the wrap turns to the
  // users at 0, and user code 1 is written.
  pane.tried.clear();
  EXPECT_TRUE(rotation.Rotate(0, Page::kDashboard, false, true, pane.Writer()));
  EXPECT_FALSE(rotation.DeviceList());
  EXPECT_EQ(rotation.Index(), 1);
  EXPECT_EQ(pane.tried.size(), 96u + 2u);
}

TEST(InformationRotationTest, BackAtZeroTurnsToTheOtherListAtTheWrapValue) {
  InformationRotation rotation;
  Pane pane;
  pane.filled = {{false, 98}};
  EXPECT_TRUE(rotation.Rotate(-1, Page::kDashboard, true, false, pane.Writer()));  // buttons ignore pin and switch
  EXPECT_EQ(pane.tried, (std::vector<std::pair<bool, int32_t>>{{false, 100}, {false, 99}, {false, 98}}));
}

TEST(InformationRotationTest, TheTimerWaitsWhilePinnedOffOrOnAnotherPageAndAPageChoosesTheList) {
  InformationRotation rotation;
  Pane pane;
  EXPECT_FALSE(rotation.Rotate(0, Page::kDashboard, true, true, pane.Writer()));
  EXPECT_FALSE(rotation.Rotate(0, Page::kDashboard, false, false, pane.Writer()));
  EXPECT_FALSE(rotation.Rotate(0, Page::kOther, false, true, pane.Writer()));
  EXPECT_TRUE(pane.tried.empty());
  pane.filled = {{false, 1}};
  EXPECT_TRUE(rotation.Rotate(0, Page::kUsers, false, true, pane.Writer()));
  EXPECT_EQ(pane.tried.front(), std::make_pair(false, 1));
  // Nothing anywhere: 100 attempts, then the pane stays.
  pane.filled.clear();
  pane.tried.clear();
  EXPECT_FALSE(rotation.Rotate(1, Page::kDevices, false, true, pane.Writer()));
  EXPECT_EQ(pane.tried.size(), 100u);
}

TEST(InformationRotationTest, SearchComparesTheShorterLengthIgnoringCase) {
  EXPECT_EQ(CompareSearchText("Server01", "ser"), 0);
  EXPECT_EQ(CompareSearchText("SER9", "ser"), 0);
  EXPECT_EQ(CompareSearchText("srv", "server"), 1);
  EXPECT_EQ(CompareSearchText("ser", "Server01"), 0);  // a name that begins the text matches
  EXPECT_EQ(CompareSearchText("alpha", "beta"), -1);
  EXPECT_EQ(CompareSearchText("", "x"), 0);
}

TEST(InformationRotationTest, TheTypedNameRanksAboveANameThatBeginsIt) {
  const struct {
    const char* name;
    const char* typed;
    SearchMatch match;
  } cases[] = {
      {"device1011", "DEVICE1011", SearchMatch::kExact},
      {"device10110", "device1011", SearchMatch::kTextBeginsName},
      {"device101", "device1011", SearchMatch::kNameBeginsText},
      {"device102", "device1011", SearchMatch::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(RankSearchText(c.name, c.typed), c.match) << c.name << " / " << c.typed;
  EXPECT_LT(SearchMatch::kNameBeginsText, SearchMatch::kTextBeginsName);
  EXPECT_LT(SearchMatch::kTextBeginsName, SearchMatch::kExact);
}

}  // namespace
}  // namespace qv
