#include "console/information/graph_plot.h"

#include <gtest/gtest.h>

#include <set>

#include <QFontMetrics>
#include <QPainter>

#include <string>
#include <utility>
#include <vector>

#include "common/presentation/graph_engine.h"
#include "common/presentation/utilisation_graphs.h"
#include "platform/date_time.h"

namespace qv {
namespace {

constexpr QRgb kBlack = 0xFF000000;
constexpr QRgb kRed = 0xFFFF0000;

class GraphPlotTest : public ::testing::Test {
 protected:
  // A plot whose area is exactly 100 x 100 pixels at (15, 5) in a 130 x 130
  // image: no labels or caption, the two description bands on (with empty
  // captions), so points 10 pixels outside the area still land on the image.
  static GraphPlot BarePlot() {
    GraphPlot plot;
    plot.switches = GraphPlotSwitches{};
    plot.switches.xLabels = false;
    plot.switches.yLabels = false;
    plot.switches.showDescription = false;
    plot.switches.xDescription = true;
    plot.switches.yDescription = true;
    return plot;
  }
  static constexpr int kWidth = 130;
  static constexpr int kHeight = 130;

  // A graph of the given type whose view is 0..100 in both directions, so a
  // point (x, y) sits on plot pixel (x, y).
  static GraphEngine UnitGraph(int32_t type, const std::vector<std::pair<double, double>>& points,
                               bool hideNegatives = false) {
    GraphEngine g;
    g.SetNegativesHidden(hideNegatives);
    for (const auto& [x, y] : points) g.AddPoint(x, y);
    g.SortPoints();
    g.SetGraphType(type);
    g.SetVisible(true);
    g.SetSelected(true);
    g.SetViewWindow(0.0, 100.0, 0.0, 100.0);
    return g;
  }

  static QImage RenderOne(GraphPlot& plot, GraphEngine& g) {
    GraphEngine* list[] = {&g};
    EXPECT_TRUE(plot.Render(list, &g, kWidth, kHeight));
    return plot.Image();
  }

