// Cell texts sort as a reader expects: addresses by their numbers, the rest
// by their letters ignoring case, in one total order.
#include "console/framework/cell_text_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qv {
namespace {

TEST(CellTextOrderTest, OnlyAWholeDottedAddressReadsAsOne) {
  struct Case {
    const char* text;
    std::optional<std::uint32_t> address;
  };
  const Case cases[] = {
      {"10.0.5.2", 0x0A000502u}, {"255.255.255.255", 0xFFFFFFFFu}, {"0.0.0.0", 0u},
      {"256.0.0.1", std::nullopt}, {"10.0.5", std::nullopt},      {"10.0.5.2.1", std::nullopt},
      {"10.0.5.2 ", std::nullopt}, {"10.0.*.2", std::nullopt},    {"1000.0.0.1", std::nullopt},
      {"", std::nullopt},          {"10..5.2", std::nullopt},     {"pc10", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(DottedIPv4(c.text), c.address) << c.text;
}

TEST(CellTextOrderTest, AddressesByTheirNumbersInOneOrderWithTheTexts) {
  EXPECT_LT(CompareCellTexts("10.0.5.2", "10.0.5.10"), 0);
  EXPECT_GT(CompareCellTexts("10.0.6.1", "10.0.5.200"), 0);
  EXPECT_EQ(CompareCellTexts("Server", "server"), 0);
  EXPECT_LT(CompareCellTexts("alpha", "Beta"), 0);
  // Sorting a mixed list by the order gives the same list from any start.
  std::vector<std::string> texts = {"10.0.5.10", "b", "1x", "10.0.5.2", "(a)", "2.0.0.0", "A", "10", ":"};
  const std::vector<std::string> expected = {"(a)", "2.0.0.0", "10.0.5.2", "10.0.5.10", "10", "1x", ":", "A", "b"};
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return CompareCellTexts(a, b) < 0; });
  EXPECT_EQ(texts, expected);
  std::reverse(texts.begin(), texts.end());
  std::sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return CompareCellTexts(a, b) < 0; });
  EXPECT_EQ(texts, expected);
}

// Cells of a column of any kind: whole texts that are numbers by their
// values, before the texts; the texts as CompareCellTexts orders them.
TEST(CellTextOrderTest, ValuesSortNumbersByTheirValuesBeforeTheTexts) {
  const struct {
    const char* text;
    std::optional<double> number;
  } numbers[] = {
      {"9967", 9967.0}, {" 94 ", 94.0}, {"-3", -3.0}, {"+5", 5.0}, {"2.5", 2.5}, {"", std::nullopt},
      {"12 MB", std::nullopt}, {"1e3", std::nullopt}, {"10.0.5.2", std::nullopt}, {"inf", std::nullopt},
      {"-", std::nullopt}, {"1-2", std::nullopt},
  };
  for (const auto& c : numbers) EXPECT_EQ(CellNumber(c.text), c.number) << c.text;
  std::vector<std::string> cells = {"9967", "9945", "966", "94", "sshd", "-1", "2.5", "", "10.0.5.2", "Bash", "1"};
  const std::vector<std::string> expected = {"-1", "1", "2.5", "94", "966", "9945", "9967", "", "10.0.5.2", "Bash", "sshd"};
  const auto less = [](const std::string& a, const std::string& b) { return CompareCellValues(a, b) < 0; };
  std::sort(cells.begin(), cells.end(), less);
  EXPECT_EQ(cells, expected);
  std::reverse(cells.begin(), cells.end());
  std::sort(cells.begin(), cells.end(), less);
  EXPECT_EQ(cells, expected);
}

}  // namespace
}  // namespace qv
