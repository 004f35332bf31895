// qvdiag graph, graph-format: how the console would lay out and describe a
// series of points (view window, scales, grid, regression), and the text of
// one value in each of the graph's format kinds.
#include <iostream>
#include <string>

#include <fmt/format.h>

#include "common/presentation/graph_engine.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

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
  // Reals in their shortest exact form.
  const auto real = [](double value) { return fmt::format("{}", value); };
  qvdiag::FieldLine()
      .Add("points", graph.Points().size())
      .Add("min_x", real(graph.MinX()))
      .Add("max_x", real(graph.MaxX()))
      .Add("min_y", real(graph.MinY()))
      .Add("max_y", real(graph.MaxY()))
      .Print();
  qvdiag::FieldLine()
      .Add("view_min_x", real(graph.ViewMinX()))
      .Add("view_max_x", real(graph.ViewMaxX()))
      .Add("view_min_y", real(graph.ViewMinY()))
      .Add("view_max_y", real(graph.ViewMaxY()))
      .Add("visible_first", graph.VisibleFirst())
      .Add("visible_end", graph.VisibleEnd())
      .Print();
  qvdiag::FieldLine()
      .Add("scale_x", real(graph.Scale().x))
      .Add("scale_y", real(graph.Scale().y))
      .Add("grid_step_x", real(graph.GridStep().x))
      .Add("grid_step_y", real(graph.GridStep().y))
      .Add("grid_count_x", graph.VerticalGridCount())
      .Add("grid_count_y", graph.HorizontalGridCount())
      .Print();
  qvdiag::FieldLine()
      .Add("used", used)
      .Add("slope", real(r.slope))
      .Add("intercept", real(r.intercept))
      .Add("mean", real(r.mean))
      .Add("variance", real(r.variance))
      .Add("r_squared", real(r.rSquared))
      .Add("cv", real(r.coefficientOfVariation))
      .Print();
  qvdiag::FieldLine().Add("regression", graph.RegressionText()).Print();
  // The lines the console draws, in plot pixels, cut where they leave the
  // plot and the reach the console draws past it.
  constexpr double kConsoleReach = 10.0;
  for (std::size_t i = 1; i < graph.Points().size(); ++i) {
    const auto line = graph.LineInPlot(i, kConsoleReach);
    if (!line) continue;
    qvdiag::FieldLine()
        .Add("line", i)
        .Add("from", fmt::format("{},{}", line->fromX, line->fromY))
        .Add("to", fmt::format("{},{}", line->toX, line->toY))
        .Print();
  }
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
  qvdiag::FieldLine().Add("text", graph.FormatYValue(dateOnly, false, value)).Print();
  return 0;
}

QVDIAG_COMMAND("graph", "[--width W] [--height H] [--view MINX,MAXX,MINY,MAXY] [--hide-negatives] [--skip-zero] X,Y...",
               Graph);
QVDIAG_COMMAND("graph-format", "[--decimals N] [--label TEXT]... [--date-only] [--hide-negatives] KIND VALUE",
               GraphFormat);

}  // namespace