  // Screen pixel of plot point (x, y) in the bare layout.
  static QPoint Screen(int x, int y) { return QPoint(15 + x, 5 + 100 - y); }
};

TEST_F(GraphPlotTest, MarginsFollowTheSwitches) {
  struct Case {
    const char* name;
    GraphPlotSwitches switches;
    int left, top, bottom;
  };
  GraphPlotSwitches none;
  none.xLabels = none.yLabels = none.showDescription = false;
  auto with = [none](auto change) {
    GraphPlotSwitches s = none;
    change(s);
    return s;
  };
  const Case cases[] = {
      {"nothing", none, 5, 5, 5},
      {"Y description", with([](auto& s) { s.yDescription = true; }), 15, 5, 5},
      {"caption", with([](auto& s) { s.showDescription = true; }), 5, 25, 5},
      {"maximum", with([](auto& s) { s.maximum = true; }), 5, 25, 5},
      {"X labels", with([](auto& s) { s.xLabels = true; }), 5, 5, 19},
      {"minimum", with([](auto& s) { s.minimum = true; }), 5, 5, 19},
      {"X description and labels", with([](auto& s) { s.xDescription = s.xLabels = true; }), 5, 5, 39},
  };
  for (const Case& c : cases) {
    GraphPlot plot;
    plot.switches = c.switches;
    plot.ComputeMargins(300, 200);
    EXPECT_EQ(plot.LeftMargin(), c.left) << c.name;
    // The gap of 5 after the 10 pixels drawn past the plot.
    EXPECT_EQ(plot.RightMargin(), 15) << c.name;
    EXPECT_EQ(plot.TopMargin(), c.top) << c.name;
    EXPECT_EQ(plot.BottomMargin(), c.bottom) << c.name;
    EXPECT_EQ(plot.PlotWidth(), 300 - c.left - 15) << c.name;
    EXPECT_EQ(plot.PlotHeight(), 200 - c.top - c.bottom) << c.name;
  }
}

TEST_F(GraphPlotTest, YLabelsWidenTheLeftMarginByTheWidestLabelAndTheirGap) {
  GraphEngine g = UnitGraph(1, {{0, 0}, {100, 12345}});
  GraphPlot plot;
  GraphEngine* list[] = {&g};
  plot.Render(list, &g, 400, 300);
  plot.Render(list, &g, 400, 301);  // labels measured over the first layout
  EXPECT_GT(plot.LeftMargin(), 5 + 4 + 20);
}

TEST_F(GraphPlotTest, BackgroundAxesAndGridHaveTheirColours) {
  GraphEngine g = UnitGraph(0, {{-50, -50}, {50, 50}});
  g.SetViewWindow(-50.0, 50.0, -50.0, 50.0);
  GraphPlot plot = BarePlot();
  const QImage image = RenderOne(plot, g);
  // The origin is at plot pixel (50, 50).
  // (Grid lines run at plot x 0 and 60 and every 20 pixels of plot y.)
  EXPECT_EQ(image.pixel(Screen(50, 30)), GraphPlot::kAxisColour);
  EXPECT_EQ(image.pixel(Screen(90, 50)), GraphPlot::kAxisColour);
  // Horizontal grid lines run 10 pixels past the plot's right edge, where no
  // vertical line crosses them.
  const int gridY = static_cast<int>(g.YGridPosition(1));
  ASSERT_GT(gridY, 0);
  EXPECT_EQ(image.pixel(Screen(103, gridY)), GraphPlot::kGridColour);
  // Right of the plot, away from every line: the background.
  EXPECT_EQ(image.pixel(Screen(104, gridY + 3)), GraphPlot::kBackgroundColour);
  EXPECT_EQ(image.pixel(0, 0), GraphPlot::kBackgroundColour);
}

TEST_F(GraphPlotTest, PointsJustOutsideThePlotAreDrawnButNotAboveIt) {
  GraphEngine g = UnitGraph(0, {{-11, 20}, {-10, 50}, {50, -10}, {60, -11}, {30, 101}, {70, 100}});
  GraphPlot plot = BarePlot();
  const QImage image = RenderOne(plot, g);
  struct Case {
    int x, y;
    bool drawn;
  };
  const Case cases[] = {{-11, 20, false}, {-10, 50, true}, {50, -10, true},
                        {60, -11, false}, {30, 101, false}, {70, 100, true}};
  for (const Case& c : cases) {
    const QPoint p = Screen(c.x, c.y);
    // A dot covers its pixel and the one up and left of it.
    const bool black = image.pixel(p) == kBlack && image.pixel(p - QPoint(1, 1)) == kBlack;
    EXPECT_EQ(black, c.drawn) << c.x << "," << c.y;
  }
}

TEST_F(GraphPlotTest, ASkippedPointStillStartsTheLineToTheNext) {
  // (-20, 50) lies outside the reach: not drawn, but the line to (20, 50)
  // starts there.
  GraphEngine g = UnitGraph(1, {{-20, 50}, {20, 50}});
  GraphPlot plot = BarePlot();
  const QImage image = RenderOne(plot, g);
  EXPECT_EQ(image.pixel(Screen(0, 50)), kBlack);
  EXPECT_EQ(image.pixel(Screen(15, 50)), kBlack);
}

TEST_F(GraphPlotTest, AViewCuttingTheLinesDrawsTheirPartsInsideIt) {
  GraphPlot plot = BarePlot();
  // A view between two points: the line crosses the plot corner to corner.
  GraphEngine between = UnitGraph(1, {{0, 0}, {100, 100}});
  between.SetViewWindow(40, 60, 0, 0);
  const QImage diagonal = RenderOne(plot, between);
  for (const int at : {5, 50, 95}) EXPECT_EQ(diagonal.pixel(Screen(at, at)), kBlack) << at;

  // One point inside: the lines to both neighbours run to the edges.
  for (const int32_t type : {1, 2, 3}) {
    SCOPED_TRACE(type);
    GraphPlot typed = BarePlot();
    GraphEngine peak = UnitGraph(type, {{0, 0}, {50, 100}, {100, 0}});
    peak.SetViewWindow(25, 75, 0, 0);  // 2 px per unit, values 50..100
    const QImage image = RenderOne(typed, peak);
    EXPECT_EQ(image.pixel(Screen(1, 2)), kBlack);
    EXPECT_EQ(image.pixel(Screen(25, 50)), kBlack);
    EXPECT_EQ(image.pixel(Screen(75, 50)), kBlack);
    EXPECT_EQ(image.pixel(Screen(99, 2)), kBlack);
    // Nothing beyond the reach left and right of the plot.
    for (int y = 0; y < kHeight; ++y) {
      EXPECT_NE(image.pixel(Screen(-12, 0).x(), y), kBlack) << y;
      EXPECT_NE(image.pixel(Screen(112, 0).x(), y), kBlack) << y;
    }
  }
}

TEST_F(GraphPlotTest, ASecondPointOnTheSamePixelDrawsNothing) {
  // Bars with their value: a second point on the same pixel would write its
  // own value text over the first.
  GraphEngine twice = UnitGraph(4, {{10, 50}, {10.2, 50.4}, {60, 70}});
  GraphEngine once = UnitGraph(4, {{10, 50}, {60, 70}});
  GraphPlot plotTwice = BarePlot();
  GraphPlot plotOnce = BarePlot();
  EXPECT_EQ(RenderOne(plotTwice, twice), RenderOne(plotOnce, once));
}

TEST_F(GraphPlotTest, AHiddenNegativeIsARedDotAndTheLineResumesWithADot) {
  GraphEngine g = UnitGraph(1, {{10, 50}, {30, -5}, {50, 50}, {70, 50}}, true);
  GraphPlot plot = BarePlot();
  const QImage image = RenderOne(plot, g);
  // The negative point sits at value -1, one pixel below the plot.
  EXPECT_EQ(image.pixel(Screen(30, -1)), kRed);
  EXPECT_EQ(image.pixel(Screen(30, -1) - QPoint(1, 1)), kRed);
  // No line into the red dot, none out of it; the line resumes after the dot.
  EXPECT_NE(image.pixel(Screen(20, 25)), kBlack);
  EXPECT_NE(image.pixel(Screen(40, 25)), kBlack);
  EXPECT_EQ(image.pixel(Screen(50, 50)), kBlack);
  EXPECT_EQ(image.pixel(Screen(60, 50)), kBlack);
}

TEST_F(GraphPlotTest, BarsStandOnTheBottomOrLeftEdge) {
  struct Case {
    int32_t type;
    QRect outline;  // pixels covered, inclusive
    bool text;
  };
  // Point (50, 40) is at screen (65, 65); the plot's bottom edge at 105, its
  // left edge at 15.
  const Case cases[] = {
      {4, QRect(QPoint(63, 65), QPoint(66, 104)), true},
      {5, QRect(QPoint(63, 65), QPoint(66, 104)), false},
      {6, QRect(QPoint(15, 63), QPoint(64, 66)), false},
      {7, QRect(QPoint(15, 63), QPoint(64, 66)), true},
  };
  for (const Case& c : cases) {
    GraphEngine g = UnitGraph(c.type, {{50, 40}});
    GraphPlot plot = BarePlot();
    const QImage image = RenderOne(plot, g);
    EXPECT_EQ(image.pixel(c.outline.topLeft()), kBlack) << c.type;
    EXPECT_EQ(image.pixel(c.outline.bottomRight()), kBlack) << c.type;
    EXPECT_EQ(image.pixel(c.outline.left(), c.outline.center().y()), kBlack) << c.type;
    // Filled with the background inside, nothing past the outline.
    EXPECT_EQ(image.pixel(c.outline.center() + QPoint(0, 1)), GraphPlot::kBackgroundColour) << c.type;
    EXPECT_NE(image.pixel(c.outline.bottomRight() + QPoint(1, 0)), kBlack) << c.type;

    // The value texts: above the vertical bar, below the horizontal one.
    const QRect band = c.type <= 5 ? QRect(40, 65 - 14, 50, 12) : QRect(0, 65 + 4 + 2, 60, 10);
    int ink = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
      for (int x = band.left(); x <= band.right(); ++x) {
        const QRgb p = image.pixel(x, y);
        if (qGray(p) < 128) ++ink;
      }
    }
    EXPECT_EQ(ink > 0, c.text) << c.type;
  }
}

TEST_F(GraphPlotTest, FurtherGraphsTakeTheirColoursAndThePrimaryLineIsWide) {
  GraphEngine first = UnitGraph(1, {{0, 20}, {100, 20}});
  GraphEngine second = UnitGraph(1, {{0, 70}, {100, 70}});
  second.SetSelected(false);
  second.SetColour(GraphPlot::kPalette[0]);
  GraphPlot plot = BarePlot();
  plot.switches.autofitY = false;
  GraphEngine* list[] = {&first, &second};
  ASSERT_TRUE(plot.Render(list, &first, kWidth, kHeight));
  const QImage& image = plot.Image();
  EXPECT_EQ(image.pixel(Screen(50, 70)), qRgb(0, 128, 0));
  // The selected graph's line is two pixels wide when others are shown.
  int wide = 0;
  for (int y = Screen(50, 20).y() - 2; y <= Screen(50, 20).y() + 2; ++y) wide += image.pixel(65, y) == kBlack;
  EXPECT_EQ(wide, 2);
}

TEST_F(GraphPlotTest, ThePrimaryGraphPrefixNeedsTwoVisibleGraphs) {
  // The caption is centred: the longer text starts further left.
  auto captionStart = [](const QImage& image) {
    for (int x = 0; x < image.width(); ++x) {
      for (int y = 2; y < 20; ++y) {
        if (qGray(image.pixel(x, y)) < 128) return x;
      }
    }
    return image.width();
  };
  GraphEngine first = UnitGraph(1, {{0, 20}, {100, 20}});
  first.SetName("Load");
  GraphEngine second = UnitGraph(1, {{0, 70}, {100, 70}});
  second.SetSelected(false);
  GraphPlot plot;
  plot.switches.showDescription = true;
  GraphEngine* one[] = {&first};
  ASSERT_TRUE(plot.Render(one, &first, 400, 200));
  const int alone = captionStart(plot.Image());
  GraphEngine* two[] = {&first, &second};
  plot.MarkDirty();
  ASSERT_TRUE(plot.Render(two, &first, 400, 200));
  const int together = captionStart(plot.Image());
  second.SetVisible(false);
  plot.MarkDirty();
  ASSERT_TRUE(plot.Render(two, &first, 400, 200));
  EXPECT_LT(alone, 200);
  EXPECT_LT(together, alone - 20);
  EXPECT_EQ(captionStart(plot.Image()), alone);
}

TEST_F(GraphPlotTest, MinimumAndMaximumMarksPointAwayFromTheirPoint) {
  GraphEngine g = UnitGraph(1, {{20, 10}, {50, 90}, {80, 50}});
  g.SetViewWindow(0.0, 100.0, 10.0, 90.0);  // bottom and top at the extremes
  GraphPlot plot = BarePlot();
  plot.switches.minimum = true;
  plot.switches.maximum = true;
  // Bands for the marks: the layout moves, so compare against the same plot
  // without marks.
  GraphEngine* list[] = {&g};
  ASSERT_TRUE(plot.Render(list, &g, 200, 200));
  const QImage marked = plot.Image();
  const QPoint low(plot.ScreenX(g.Points()[0].pixelX), plot.ScreenY(g.Points()[0].pixelY));
  const QPoint high(plot.ScreenX(g.Points()[1].pixelX), plot.ScreenY(g.Points()[1].pixelY));
  // The minimum's stroke runs down and right, the maximum's up and right.
  EXPECT_EQ(marked.pixel(low + QPoint(3, 6)), kBlack);
  EXPECT_EQ(marked.pixel(high + QPoint(3, -3)), kBlack);
}

TEST_F(GraphPlotTest, RenderingHappensOnlyWhenSomethingChanged) {
  GraphEngine g = UnitGraph(1, {{0, 1}, {100, 2}});
  GraphPlot plot;
  GraphEngine* list[] = {&g};
  EXPECT_FALSE(plot.Render(list, nullptr, 300, 200));
  EXPECT_TRUE(plot.Render(list, &g, 300, 200));
  // The Y labels are measured over the layout before a rendering, so the
  // first layout may move the margin once.
  plot.Render(list, &g, 300, 200);
  EXPECT_FALSE(plot.Render(list, &g, 300, 200));
  EXPECT_TRUE(plot.Render(list, &g, 301, 200));
  plot.MarkDirty();
  EXPECT_TRUE(plot.Render(list, &g, 301, 200));
  g.SetPlotSize(10, 10);  // laid out for another size elsewhere
  EXPECT_TRUE(plot.Render(list, &g, 301, 200));
}

TEST_F(GraphPlotTest, TheTrackingCrossIsPaintedOverACopyOnly) {
  GraphEngine g = UnitGraph(1, {{20, 30}, {60, 80}});
  g.SetTracking(true);
  GraphPlot plot = BarePlot();
  const QImage image = RenderOne(plot, g);
  EXPECT_EQ(plot.TrackMouse(g, Screen(58, 75).x(), Screen(58, 75).y()), "X: 58.00. Y: 75.00");
  QImage screen = image.copy();
  QPainter painter(&screen);
  const auto status = plot.DrawTrackingCross(painter, g);
  painter.end();
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, "Tracking: X: 60.00. Y: 80.00");
  int onVertical = 0;
  int onHorizontal = 0;
  for (int i = 0; i < 100; ++i) {
    onVertical += screen.pixel(Screen(60, i)) == GraphPlot::kTrackingColour;
    onHorizontal += screen.pixel(Screen(i, 80)) == GraphPlot::kTrackingColour;
  }
  // Dotted: about every other pixel.
  EXPECT_GT(onVertical, 30);
  EXPECT_LT(onVertical, 70);
  EXPECT_GT(onHorizontal, 30);
  EXPECT_EQ(plot.Image(), image);

