#include "common/presentation/graph_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/date_time.h"

namespace qv {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// A graph with points (x, y) in the given order.
GraphEngine WithPoints(const std::vector<std::pair<double, double>>& points) {
  GraphEngine g;
  for (const auto& [x, y] : points) g.AddPoint(x, y);
  return g;
}

TEST(GraphEngineTest, NewGraphHasDefaultsAndTheNextId) {
  GraphEngine first;
  GraphEngine second;
  EXPECT_EQ(second.GraphId(), first.GraphId() + 1);
  EXPECT_EQ(second.Decimals(), 2);
  EXPECT_EQ(second.NumberFormat(), "%.2f");
  EXPECT_EQ(second.GraphType(), 1);
  EXPECT_EQ(second.MinimumGridStep().x, 60.0);
  EXPECT_EQ(second.MinimumGridStep().y, 20.0);
  EXPECT_EQ(second.GridStep().x, 1.0);
  EXPECT_EQ(second.GridStep().y, 1.0);
  EXPECT_EQ(second.TimeFormatKind(), 0);
  EXPECT_FALSE(second.Visible());
  EXPECT_EQ(second.TimeLabels(), nullptr);
  EXPECT_EQ(second.ValueLabels(), nullptr);
  EXPECT_TRUE(second.Points().empty());
}

TEST(GraphEngineTest, PresetsSetDisplaySettings) {
  GraphEngine history("Users", 1);
  EXPECT_EQ(history.Name(), "Users");
  EXPECT_EQ(history.Decimals(), 0);
  EXPECT_EQ(history.NumberFormat(), "%.0f");
  EXPECT_EQ(history.TimeFormatKind(), GraphEngine::kFormatDate);
  EXPECT_EQ(history.LayoutCountX(), 10);
  EXPECT_EQ(history.LayoutCountY(), 10);
  EXPECT_EQ(history.XCaption(), "");

  GraphEngine audit("CPU", 0);
  EXPECT_EQ(audit.LayoutCountX(), 5);
  EXPECT_EQ(audit.LayoutCountY(), 5);
  EXPECT_EQ(audit.XCaption(), "Date");
  EXPECT_EQ(audit.YCaption(), "Value");

  audit.SetShowXAxis(true);
  audit.SetGraphType(3);
  audit.ApplyPreset(0);
  EXPECT_FALSE(audit.ShowXAxis());
  EXPECT_EQ(audit.GraphType(), 1);
}

TEST(GraphEngineTest, FixedGraphTypesAreKept) {
  GraphEngine g;
  g.SetGraphType(5);
  g.SetGraphType(2);
  EXPECT_EQ(g.GraphType(), 5);
  GraphEngine h;
  h.SetGraphType(3);
  h.SetGraphType(0);
  EXPECT_EQ(h.GraphType(), 0);
}

TEST(GraphEngineTest, NumberFormatIsCutToEightCharacters) {
  GraphEngine g;
  g.SetDecimals(1234567);
  EXPECT_EQ(g.NumberFormat(), "%.123456");
  EXPECT_EQ(g.Decimals(), 1234567);
  // Formatting still works: the decimals are bounded, the format text is
  // never handed to printf.
  EXPECT_FALSE(g.FormatYValue(false, false, 1.5).empty());
}

TEST(GraphEngineTest, HidingClearsSelection) {
  GraphEngine g;
  g.SetVisible(true);
  g.SetSelected(true);
  g.SetVisible(false);
  EXPECT_FALSE(g.Selected());
}

struct GridCase {
  double units;
  double scale;
  double step;
  int32_t count;
};

TEST(GraphEngineTest, GridStepIsAWholeNumberOfUnitsOfAtLeastTheMinimum) {
  const GridCase cases[] = {
      {7.0, 600.0 / 7.0, 600.0 / 7.0, 7},            // one unit is wide enough
      {13.0, 600.0 / 13.0, 2 * 600.0 / 13.0, 7},     // two units: ceil(60 / 46.2) = 2
      {10.0, 60.0, 60.0, 10},                        // exactly the minimum: one unit
      {100.0, 6.0, 60.0, 10},                        // ten units
      {1000.0, 0.6, 60.0, 10},                       // a hundred units
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.units);
    GraphEngine g = WithPoints({{0, 0}, {c.units, 5}});
    g.SetPlotSize(600, 200);
    g.SetViewWindow(0, c.units, 0, 10);
    EXPECT_NEAR(g.Scale().x, c.scale, 1e-9);
    EXPECT_NEAR(g.GridStep().x, c.step, 1e-9);
    EXPECT_EQ(g.VerticalGridCount(), c.count);
    // 200 pixels over 10 units: 20 pixels per unit, exactly the minimum.
    EXPECT_NEAR(g.GridStep().y, 20.0, 1e-9);
    EXPECT_EQ(g.HorizontalGridCount(), 10);
    EXPECT_NEAR(g.XGridPosition(3), 3 * g.GridStep().x, 1e-9);
  }
}

