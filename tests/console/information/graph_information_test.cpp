#include "console/information/graph_information.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/presentation/graph_engine.h"
#include "platform/date_time.h"

namespace qv {
namespace {

GraphEngine Series(const std::string& name, const std::vector<std::pair<double, double>>& points) {
  GraphEngine g;
  g.SetName(name);
  for (const auto& [x, y] : points) g.AddPoint(x, y);
  g.SortPoints();
  g.SetPointRange(0, 0);
  return g;
}

std::vector<std::string> Texts(const GraphInformationList& list) {
  std::vector<std::string> out;
  for (const auto& line : list.Lines()) out.push_back(line.text + "|" + std::to_string(line.rotate));
  return out;
}

TEST(GraphInformationTest, LinesDescribeTheVisibleRange) {
  GraphEngine g = Series("Load", {{1, 5}, {2, 9}, {3, 9}, {4, 1}});
  GraphInformationList list;
  list.Compute(&g);
  const std::vector<std::string> expected = {
      "Load\n|0",
      "Graph points, shown range: 4|1",
      "Graph points, entire graph: 4|1",
      "X Range: 1.00 -> 4.00|1",
      "Y Range: 1.00 -> 9.00|1",
      "Sum (X): 10.00. Average (X): 2.50|1",
      "Sum (Y): 24.00. Average (Y): 6.00|1",
      "\nMaximum values (2) :\n(2.00 ; 9.00)\n(3.00 ; 9.00)|0",
      "\nMinimum values (1) :\n(4.00 ; 1.00)|0",
  };
  EXPECT_EQ(Texts(list), expected);
  EXPECT_EQ(list.Index(), 1);
  EXPECT_EQ(list.GraphId(), g.GraphId());
}

// On a time axis the sum of the times is no time: it is written as the
// number it is, while the average is a time again.
TEST(GraphInformationTest, TheSumOfTimesIsANumber) {
  const double day = DateTime::FromCivil({2026, 3, 4, 0, 0, 0}).value().Value();
  GraphEngine g = Series("Ping", {{day, 5}, {day + 2, 7}});
  g.SetTimeFormatKind(GraphEngine::kFormatDate);
  GraphInformationList list;
  list.Compute(&g);
  const std::vector<std::string> texts = Texts(list);
  char sum[64];
  std::snprintf(sum, sizeof sum, "%.2f", 2 * day + 2);
  const std::string expected =
      std::string("Sum (X): ") + sum + ". Average (X): " + g.FormatXValue(false, day + 1) + "|1";
  EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

TEST(GraphInformationTest, AnEmptyRangeGivesThreeLines) {
  GraphEngine g = Series("Load", {{1, 5}, {2, 9}});
  g.SetPointRange(1, 1);
  GraphInformationList list;
  list.Compute(&g);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"Load\n|0", "Graph points, shown range: 0|1",
                                                   "Graph points, entire graph: 2|1"}));
  list.Compute(nullptr);
  EXPECT_TRUE(list.Lines().empty());
}

TEST(GraphInformationTest, MoreThanFivePointsAtTheMaximumListTheFirstFive) {
  std::vector<std::pair<double, double>> points;
  for (int i = 0; i < 7; ++i) points.push_back({double(i), 3.0});
  points.push_back({7.0, 1.0});
  GraphEngine g = Series("Flat", points);
  GraphInformationList list;
  list.Compute(&g);
  const std::string& maximum = list.Lines()[7].text;
  EXPECT_EQ(maximum.rfind("\nMaximum values (First 5) :", 0), 0u) << maximum;
  EXPECT_EQ(std::count(maximum.begin(), maximum.end(), '('), 6);
}

TEST(GraphInformationTest, TheRotationVisitsRotatingLinesThenTheNameOnce) {
  GraphEngine g = Series("Load", {{1, 5}, {2, 9}});
  GraphInformationList list;
  std::vector<std::string> seen;
  // The first ask computes the lines; every ask moves on.
  for (int i = 0; i < 8; ++i) seen.push_back(list.Line(true, &g, &g));
  EXPECT_EQ(seen[0], "Graph points, entire graph: 2");
  EXPECT_EQ(seen[1], "X Range: 1.00 -> 2.00");
  EXPECT_EQ(seen[4], "Sum (Y): 14.00. Average (Y): 7.00");
  EXPECT_EQ(seen[5], "Load\n");  // past the rotating lines: the name line
  EXPECT_EQ(seen[6], "Graph points, shown range: 2");
  EXPECT_EQ(seen[7], "Graph points, entire graph: 2");
  EXPECT_EQ(list.Line(false, &g, &g), seen[7]);

  // Another current graph: the lines are computed again for it.
  GraphEngine other = Series("Other", {{1, 1}});
  EXPECT_EQ(list.Line(false, &other, &other), "Graph points, shown range: 1");
  EXPECT_EQ(list.GraphId(), other.GraphId());
  EXPECT_EQ(list.Line(true, nullptr, &g), "");
}

TEST(GraphInformationTest, TheBoxJoinsEveryLine) {
  GraphEngine g = Series("Load", {{1, 5}});
  g.SetPointRange(1, 1);
  GraphInformationList list;
  list.Compute(&g);
  EXPECT_EQ(list.BoxText(), "Load\n\nGraph points, shown range: 0\nGraph points, entire graph: 1\n");
}

}  // namespace
}  // namespace qv