  g.SetTracking(false);
  QPainter again(&screen);
  EXPECT_FALSE(plot.DrawTrackingCross(again, g).has_value());
}

TEST_F(GraphPlotTest, TheTrendValueGoesToTheTrendText) {
  GraphEngine g = UnitGraph(1, {{0, 10}, {1, 20}, {2, 30}, {3, 40}, {4, 50}});
  GraphPlot plot;
  GraphEngine* list[] = {&g};
  std::string trend;
  ASSERT_TRUE(plot.Render(list, &g, 300, 200, 10.0, &trend));
  // The line through the first two points (all but the last three) is
  // 10 + 10x.
  EXPECT_EQ(trend, "110");
}

// The time labels under the grid: each inside the image and clear of the
// one before it; an hour axis names its hours, a date axis its dates.
TEST_F(GraphPlotTest, TimeLabelsStayInsideTheImageAndApart) {
  const double day = DateTime::FromCivil({2026, 3, 4, 0, 0, 0}).value().Value();
  GraphEngine dates;
  for (int i = 0; i < 40; ++i) dates.AddPoint(day + i, i % 7);
  dates.ApplyPreset(0);
  DomainStatistics statistics{};
  for (int h = 0; h < 24; ++h) statistics.hourlyMax[h] = static_cast<uint16_t>(h);
  auto [hours, unused] = UtilisationGraphs(statistics, "min", "max");
  const struct {
    GraphEngine* graph;
    const char* first;  // the first label's text
    int width;
  } cases[] = {{&dates, "2026-03-04", 300}, {&dates, "2026-03-04", 700}, {hours.get(), "0 -> 1", 400}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.first) + " " + std::to_string(c.width));
    GraphPlot plot;
    plot.switches.yLabels = false;  // a narrow left margin: the first label would reach out of the image
    c.graph->SetVisible(true);
    c.graph->SetSelected(true);
    c.graph->SetPointRange(0, 0);
    GraphEngine* list[] = {c.graph};
    ASSERT_TRUE(plot.Render(list, c.graph, c.width, 200));
    const std::vector<GraphPlot::XLabel> labels = plot.XLabels(*c.graph, c.width);
    ASSERT_GE(labels.size(), 2u);
    EXPECT_EQ(labels.front().text, c.first);
    int end = -GraphPlot::kXLabelSpacing;
    for (const GraphPlot::XLabel& label : labels) {
      EXPECT_GE(label.left, 0) << label.text;
      EXPECT_LE(label.left + label.width, c.width) << label.text;
      EXPECT_GE(label.left, end + GraphPlot::kXLabelSpacing) << label.text;
      EXPECT_EQ(label.text.find("1899"), std::string::npos);
      EXPECT_EQ(label.text.find("1900"), std::string::npos);
      end = label.left + label.width;
    }
  }
}