TEST(GraphEngineTest, LayoutPlacesPointsInPixels) {
  GraphEngine g = WithPoints({{10, 100}, {20, 200}, {30, 150}});
  g.SetPointRange(0, 0);
  g.SetPlotSize(200, 100);
  // View 10..30 by 100..200: 10 px per X unit, 1 px per value.
  EXPECT_DOUBLE_EQ(g.Scale().x, 10.0);
  EXPECT_DOUBLE_EQ(g.Scale().y, 1.0);
  EXPECT_DOUBLE_EQ(g.Offset().x, -100.0);
  EXPECT_DOUBLE_EQ(g.Offset().y, -100.0);
  EXPECT_EQ(g.Points()[0].pixelX, 0);
  EXPECT_EQ(g.Points()[1].pixelX, 100);
  EXPECT_EQ(g.Points()[2].pixelX, 200);
  EXPECT_EQ(g.Points()[2].pixelY, 50);
  EXPECT_TRUE(g.BoundsValid());
}

TEST(GraphEngineTest, SuspendedLayoutIsNotRecomputed) {
  GraphEngine g = WithPoints({{0, 0}, {10, 10}});
  g.SetPointRange(0, 0);
  g.SetLayoutSuspended(true);
  g.SetPlotSize(100, 100);
  EXPECT_EQ(g.PlotWidth(), 100);
  EXPECT_DOUBLE_EQ(g.Scale().x, 1.0);
  g.SetLayoutSuspended(false);
  g.SetPlotSize(100, 50);
  EXPECT_DOUBLE_EQ(g.Scale().x, 10.0);
  EXPECT_DOUBLE_EQ(g.Scale().y, 5.0);
}

TEST(GraphEngineTest, HiddenNegativesAreDrawnAtMinusOneWithTheClippedMark) {
  GraphEngine g = WithPoints({{0, -5}, {1, -7}, {2, -1}});
  g.SetNegativesHidden(true);
  g.SetPlotSize(100, 100);
  g.SetViewWindow(0, 2, -10, 10);  // 5 px per value, value 0 at 50 px
  for (const auto& p : g.Points()) {
    EXPECT_EQ(p.clipped, 1);
    EXPECT_EQ(p.pixelY, 45);  // the place of value -1
  }
  g.SetNegativesHidden(false);
  g.SetPlotSize(100, 101);
  g.SetPlotSize(100, 100);
  EXPECT_EQ(g.Points()[0].clipped, 0);
  EXPECT_EQ(g.Points()[0].pixelY, 25);
  EXPECT_EQ(g.FormatYValue(false, false, -5), "-5.00");
}

