#include "console/information/graph_information.h"

#include <vector>

#include "common/base/format_tools.h"
#include "common/presentation/graph_engine.h"

namespace qv {
namespace {

// "\nMaximum values (3) :\n(t ; v)..." for the points of the summary's range
// at `value`; nothing when there is none.
void AddExtremeLine(std::vector<GraphInformation>& lines, const GraphSummary& summary, const GraphEngine& graph,
                    const char* head, double value) {
  std::vector<GraphCoordinate> points;
  const int32_t result =
      CollectGraphPointsWithValue(summary, graph, points, GraphInformationList::kExtremePointLimit, value);
  if (points.empty()) return;
  std::string text = std::string("\n") + head + " (" + (result == 2 ? std::string("First 5") : std::to_string(points.size())) +
                     ") :";
  for (const GraphCoordinate& p : points) {
    text += "\n(" + graph.FormatXValue(false, p.x) + " ; " + graph.FormatYValue(false, false, p.y) + ")";
  }
  lines.push_back({std::move(text), 0});
}

}  // namespace

void GraphInformationList::Clear() {
  lines_.clear();
  index_ = 0;
}

void GraphInformationList::Compute(const GraphEngine* graph) {
  Clear();
  if (graph == nullptr) return;
  GraphSummary summary;
  ComputeGraphSummary(summary, *graph, false);
  const auto x = [graph](double v) { return graph->FormatXValue(false, v); };
  const auto y = [graph](double v) { return graph->FormatYValue(false, false, v); };

  lines_.push_back({graph->Name() + "\n", 0});
  lines_.push_back({"Graph points, shown range: " + std::to_string(summary.count), 1});
  lines_.push_back({"Graph points, entire graph: " + std::to_string(summary.allCount), 1});
  if (summary.count > 0) {
    const double n = static_cast<double>(summary.count);
    lines_.push_back({"X Range: " + x(summary.minX) + " -> " + x(summary.maxX), 1});
    lines_.push_back({"Y Range: " + y(summary.minY) + " -> " + y(summary.maxY), 1});
    // A sum of dates or of label positions is no date and no label: it is
    // written as the number it is; the average is a time again.
    const int32_t kind = graph->TimeFormatKind();
    const bool timeLike = kind == GraphEngine::kFormatDate || kind == GraphEngine::kFormatTimeTag ||
                          kind == GraphEngine::kFormatLabel;
    const std::string sumX = timeLike ? FormatTools::DecimalText(summary.sumX, 2, "") : x(summary.sumX);
    lines_.push_back({"Sum (X): " + sumX + ". Average (X): " + x(summary.sumX / n), 1});
    lines_.push_back({"Sum (Y): " + y(summary.sumY) + ". Average (Y): " + y(summary.sumY / n), 1});
    AddExtremeLine(lines_, summary, *graph, "Maximum values", summary.maxY);
    AddExtremeLine(lines_, summary, *graph, "Minimum values", summary.minY);
  }
  graphId_ = graph->GraphId();
  index_ = 1;
}

std::string GraphInformationList::Line(bool advance, const GraphEngine* current, const GraphEngine* described) {
  if (current == nullptr) return std::string();
  if (lines_.empty() || graphId_ != current->GraphId()) Compute(described);
  if (lines_.empty()) return std::string();
  const auto size = static_cast<int32_t>(lines_.size());
  if (advance) {
    do {
      ++index_;
      if (index_ >= size) {
        index_ = 0;
        break;
      }
    } while (lines_[static_cast<std::size_t>(index_)].rotate != 1);
  }
  if (index_ < 0 || index_ >= size) index_ = 0;
  return lines_[static_cast<std::size_t>(index_)].text;
}

std::string GraphInformationList::BoxText() const {
  std::string text;
  for (const GraphInformation& line : lines_) text += line.text + "\n";
  return text;
}

}  // namespace qv