TEST(GraphPlotTypeTest, EveryTypeHasItsName) {
  const std::pair<int32_t, const char*> names[] = {
      {0, "Dot"},          {1, "Line"},           {2, "Line and dots"},  {3, "Line and rectangles"},
      {4, "Vertical bar with value"}, {5, "Vertical bar"}, {6, "Horizontal bar"}, {7, "Horizontal bar with value"},
      {8, ""},             {-1, ""}};
  for (const auto& [type, name] : names) EXPECT_EQ(GraphPlot::TypeCaption(type), name) << type;
}

TEST_F(GraphPlotTest, NothingIsCutAtTheRightEdge) {
  // Three graphs of a week whose lines run to the last moment of the view,
  // with the grid lines that run past the plot, at the sizes of the graph
  // window and of the panes.
  const double day = DateTime::FromCivil({2026, 3, 4, 0, 0, 0}).value().Value();
  GraphEngine graphs[3];
  for (int s = 0; s < 3; ++s) {
    for (int i = 0; i <= 28; ++i) graphs[s].AddPoint(day + i / 4.0, 10 * s + (i % 5));
    graphs[s].ApplyPreset(0);
    graphs[s].SetGraphType(3);
    graphs[s].SetVisible(true);
    graphs[s].SetPointRange(0, 0);
  }
  graphs[0].SetSelected(true);
  GraphEngine* list[] = {&graphs[0], &graphs[1], &graphs[2]};
  for (const int width : {160, 333, 531, 800, 1017}) {
    SCOPED_TRACE(width);
    GraphPlot plot;
    ASSERT_TRUE(plot.Render(list, &graphs[0], width, 300));
    const QImage& image = plot.Image();
    // The grid lines end 10 pixels past the plot, inside the image.
    const int gridY = plot.ScreenY(static_cast<int>(graphs[0].YGridPosition(1)));
    EXPECT_EQ(image.pixel(plot.ScreenX(plot.PlotWidth() + 10) - 1, gridY), GraphPlot::kGridColour);
    // The last columns are the background's alone.
    for (int x = width - GraphPlot::kRightGap; x < width; ++x) {
      for (int y = 0; y < image.height(); ++y) {
        ASSERT_EQ(image.pixel(x, y), GraphPlot::kBackgroundColour) << x << "," << y;
      }
    }
  }
}

