#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/console/lists/snapshots/list_snapshots.h"

namespace qv {
namespace {

// The backgrounds drawn for the appearance rows: bits 12 to 15 their own
// colours, every other row the tree's.
TEST(ListAppearanceSnapshot, BackgroundsAreThePartsColours) {
  std::vector<std::uint32_t> drawn;
  const QPixmap picture = test::AppearanceSnapshot(&drawn);
  EXPECT_FALSE(picture.isNull());
  const std::vector<std::uint16_t> flags = test::AppearanceFlags();
  ASSERT_EQ(drawn.size(), flags.size());
  const std::uint32_t tree = drawn[0];
  for (std::size_t i = 0; i < flags.size(); ++i) {
    std::uint32_t expected = tree;
    if (flags[i] == 0x1000) expected = 0xEFEFCF;  // (239, 239, 207)
    if (flags[i] == 0x2000) expected = 0xEFEFEF;  // (239, 239, 239)
    if (flags[i] == 0x4000) expected = 0xCDCDCD;  // (205, 205, 205)
    if (flags[i] == 0x8000) expected = 0xC0C0C0;  // silver
    EXPECT_EQ(drawn[i], expected) << std::hex << "flags 0x" << flags[i];
  }
  EXPECT_NE(tree, 0xEFEFCFu);
}

}  // namespace
}  // namespace qv
