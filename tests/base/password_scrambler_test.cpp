#include "common/base/password_scrambler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace qv {
namespace {

using namespace PasswordBlockLayout;

std::u16string LongestPassword() {
  std::u16string password;
  for (std::size_t i = 0; i < kMaxScrambledPasswordLength; ++i) {
    password += static_cast<char16_t>(0x0400 + i * 517 % 0xF000 + 1);
  }
  return password;
}

PasswordBlock Filled(std::uint8_t byte) {
  PasswordBlock block;
  std::memset(&block, byte, sizeof block);
  return block;
}

TEST(PasswordScrambler, LimitsFitTheBlock) {
  static_assert(sizeof(PasswordBlock) == 510);
  EXPECT_GE(kMaxScrambledPasswordLength, 96u);
  EXPECT_LE(kStartWindowHigh + 2 * (kMaxScrambledPasswordLength - 1), 254u);
  EXPECT_GT(kStartWindowHigh + 2 * kMaxScrambledPasswordLength, 254u);
}

TEST(PasswordScrambler, RoundTripsForEveryStartOfTheWindow) {
  const std::u16string passwords[] = {u"x", u"Secret-1", LongestPassword()};
  for (const auto& password : passwords) {
    for (unsigned start = kStartWindowLow; start <= kStartWindowHigh; ++start) {
      PasswordBlock block = Filled(0);
      ASSERT_TRUE(detail::ScramblePasswordAt(password, block, start));
      EXPECT_EQ(block.Cell(kStartCell), start);
      EXPECT_EQ(UnscramblePassword(block), password) << "start " << start << " length " << password.size();
    }
  }
}

TEST(PasswordScrambler, StartOutsideTheWindowIsRefused) {
  PasswordBlock block = Filled(0xAB);
  const PasswordBlock before = block;
  EXPECT_FALSE(detail::ScramblePasswordAt(u"pw", block, kStartWindowLow - 1));
  EXPECT_FALSE(detail::ScramblePasswordAt(u"pw", block, kStartWindowHigh + 1));
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
}

TEST(PasswordScrambler, KeepsEveryNonZeroSixteenBitValue) {
  std::u16string password;
  for (char16_t c : {char16_t{0x0001}, char16_t{0x007F}, char16_t{0x00E9}, char16_t{0x20AC}, char16_t{0xD83D},
                     char16_t{0xDE00}, char16_t{0x8000}, char16_t{0xFFFE}, char16_t{0xFFFF}}) {
    password += c;
  }
  PasswordBlock block;
  ASSERT_TRUE(ScramblePassword(password, block));
  EXPECT_EQ(UnscramblePassword(block), password);
}

TEST(PasswordScrambler, AOneCharacterPasswordLeavesOnlyFiller) {
  PasswordBlock block = Filled(0);
  ASSERT_TRUE(ScramblePassword(u"Q", block));
  for (std::size_t cell = 0; cell < PasswordBlock::kCells; ++cell) {
    EXPECT_NE(block.Cell(cell), 0) << cell;
    EXPECT_NE(block.Cell(cell), 0xFFFF) << cell;
  }
  EXPECT_EQ(UnscramblePassword(block), u"Q");
}

TEST(PasswordScrambler, TheCharactersDoNotShowInTheClear) {
  PasswordBlock block;
  ASSERT_TRUE(ScramblePassword(u"hunter2hunter2", block));
  const std::string bytes(reinterpret_cast<const char*>(block.bytes), sizeof block.bytes);
  const std::u16string clear = u"hunter2hunter2";
  const std::string clearBytes(reinterpret_cast<const char*>(clear.data()), clear.size() * 2);
  EXPECT_EQ(bytes.find(clearBytes), std::string::npos);
}

TEST(PasswordScrambler, EmptyPasswordClearsOnlyCellZero) {
  PasswordBlock block = Filled(0x5A);
  ASSERT_TRUE(ScramblePassword(u"", block));
  EXPECT_EQ(block.Cell(0), 0);
  for (std::size_t cell = 1; cell < PasswordBlock::kCells; ++cell) EXPECT_EQ(block.Cell(cell), 0x5A5A);
  EXPECT_EQ(UnscramblePassword(block), u"");

  // Any block whose cell 0 is 0 holds no password.
  ASSERT_TRUE(ScramblePassword(u"pw", block));
  block.SetCell(0, 0);
  EXPECT_EQ(UnscramblePassword(block), u"");
}

TEST(PasswordScrambler, RefusesAPasswordTooLongForTheBlock) {
  PasswordBlock block = Filled(0x11);
  const PasswordBlock before = block;
  const std::u16string tooLong(kMaxScrambledPasswordLength + 1, u'a');
  EXPECT_FALSE(ScramblePassword(tooLong, block));
  EXPECT_EQ(std::memcmp(&block, &before, sizeof block), 0);
  EXPECT_FALSE(ScramblePassword(std::u16string(1000, u'a'), block));
  EXPECT_TRUE(ScramblePassword(std::u16string(kMaxScrambledPasswordLength, u'a'), block));
}

TEST(PasswordScrambler, ScramblingTwiceGivesDifferentBlocks) {
  PasswordBlock first;
  PasswordBlock second;
  ASSERT_TRUE(ScramblePassword(u"same password", first));
  ASSERT_TRUE(ScramblePassword(u"same password", second));
  EXPECT_NE(std::memcmp(&first, &second, sizeof first), 0);
  EXPECT_EQ(UnscramblePassword(first), UnscramblePassword(second));
}

TEST(PasswordScrambler, StartsAreDrawnFromTheWholeWindow) {
  std::set<unsigned> starts;
  PasswordBlock block;
  for (int i = 0; i < 2000; ++i) {
    ASSERT_TRUE(ScramblePassword(u"pw", block));
    starts.insert(block.Cell(kStartCell));
  }
  EXPECT_EQ(*starts.begin(), kStartWindowLow);
  EXPECT_EQ(*starts.rbegin(), kStartWindowHigh);
  EXPECT_EQ(starts.size(), kStartWindowWidth);
}

// A block from another machine or a damaged file.
TEST(PasswordScrambler, DamagedBlocksGiveNoPassword) {
  const auto rotated = [](std::uint16_t n) {
    return static_cast<std::uint16_t>((n >> kRotation) | (n << (16 - kRotation)));
  };
  PasswordBlock good;
  ASSERT_TRUE(detail::ScramblePasswordAt(u"abc", good, kStartWindowLow));

  struct Damage {
    const char* what;
    std::uint16_t start;
    std::uint16_t length;  // before rotation
  };
  const Damage damages[] = {
      {"start below the window", static_cast<std::uint16_t>(kStartWindowLow - 1), 3},
      {"start above the window", static_cast<std::uint16_t>(kStartWindowHigh + 1), 3},
      {"start 255", 255, 3},
      {"length 0", static_cast<std::uint16_t>(kStartWindowLow), 0},
      {"length past the block", static_cast<std::uint16_t>(kStartWindowHigh),
       static_cast<std::uint16_t>(kMaxScrambledPasswordLength + 1)},
      {"length 65535", static_cast<std::uint16_t>(kStartWindowLow), 65535},
  };
  for (const auto& damage : damages) {
    PasswordBlock block = good;
    block.SetCell(kStartCell, damage.start);
    block.SetCell(kLengthCell, rotated(damage.length));
    EXPECT_EQ(UnscramblePassword(block), u"") << damage.what;
  }

  // Only the low 8 bits of the start cell count.
  PasswordBlock high = good;
  high.SetCell(kStartCell, static_cast<std::uint16_t>(0x7700 | kStartWindowLow));
  EXPECT_EQ(UnscramblePassword(high), u"abc");

  // The longest length fits at the highest start.
  PasswordBlock longest;
  ASSERT_TRUE(detail::ScramblePasswordAt(LongestPassword(), longest, kStartWindowHigh));
  EXPECT_EQ(UnscramblePassword(longest), LongestPassword());
}

TEST(PasswordScrambler, ArbitraryBytesNeverReadOutsideTheBlock) {
  // Every byte pattern: the result is either empty or at most the longest length.
  for (int byte = 0; byte < 256; ++byte) {
    const PasswordBlock block = Filled(static_cast<std::uint8_t>(byte));
    EXPECT_LE(UnscramblePassword(block).size(), kMaxScrambledPasswordLength);
  }
}

}  // namespace
}  // namespace qv