TEST_F(GraphPlotTest, ValueLabelsKeepClearOfTheDatesAndShowNoNull) {
  // A device's ping graph: dates on the time axis, reply times, and -1
  // where the device did not answer, which the graph hides.
  const double day = DateTime::FromCivil({2026, 3, 4, 0, 0, 0}).value().Value();
  GraphEngine ping("Ping", 0);
  ping.SetNegativesHidden(true);
  for (int i = 0; i < 15; ++i) ping.AddPoint(day + i, i % 4 == 0 ? -1 : 10 + i);
  ping.SetVisible(true);
  ping.SetSelected(true);
  ping.SetPointRange(0, 0);
  const int width = 400;
  const int height = 150;
  for (const int size : {8, 10, 12}) {
    for (const bool timeLabels : {true, false}) {
      SCOPED_TRACE(std::to_string(size) + " pt, time labels " + std::to_string(timeLabels));
      GraphPlot plot;
      plot.SetFont(QStringLiteral("Arial Narrow"), size);
      plot.switches.xLabels = timeLabels;
      GraphEngine* list[] = {&ping};
      ASSERT_TRUE(plot.Render(list, &ping, width, height));
      const std::vector<GraphPlot::YLabel> values = plot.YLabels(ping, height);
      ASSERT_GE(values.size(), 2u);
      const int lineHeight = QFontMetrics(plot.Font()).height();
      const int floor = timeLabels ? plot.ScreenY(-2) : height;
      std::vector<QRect> dates;
      if (timeLabels) {
        for (const GraphPlot::XLabel& date : plot.XLabels(ping, width)) {
          dates.emplace_back(date.left, plot.ScreenY(-2), date.width, lineHeight);
        }
        ASSERT_FALSE(dates.empty());
      }
      int above = height;
      for (const GraphPlot::YLabel& value : values) {
        const QRect box(value.left, value.top, value.width, value.height);
        EXPECT_NE(value.text, "null");
        EXPECT_GE(value.top, 0) << value.text;
        EXPECT_LE(box.bottom() + 1, floor) << value.text;
        EXPECT_LE(box.bottom() + 1, above) << value.text << " covers the label below it";
        for (const QRect& date : dates) EXPECT_FALSE(box.intersects(date)) << value.text;
        above = value.top;
      }
    }
  }
}

