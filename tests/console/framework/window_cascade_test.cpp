#include "console/framework/window_cascade.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

TEST(WindowCascadeTest, ANewWindowStepsFromTheNewestOfItsKindAndWrapsAtTheArea) {
  const WindowArea area{0, 0, 1000, 800};
  struct Case {
    const char* what;
    std::vector<WindowSpot> taken;
    WindowSpot expected;
  } cases[] = {
      {"one window", {{100, 50}}, {124, 74}},
      {"the newest counts", {{100, 50}, {300, 200}}, {324, 224}},
      {"past the right edge: the corner", {{500, 50}}, {0, 0}},
      {"past the bottom: the corner", {{100, 500}}, {0, 0}},
      {"exactly at the edge still fits", {{376, 276}}, {400, 300}},
      {"a held place is stepped over", {{124, 74}, {100, 50}}, {148, 98}},
      {"the corner held as well", {{0, 0}, {500, 500}}, {24, 24}},
  };
  for (const Case& c : cases) {
    const WindowSpot spot = CascadeSpot(c.taken, 600, 500, area);
    EXPECT_EQ(spot, c.expected) << c.what << ": " << spot.x << "," << spot.y;
  }
  // An area with an offset (a second screen, a panel at the top).
  EXPECT_EQ(CascadeSpot({{3000, 40}}, 600, 500, {1920, 30, 1280, 1024}), (WindowSpot{1920, 30}));
  EXPECT_EQ(CascadeSpot({{1930, 40}}, 600, 500, {1920, 30, 1280, 1024}), (WindowSpot{1954, 64}));
  // A window larger than the area still cascades through its first quarter.
  EXPECT_EQ(CascadeSpot({{0, 0}}, 1200, 900, area), (WindowSpot{24, 24}));
  EXPECT_EQ(CascadeSpot({{240, 190}}, 1200, 900, area), (WindowSpot{0, 0}));
  // Every place held: the walk ends.
  const std::vector<WindowSpot> full{{0, 0}, {24, 24}};
  const WindowSpot spot = CascadeSpot(full, 990, 790, {0, 0, 1000, 80});
  EXPECT_TRUE(spot == (WindowSpot{0, 0}) || spot == (WindowSpot{24, 24}));
}

}  // namespace
}  // namespace qv