TEST(GraphEngineTest, PixelsOfExtremeValuesStayInsideThirtyTwoBits) {
  GraphEngine g = WithPoints({{0, 0}, {1, 1e300}, {2, -1e300}});
  g.SetPlotSize(100, 100);
  g.SetViewWindow(0, 2, -1, 1);
  EXPECT_EQ(g.Points()[1].pixelY, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(g.Points()[2].pixelY, std::numeric_limits<int32_t>::min());
}

TEST(GraphEngineTest, BoundsStartAtInfinityAndASmallPositiveMaximum) {
  GraphEngine empty;
  EXPECT_EQ(empty.MinX(), kInf);
  EXPECT_EQ(empty.MinY(), kInf);
  EXPECT_EQ(empty.MaxX(), GraphEngine::kBoundsFloor);
  EXPECT_EQ(empty.MaxY(), GraphEngine::kBoundsFloor);

  GraphEngine negative = WithPoints({{1, -3}, {2, -2}});
  EXPECT_EQ(negative.MinY(), -3);
  EXPECT_EQ(negative.MaxY(), GraphEngine::kBoundsFloor);

  // Changing the points through the vector makes the bounds stale.
  negative.MutablePoints().push_back({5, 9});
  EXPECT_EQ(negative.MaxX(), 5);
  EXPECT_EQ(negative.MaxY(), 9);
}

TEST(GraphEngineTest, PointRangeSetsTheViewToThosePoints) {
  GraphEngine g = WithPoints({{1, 10}, {2, 30}, {3, 20}, {4, 50}});
  g.SetPointRange(1, 3);
  EXPECT_EQ(g.ViewWindow().minX, 2);
  EXPECT_EQ(g.ViewWindow().maxX, 3);
  EXPECT_EQ(g.ViewWindow().minY, 20);
  EXPECT_EQ(g.ViewWindow().maxY, 30);
  EXPECT_EQ(g.VisibleFirst(), 1u);
  EXPECT_EQ(g.VisibleEnd(), 3u);

  g.SetPointRange(0, 0);
  EXPECT_EQ(g.ViewWindow().minX, 1);
  EXPECT_EQ(g.ViewWindow().maxY, 50);
  EXPECT_EQ(g.VisibleEnd(), 4u);

  // Refused ranges change nothing.
  g.SetPointRange(0, 5);
  g.SetPointRange(3, 2);
  EXPECT_EQ(g.ViewWindow().minX, 1);
  EXPECT_EQ(g.VisibleFirst(), 0u);
  EXPECT_EQ(g.VisibleEnd(), 4u);

  // Equal values are moved apart by one, never below 0 from a value of 0
  // or above: counts that did not change show no negative axis.
  const struct {
    double value, minY, maxY;
  } flats[] = {{7, 6, 8}, {0, 0, 1}, {0.5, 0, 1.5}, {1, 0, 2}, {-3, -4, -2}};
  for (const auto& c : flats) {
    GraphEngine flat = WithPoints({{1, c.value}, {2, c.value}});
    flat.SetPointRange(0, 0);
    EXPECT_EQ(flat.ViewWindow().minY, c.minY) << c.value;
    EXPECT_EQ(flat.ViewWindow().maxY, c.maxY) << c.value;
    flat.SetViewWindow(0, 0, 0, 0);
    EXPECT_EQ(flat.ViewWindow().minY, c.minY) << c.value;
    EXPECT_EQ(flat.ViewWindow().maxY, c.maxY) << c.value;
  }
}

TEST(GraphEngineTest, PointRangeOfAnEmptySeriesKeepsAFiniteView) {
  GraphEngine g("Devices", 1);
  g.SetPlotSize(300, 100);
  g.SetPointRange(0, 0);
  EXPECT_EQ(g.ViewWindow().minX, 0);
  EXPECT_EQ(g.ViewWindow().maxX, 0);
  EXPECT_TRUE(std::isfinite(g.Offset().x));
  EXPECT_TRUE(std::isfinite(g.XGridPosition(1)));
  EXPECT_EQ(g.LastValue(), 0);

  // A count graph without points: times around 0, values from 0 to 1.
  g.SetViewWindow(0, 0, 0, 0);
  EXPECT_EQ(g.ViewWindow().minX, -1);
  EXPECT_EQ(g.ViewWindow().maxX, 1);
  EXPECT_EQ(g.ViewWindow().minY, 0);
  EXPECT_EQ(g.ViewWindow().maxY, 1);
}

TEST(GraphEngineTest, ViewWindowFindsTheVisiblePoints) {
  GraphEngine g;
  for (int i = 1; i <= 10; ++i) g.AddPoint(i, i * i);
  g.SetViewWindow(4, 8, 0, 0);
  EXPECT_EQ(g.VisibleFirst(), 3u);
  EXPECT_EQ(g.VisibleEnd(), 8u);
  // Automatic value range: the values of the points inside.
  EXPECT_EQ(g.ViewWindow().minY, 16);
  EXPECT_EQ(g.ViewWindow().maxY, 64);

  g.SetViewWindow(4, 8, 5, 5);
  EXPECT_EQ(g.ViewWindow().minY, 4);
  EXPECT_EQ(g.ViewWindow().maxY, 6);

  // No point inside: every point is visible, the values of all points.
  g.SetViewWindow(20, 30, 0, 0);
  EXPECT_EQ(g.VisibleFirst(), 0u);
  EXPECT_EQ(g.VisibleEnd(), 10u);
  EXPECT_EQ(g.ViewWindow().minY, 1);
  EXPECT_EQ(g.ViewWindow().maxY, 100);

  // Automatic time range: all points.
  g.SetViewWindow(0, 0, 0, 0);
  EXPECT_EQ(g.ViewWindow().minX, 1);
  EXPECT_EQ(g.ViewWindow().maxX, 10);

  // Inverted windows are ignored.
  g.SetViewWindow(8, 4, 0, 0);
  g.SetViewWindow(0, 1, 5, 4);
  EXPECT_EQ(g.ViewWindow().minX, 1);
  EXPECT_EQ(g.ViewWindow().maxX, 10);
}

TEST(GraphEngineTest, AViewBetweenPointsFitsItsValuesToTheLinesThroughIt) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    bool hideNegatives;
    double from, to;
    double low, high;
  } cases[] = {
      // No point inside: the line's values at the two edges.
      {"between two points", {{0, 0}, {100, 100}}, false, 25, 75, 25, 75},
      // One point inside, the lines to its neighbours cross both edges.
      {"one point inside", {{0, 10}, {50, 90}, {100, 10}}, false, 40, 70, 58, 90},
      // Edges on points: those points' values only.
      {"edges on points", {{0, 0}, {10, 50}, {20, 30}, {30, 100}}, false, 10, 20, 30, 50},
      // A hidden negative end is not joined: nothing crosses, all values.
      {"hidden negative end", {{0, -5}, {100, 100}}, true, 25, 75, -5, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphEngine g = WithPoints(c.points);
    g.SetNegativesHidden(c.hideNegatives);
    g.SetViewWindow(c.from, c.to, 0, 0);
    EXPECT_DOUBLE_EQ(g.ViewWindow().minY, c.low);
    EXPECT_DOUBLE_EQ(g.ViewWindow().maxY, c.high);
  }
}