// The main window's trend panes plot dates: two scans two minutes apart put
// the axis origin (day 0) billions of pixels to the left of the plot. It is
// drawn as outside, without any overflow, and the points are plotted.
TEST_F(GraphPlotTest, ADateAxisZoomedToMinutesDrawsItsPoints) {
  for (const double y : {0.0, 1.0}) {
    SCOPED_TRACE(y);
    GraphEngine g;
    const double first = DateTime::FromCivil({2026, 12, 17, 1, 4, 0}).value().Value();
    g.AddPoint(first, y);
    g.AddPoint(first + 2.0 / (24 * 60), y);
    g.SortPoints();
    g.SetVisible(true);
    g.SetSelected(true);
    GraphPlot plot;
    plot.switches.pane = true;
    GraphEngine* list[] = {&g};
    ASSERT_TRUE(plot.Render(list, &g, 390, 200));
    EXPECT_LT(g.Offset().x, -1e9) << "the origin is far to the left";
    const QImage image = plot.Image();
    int drawn = 0;
    for (int x = plot.LeftMargin(); x < plot.LeftMargin() + plot.PlotWidth(); ++x) {
      for (int yy = plot.TopMargin(); yy < plot.TopMargin() + plot.PlotHeight(); ++yy) {
        drawn += image.pixel(x, yy) != GraphPlot::kBackgroundColour ? 1 : 0;
      }
    }
    EXPECT_GT(drawn, 0) << "nothing plotted";
    for (const auto& point : g.Points()) {
      EXPECT_GE(point.pixelX, 0);
      EXPECT_LE(point.pixelX, plot.PlotWidth());
    }
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// A date axis over less than a day: grid lines every few minutes or hours,
// each labelled with its time of day (the date would be the same on each);
// over days the labels stay dates.
TEST(GraphPlotDateAxisTest, LessThanADayNamesTheTimeOfDay) {
  const double start = DateTime::FromCivil({2026, 12, 17, 6, 0, 0}).value().Value();
  const struct {
    double span;  // days
    bool times;
  } cases[] = {{6.0 / 24, true}, {2.0 / (24 * 60), true}, {0.99, true}, {3.0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.span);
    GraphEngine g;
    for (int i = 0; i <= 12; ++i) g.AddPoint(start + c.span * i / 12, i);
    g.SortPoints();
    g.ApplyPreset(0);
    g.SetVisible(true);
    g.SetSelected(true);
    g.SetPointRange(0, 0);
    GraphPlot plot;
    GraphEngine* list[] = {&g};
    ASSERT_TRUE(plot.Render(list, &g, 700, 200));
    const std::vector<GraphPlot::XLabel> labels = plot.XLabels(g, 700);
    ASSERT_GE(labels.size(), 2u);
    std::set<std::string> texts;
    for (size_t i = 1; i < labels.size(); ++i) {
      EXPECT_NE(labels[i].text, labels[i - 1].text) << "each label names its own time";
    }
    for (const GraphPlot::XLabel& label : labels) {
      texts.insert(label.text);
      const bool time = label.text.size() == 5 && label.text[2] == ':';
      EXPECT_EQ(time, c.times) << label.text;
    }
    EXPECT_GE(texts.size(), 2u);
  }
}

}  // namespace
}  // namespace qv
