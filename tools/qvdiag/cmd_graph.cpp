// qvdiag graph, graph-format: how the console would lay out and describe a
// series of points (view window, scales, grid, regression), and the text of
// one value in each of the graph's format kinds.
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "common/presentation/graph_engine.h"
#include "tools/qvdiag/command_registry.h"

namespace {

// "x,y" as one point.
qv::GraphCoordinate ParsePoint(const std::string& text) {
  const auto comma = text.find(',');
  if (comma == std::string::npos) throw qvdiag::UsageError{"a point is written as X,Y: '" + text + "'"};
  qv::GraphCoordinate p;
  p.x = qvdiag::ParseDouble(text.substr(0, comma), "X of a point");
  p.y = qvdiag::ParseDouble(text.substr(comma + 1), "Y of a point");
  return p;
}

int Graph(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string width = "600";
  std::string height = "200";
  std::string view;
  reader.TakeOption("--width", width);
  reader.TakeOption("--height", height);
  const bool hasView = reader.TakeOption("--view", view);
  const bool hideNegatives = reader.TakeFlag("--hide-negatives");
  const bool skipZero = reader.TakeFlag("--skip-zero");

  qv::GraphEngine graph;
  graph.SetNegativesHidden(hideNegatives);
  graph.SetRegressionShown(true);
  graph.SetXAxisCrossingShown(true);
  graph.SetYAxisCrossingShown(true);
  while (reader.HasPositional()) {
    const auto p = ParsePoint(reader.Positional("point"));
    graph.AddPoint(p.x, p.y);
  }
  reader.Done();
  if (graph.Points().empty()) throw qvdiag::UsageError{"give at least one point"};

  graph.SortPoints();
  graph.SetPlotSize(static_cast<int32_t>(qvdiag::ParseInteger(width, "width")),
                    static_cast<int32_t>(qvdiag::ParseInteger(height, "height")));
  graph.SetPointRange(0, 0);
  if (hasView) {
    double v[4];
    std::string rest = view;
    for (int i = 0; i < 4; ++i) {
      const auto comma = rest.find(',');
      if ((i < 3) != (comma != std::string::npos)) {
        throw qvdiag::UsageError{"--view takes MINX,MAXX,MINY,MAXY"};
      }
      v[i] = qvdiag::ParseDouble(rest.substr(0, comma), "--view");
      rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    graph.SetViewWindow(v[0], v[1], v[2], v[3]);
  }
  graph.UpdateRegressionText();

  qv::GraphRegression r;
  const auto used = qv::ComputeGraphRegression(r, graph, -1, skipZero);
  std::cout << fmt::format("points={} min_x={} max_x={} min_y={} max_y={}\n", graph.Points().size(), graph.MinX(),
                           graph.MaxX(), graph.MinY(), graph.MaxY());
  std::cout << fmt::format("view_min_x={} view_max_x={} view_min_y={} view_max_y={} visible_first={} visible_end={}\n",
                           graph.ViewMinX(), graph.ViewMaxX(), graph.ViewMinY(), graph.ViewMaxY(),
                           graph.VisibleFirst(), graph.VisibleEnd());
  std::cout << fmt::format("scale_x={} scale_y={} grid_step_x={} grid_step_y={} grid_count_x={} grid_count_y={}\n",
                           graph.Scale().x, graph.Scale().y, graph.GridStep().x, graph.GridStep().y,
                           graph.VerticalGridCount(), graph.HorizontalGridCount());
  std::cout << fmt::format("used={} slope={} intercept={} mean={} variance={} r_squared={} cv={}\n", used, r.slope,
                           r.intercept, r.mean, r.variance, r.rSquared, r.coefficientOfVariation);
  std::cout << "regression=" << graph.RegressionText() << "\n";
  return 0;
}

int GraphFormat(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string decimals = "2";
  reader.TakeOption("--decimals", decimals);
  const std::vector<std::string> labels = reader.TakeAll("--label");
  const bool dateOnly = reader.TakeFlag("--date-only");
  const bool hideNegatives = reader.TakeFlag("--hide-negatives");
  const auto kind = qvdiag::ParseInteger(reader.Positional("kind"), "kind");
  const double value = qvdiag::ParseDouble(reader.Positional("value"), "value");
  reader.Done();

  qv::GraphEngine graph;
  graph.SetDecimals(static_cast<int32_t>(qvdiag::ParseInteger(decimals, "--decimals")));
  graph.SetValueFormatKind(static_cast<int32_t>(kind));
  graph.SetNegativesHidden(hideNegatives);
  if (!labels.empty()) graph.EnsureValueLabels() = labels;
  std::cout << "text=" << graph.FormatYValue(dateOnly, false, value) << "\n";
  return 0;
}

QVDIAG_COMMAND("graph", "[--width W] [--height H] [--view MINX,MAXX,MINY,MAXY] [--hide-negatives] [--skip-zero] X,Y...",
               Graph);
QVDIAG_COMMAND("graph-format", "[--decimals N] [--label TEXT]... [--date-only] [--hide-negatives] KIND VALUE",
               GraphFormat);

}  // namespace