TEST(GraphEngineTest, LinesAreCutWhereTheyLeaveThePlot) {
  // 400 x 100 pixels; each case's view makes the pixels easy to follow.
  struct Case {
    const char* name;
    std::vector<std::pair<double, double>> points;
    double from, to;
    std::size_t i;
    double reach;
    std::optional<GraphSegment> line;
  } cases[] = {
      // View 40..60 of values 40..60 (20 px per unit, 5 per value): the
      // line from (-800, -200) to (1200, 300) crosses the plot corner to corner.
      {"view between two points", {{0, 0}, {100, 100}}, 40, 60, 1, 0, GraphSegment{0, 0, 400, 100}},
      // View 50..150 of values 50..100 (4 px per unit, 2 per value): the
      // middle point at (200, 100), its neighbours at (-200, -100) and (600, -100).
      {"into the plot", {{0, 0}, {100, 100}, {200, 0}}, 50, 150, 1, 0, GraphSegment{0, 0, 200, 100}},
      {"out of the plot", {{0, 0}, {100, 100}, {200, 0}}, 50, 150, 2, 0, GraphSegment{200, 100, 400, 0}},
      // With a reach of 10 the line runs on to x = -10 (left) or 410 (right).
      {"into the reach", {{0, 0}, {100, 100}, {200, 0}}, 50, 150, 1, 10, GraphSegment{-10, -5, 200, 100}},
      {"out to the reach", {{0, 0}, {100, 100}, {200, 0}}, 50, 150, 2, 10, GraphSegment{200, 100, 410, -5}},
      {"ends inside", {{0, 0}, {50, 100}, {100, 0}}, 0, 100, 1, 0, GraphSegment{0, 0, 200, 100}},
      {"wholly left of the view", {{0, 0}, {10, 50}, {100, 100}}, 50, 100, 1, 10, std::nullopt},
      {"the first point has no line", {{0, 0}, {100, 100}}, 40, 60, 0, 0, std::nullopt},
      {"past the last point", {{0, 0}, {100, 100}}, 40, 60, 2, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphEngine g = WithPoints(c.points);
    g.SetPlotSize(400, 100);
    g.SetViewWindow(c.from, c.to, 0, 0);
    const std::optional<GraphSegment> line = g.LineInPlot(c.i, c.reach);
    ASSERT_EQ(line.has_value(), c.line.has_value());
    if (!line) continue;
    // Within a pixel: the cut ends are truncated like the points.
    EXPECT_NEAR(line->fromX, c.line->fromX, 1);
    EXPECT_NEAR(line->fromY, c.line->fromY, 1);
    EXPECT_NEAR(line->toX, c.line->toX, 1);
    EXPECT_NEAR(line->toY, c.line->toY, 1);
  }

  // An end inside keeps its point's own pixel.
  GraphEngine g = WithPoints({{0, 0}, {100, 100}, {200, 0}});
  g.SetPlotSize(400, 100);
  g.SetViewWindow(50, 150, 0, 0);
  EXPECT_EQ(g.LineInPlot(1, 0)->toX, g.Points()[1].pixelX);
  EXPECT_EQ(g.LineInPlot(2, 0)->fromY, g.Points()[1].pixelY);

  // A line to a hidden negative value is not drawn.
  GraphEngine hidden = WithPoints({{0, 10}, {50, -5}, {100, 10}});
  hidden.SetNegativesHidden(true);
  hidden.SetPlotSize(400, 100);
  hidden.SetViewWindow(0, 100, 0, 20);
  EXPECT_FALSE(hidden.LineInPlot(1, 10).has_value());
  EXPECT_FALSE(hidden.LineInPlot(2, 10).has_value());
}

TEST(GraphEngineTest, ViewBoundsIncludeTheShownAxes) {
  GraphEngine g = WithPoints({{5, 5}, {10, 10}});
  g.SetPointRange(0, 0);
  EXPECT_EQ(g.ViewMinX(), 5);
  g.SetShowYAxis(true);
  EXPECT_EQ(g.ViewMinX(), -1);
  EXPECT_EQ(g.ViewMaxX(), 10);
  g.SetShowXAxis(true);
  EXPECT_EQ(g.ViewMinY(), -1);

  GraphEngine below = WithPoints({{-10, -10}, {-5, -5}});
  // The all-point bounds of negative points end at the bounds floor.
  below.SetPointRange(0, 0);
  EXPECT_EQ(below.ViewWindow().maxX, GraphEngine::kBoundsFloor);
  below.SetViewWindow(-10, -5, -10, -5);
  EXPECT_EQ(below.ViewMaxX(), -5);
  below.SetShowYAxis(true);
  below.SetShowXAxis(true);
  EXPECT_EQ(below.ViewMaxX(), 1);
  EXPECT_EQ(below.ViewMaxY(), 1);
}

TEST(GraphEngineTest, CopyViewFromTakesPlotSizeAndView) {
  GraphEngine a = WithPoints({{0, 0}, {10, 100}});
  a.SetPlotSize(500, 250);
  a.SetViewWindow(2, 8, 10, 90);
  GraphEngine b = WithPoints({{0, 0}, {20, 200}});
  b.CopyViewFrom(a);
  EXPECT_EQ(b.PlotWidth(), 500);
  EXPECT_EQ(b.PlotHeight(), 250);
  EXPECT_EQ(b.ViewWindow().minX, 2);
  EXPECT_EQ(b.ViewWindow().maxY, 90);
  EXPECT_DOUBLE_EQ(b.Scale().x, 500.0 / 6.0);
}

TEST(GraphEngineTest, CopyIsDeepAndKeepsTheId) {
  GraphEngine source("Ping", 0);
  source.AddPoint(3, 30);
  source.AddPoint(1, 10);
  source.ValueLabelIndex("up");
  source.EnsureTimeLabels().push_back("Monday");
  source.SetLayoutSuspended(true);
  source.SetRegressionShown(true);

  GraphEngine copy(source);
  EXPECT_EQ(copy.GraphId(), source.GraphId());
  EXPECT_EQ(copy.Name(), "Ping");
  EXPECT_FALSE(copy.LayoutSuspended());
  EXPECT_TRUE(copy.RegressionShown());
  ASSERT_EQ(copy.Points().size(), 2u);
  EXPECT_EQ(copy.ViewWindow().minX, 1);
  EXPECT_EQ(copy.ViewWindow().maxX, 3);
  EXPECT_EQ(copy.MinimumGridStep().x, 60.0);

  source.EnsureValueLabels()[0] = "changed";
  source.MutablePoints()[0].y = -1;
  EXPECT_EQ((*copy.ValueLabels())[0], "up");
  EXPECT_EQ((*copy.TimeLabels())[0], "Monday");
  EXPECT_EQ(copy.Points()[0].y, 30);

  GraphEngine next;
  EXPECT_EQ(next.GraphId(), GraphEngine().GraphId() - 1);
}

TEST(GraphEngineTest, SortAndLastValue) {
  GraphEngine g = WithPoints({{3, 30}, {1, 10}, {2, 20}, {1, 11}});
  g.SortPoints();
  ASSERT_EQ(g.Points().size(), 4u);
  EXPECT_EQ(g.Points()[0].y, 10);
  EXPECT_EQ(g.Points()[1].y, 11);  // equal times keep their order
  EXPECT_EQ(g.LastValue(), 30);
  EXPECT_FALSE(GraphCoordinateLess(g.Points()[0], g.Points()[1]));
  EXPECT_FALSE(GraphCoordinateLess(g.Points()[1], g.Points()[0]));
}

TEST(GraphEngineTest, NearestPointOverTheVisibleRange) {
  GraphEngine empty;
  EXPECT_FALSE(empty.NearestPoint(0, 0).has_value());

  GraphEngine g = WithPoints({{0, 0}, {2, 0}, {4, 0}, {6, 0}});
  g.SetPointRange(1, 3);
  EXPECT_EQ(g.NearestPoint(0, 100), 2u);  // point 3 is not visible
  EXPECT_EQ(g.NearestPoint(0, 3), 1u);    // a tie goes to the earlier point
  g.SetPointRange(2, 2);
  EXPECT_EQ(g.NearestPoint(0, 6), 0u);  // nothing visible: the first point
}

struct FormatCase {
  int32_t kind;
  double value;
  const char* text;
};

TEST(GraphEngineTest, FormatKinds) {
  GraphEngine g;
  g.EnsureValueLabels() = {"zero", "one", "two"};
  const FormatCase cases[] = {
      {0, 3.14159, "3.14"},
      {7, 2.5, "2.50"},
      {2, 2048, "2048.00 MB"},
      {2, 20480, "20.00 GB"},
      {3, 2400, "2400.00 MHz"},
      {5, 3232235777.0, "192.168.1.1"},
      {5, 0, "N/A"},
      {5, -1, "[x]"},
      {6, 1282, "5.2"},
      {6, 1282.9, "5.2"},
      {10, 7, "---"},
      {10, -1, "---"},
      {10, 1.9, "one"},
      {10, 2.0 - 1e-12, "two"},  // a whole value a hair low keeps its label
      {1, std::nan(""), "[x]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    g.SetValueFormatKind(c.kind);
    EXPECT_EQ(g.FormatYValue(false, false, c.value), c.text);
  }

  const double when = DateTime::FromCivil({2026, 3, 4, 13, 5, 0}).value().Value();
  g.SetTimeFormatKind(1);
  EXPECT_EQ(g.FormatXValue(false, when), "2026-03-04, 13:05");
  EXPECT_EQ(g.FormatXValue(true, when), "2026-03-04");
  g.SetTimeFormatKind(4);
  EXPECT_EQ(g.FormatXValue(false, when), "2026-03-04, 13:05");
  g.SetTimeFormatKind(10);
  EXPECT_EQ(g.FormatXValue(false, 0), "---");  // no time labels
}

// A value that rounds to zero at the decimals shown is written without a
// sign; a value that rounds away from zero keeps it.
TEST(GraphEngineTest, ValuesRoundingToZeroHaveNoSign) {
  const struct {
    int32_t decimals;
    double value;
    const char* text;
  } cases[] = {
      {0, -0.0, "0"},    {0, -0.4, "0"},        {0, -0.6, "-1"},      {2, -0.004, "0.00"},
      {2, -0.006, "-0.01"}, {2, -1e-13, "0.00"}, {0, 1e-13, "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    GraphEngine g;
    g.SetDecimals(c.decimals);
    EXPECT_EQ(g.FormatYValue(false, false, c.value), c.text);
  }
}

// One point: a unit of time either side of it, so the grid of a date axis
// stays within a few days of the point rather than running years ahead.
TEST(GraphEngineTest, OnePointGetsAWindowOfAUnitEitherSide) {
  const double day = DateTime::FromCivil({2026, 3, 4, 0, 0, 0}).value().Value();
  GraphEngine g = WithPoints({{day, 7}});
  g.ApplyPreset(0);
  g.SetPointRange(0, 0);
  g.SetPlotSize(600, 200);
  EXPECT_EQ(g.ViewWindow().minX, day - 1);
  EXPECT_EQ(g.ViewWindow().maxX, day + 1);
  const double lastLine = g.ViewMinX() + g.XGridPosition(g.VerticalGridCount()) / g.Scale().x;
  EXPECT_LE(lastLine, day + 2);
  EXPECT_EQ(g.FormatXValue(true, lastLine).substr(0, 7), "2026-03");
}

TEST(GraphEngineTest, FormatYValueMarksLimitsAndHidesNegatives) {
  GraphEngine g = WithPoints({{0, 10}, {1, 20}});
  g.SetViewWindow(0, 1, 10, 20);
  EXPECT_EQ(g.FormatYValue(false, true, 25), "20.00 [Max]");
  EXPECT_EQ(g.FormatYValue(false, true, 20), "20.00 [Max]");
  EXPECT_EQ(g.FormatYValue(false, true, 3), "10.00 [Min]");
  EXPECT_EQ(g.FormatYValue(false, true, 15), "15.00");
  EXPECT_EQ(g.FormatYValue(false, false, 25), "25.00");
  g.SetNegativesHidden(true);
  EXPECT_EQ(g.FormatYValue(false, true, -1), "null");
}

TEST(GraphEngineTest, ValueLabelsShareOneLevelPerText) {
  GraphEngine g;
  EXPECT_EQ(g.ValueLabelIndex("Windows 10"), 0);
  EXPECT_EQ(g.ValueLabelIndex("Windows 11"), 1);
  EXPECT_EQ(g.ValueLabelIndex("Windows 10"), 0);
  ASSERT_NE(g.ValueLabels(), nullptr);
  EXPECT_EQ(g.ValueLabels()->size(), 2u);
}

TEST(GraphEngineTest, RegressionTextOfTwoPointsLeavesZerosOut) {
  GraphEngine g = WithPoints({{1, 1}, {1.5, 0}, {2, 3}});
  g.SetPointRange(0, 0);
  g.SetRegressionShown(true);
  g.SetXAxisCrossingShown(true);
  g.SetYAxisCrossingShown(true);
  g.UpdateRegressionText();
  EXPECT_EQ(g.RegressionText(), "Slope: 2.0000. Intercept at X=0: -1.0000. Intercept at Y=0: 0.5000");
  EXPECT_EQ(g.Decimals(), 2);  // restored after the texts
  EXPECT_DOUBLE_EQ(g.XAxisCrossing().x, 0.5);
  EXPECT_DOUBLE_EQ(g.YAxisCrossing().y, -1.0);
  // The crossings widen the view: X down to 0 (the Y-axis crossing).
  EXPECT_EQ(g.ViewMinX(), 0);
  EXPECT_EQ(g.ViewMinY(), -1);

  GraphRegression r;
  EXPECT_EQ(ComputeGraphRegression(r, g, -1, true), 2u);
  EXPECT_DOUBLE_EQ(r.slope, 2.0);
  EXPECT_DOUBLE_EQ(r.intercept, -1.0);
  EXPECT_DOUBLE_EQ(r.mean, 2.0);
  EXPECT_DOUBLE_EQ(r.rSquared, 1.0);
  EXPECT_DOUBLE_EQ(r.variance, 1.0);
  EXPECT_DOUBLE_EQ(r.coefficientOfVariation, 0.5);

  // Switched off, the crossings are cleared.
  g.SetRegressionShown(false);
  g.UpdateRegressionText();
  EXPECT_EQ(g.XAxisCrossing().x, 0);
  EXPECT_EQ(g.YAxisCrossing().y, 0);
}

TEST(GraphEngineTest, TinySlopeShowsAsZeroWithoutYCrossingText) {
  GraphEngine g = WithPoints({{0, 1}, {1, 1 + 5e-7}});
  g.SetPointRange(0, 0);
  g.SetRegressionShown(true);
  g.UpdateRegressionText();
  EXPECT_EQ(g.RegressionText(), "Slope: 0.0000. Intercept at X=0: 1.0000");
}

TEST(GraphEngineTest, RegressionTextShowsHiddenNegativesAsNumbers) {
  GraphEngine g = WithPoints({{0, 2}, {1, 1}, {2, 0.5}, {3, -1}});
  g.SetNegativesHidden(true);
  g.SetPointRange(0, 0);
  g.SetRegressionShown(true);
  g.UpdateRegressionText();
  // The negative intercept is a number, not "null"; the -1 point is not used.
  EXPECT_NE(g.RegressionText().find("Slope: -0.7500"), std::string::npos) << g.RegressionText();
  EXPECT_TRUE(g.NegativesHidden());
}

TEST(GraphEngineTest, RegressionRanges) {
  // y = x for the first four points, then an outlier.
  GraphEngine g = WithPoints({{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 100}});
  g.SetPointRange(1, 3);  // visible: points 1 and 2
  GraphRegression r;
  EXPECT_EQ(ComputeGraphRegression(r, g, 0, false), 5u);
  EXPECT_GT(r.slope, 1.0);
  EXPECT_EQ(ComputeGraphRegression(r, g, 1, false), 4u);  // all but the last
  EXPECT_DOUBLE_EQ(r.slope, 1.0);
  EXPECT_DOUBLE_EQ(r.intercept, 0.0);
  EXPECT_EQ(ComputeGraphRegression(r, g, -1, false), 2u);
  EXPECT_EQ(ComputeGraphRegression(r, g, 5, false), 2u);  // not below the count: visible
  EXPECT_DOUBLE_EQ(g.TrendValueAt(1, 10), 10.0);
  double cv = -1;
  g.TrendValueAt(-1, 0, &cv);
  EXPECT_DOUBLE_EQ(cv, 0.5 / 2.5);
}

TEST(GraphEngineTest, RegressionWithoutASlope) {
  GraphRegression r;
  GraphEngine none = WithPoints({{1, 0}, {2, 0}});
  EXPECT_EQ(ComputeGraphRegression(r, none, 0, true), 0u);
  EXPECT_EQ(r.slope, 0);
  EXPECT_EQ(r.intercept, 0);
  EXPECT_EQ(r.rSquared, 0);

  GraphEngine one = WithPoints({{4, 6}});
  EXPECT_EQ(ComputeGraphRegression(r, one, 0, false), 1u);
  EXPECT_EQ(r.slope, 0);
  EXPECT_EQ(r.intercept, 6);
  EXPECT_EQ(r.coefficientOfVariation, 0);

  // All points at one time: the line is flat through the mean, never NaN.
  GraphEngine sameTime = WithPoints({{4, 2}, {4, 6}});
  EXPECT_EQ(ComputeGraphRegression(r, sameTime, 0, false), 2u);
  EXPECT_EQ(r.slope, 0);
  EXPECT_EQ(r.intercept, 4);
  EXPECT_TRUE(std::isfinite(sameTime.TrendValueAt(0, 100)));

  // Constant values: r squared 1.
  GraphEngine flat = WithPoints({{1, 3}, {2, 3}, {3, 3}});
  ComputeGraphRegression(r, flat, 0, false);
  EXPECT_EQ(r.slope, 0);
  EXPECT_EQ(r.rSquared, 1.0);
  EXPECT_EQ(r.variance, 0);
}

TEST(GraphEngineTest, SummaryAndPointsWithAValue) {
  GraphEngine g = WithPoints({{1, 5}, {2, 7}, {3, 5}, {4, 5}, {5, 9}});
  g.SetPointRange(1, 4);
  GraphSummary all;
  ComputeGraphSummary(all, g, true);
  EXPECT_EQ(all.count, 5u);
  EXPECT_EQ(all.allCount, 5u);
  EXPECT_EQ(all.sumX, 15);
  EXPECT_EQ(all.sumY, 31);
  EXPECT_EQ(all.maxY, 9);

  GraphSummary visible;
  ComputeGraphSummary(visible, g, false);
  EXPECT_EQ(visible.count, 3u);
  EXPECT_EQ(visible.allCount, 5u);
  EXPECT_EQ(visible.first, 1u);
  EXPECT_EQ(visible.end, 4u);
  EXPECT_EQ(visible.minX, 2);
  EXPECT_EQ(visible.maxX, 4);
  EXPECT_EQ(visible.minY, 5);
  EXPECT_EQ(visible.maxY, 7);

  std::vector<GraphCoordinate> out;
  EXPECT_EQ(CollectGraphPointsWithValue(all, g, out, 0, 5), 1);
  EXPECT_EQ(out.size(), 3u);
  out.clear();
  EXPECT_EQ(CollectGraphPointsWithValue(all, g, out, 2, 5), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].x, 3);
  out.clear();
  EXPECT_EQ(CollectGraphPointsWithValue(visible, g, out, 5, 5), 1);
  EXPECT_EQ(out.size(), 2u);

  // A summary older than the points stays inside them.
  g.MutablePoints().erase(g.MutablePoints().begin() + 2, g.MutablePoints().end());
  out.clear();
  EXPECT_EQ(CollectGraphPointsWithValue(all, g, out, 0, 5), 1);
  EXPECT_EQ(out.size(), 1u);

  GraphEngine empty;
  GraphSummary none;
  ComputeGraphSummary(none, empty, false);
  EXPECT_EQ(none.count, 0u);
  EXPECT_EQ(none.maxY, 0);
}

}  // namespace
}  // namespace qv
