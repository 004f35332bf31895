#include "console/information/graph_zoom.h"

#include <gtest/gtest.h>

#include <optional>

#include "common/presentation/graph_engine.h"

namespace qv {
namespace {

TEST(GraphZoomTest, StepsHalveAndDoubleThePageWithinItsLimits) {
  struct Case {
    int32_t step;
    GraphZoom from;
    GraphZoom to;
  };
  const Case cases[] = {
      {1, {1, 100}, {1, 50}},
      {1, {1, 1}, {1, 1}},      // in from 1 stays 1
      {-1, {10, 64}, {10, 100}},  // out from 64 gives 100
      {-1, {30, 40}, {20, 80}},   // the page may not run past 100
      {0, {40, 10}, {0, 100}},    // all
  };
  for (const Case& c : cases) {
    const GraphZoom z = ZoomStep(c.step, c.from);
    EXPECT_EQ(z.page, c.to.page) << c.step << " " << c.from.position << "/" << c.from.page;
  }
  EXPECT_EQ(ZoomStep(-1, {10, 64}).position, 0);
  EXPECT_EQ(ZoomStep(-1, {30, 40}).position, 20);
  EXPECT_EQ(ZoomStep(1, {1, 100}).position, 1);
}

TEST(GraphZoomTest, PositionsAreClamped) {
  struct Case {
    GraphZoom in;
    GraphZoom out;
  };
  const Case cases[] = {
      {{150, 10}, {90, 10}}, {{0, 10}, {1, 10}}, {{-5, 200}, {0, 100}}, {{95, 10}, {90, 10}}, {{30, 0}, {30, 1}},
  };
  for (const Case& c : cases) {
    const GraphZoom z = ClampZoom(c.in);
    EXPECT_EQ(z.position, c.out.position) << c.in.position << "/" << c.in.page;
    EXPECT_EQ(z.page, c.out.page) << c.in.position << "/" << c.in.page;
  }
}

TEST(GraphZoomTest, TheWindowIsAPartOfTheTimeSpan) {
  GraphEngine g;
  for (int i = 0; i <= 100; ++i) g.AddPoint(i, i % 7);
  g.SortPoints();
  ApplyZoomWindow(g, {20, 50});
  EXPECT_DOUBLE_EQ(g.ViewWindow().minX, 20.0);
  EXPECT_DOUBLE_EQ(g.ViewWindow().maxX, 70.0);
  EXPECT_EQ(g.VisibleFirst(), 20u);
  EXPECT_EQ(g.VisibleEnd(), 71u);

  GraphEngine empty;
  ApplyZoomWindow(empty, {20, 50});
  EXPECT_EQ(empty.ViewWindow().minX, 0.0);
}

TEST(GraphZoomTest, ZoomingInOnASparseSeriesDrawsTheLineAcrossThePlot) {
  // Two points, the first zoom step shows 1 % to 51 % of the span: no point
  // lies inside, the line between them crosses the whole plot.
  GraphEngine g;
  g.AddPoint(0, 10);
  g.AddPoint(100, 110);
  g.SetPlotSize(500, 200);
  const GraphZoom in = ZoomStep(1, {1, 100});
  ApplyZoomWindow(g, in);
  EXPECT_DOUBLE_EQ(g.ViewWindow().minY, 11);
  EXPECT_DOUBLE_EQ(g.ViewWindow().maxY, 61);
  const std::optional<GraphSegment> line = g.LineInPlot(1, 0);
  ASSERT_TRUE(line.has_value());
  EXPECT_NEAR(line->fromX, 0, 1);
  EXPECT_NEAR(line->fromY, 0, 1);
  EXPECT_NEAR(line->toX, 500, 1);
  EXPECT_NEAR(line->toY, 200, 1);
}

}  // namespace
}  // namespace qv
