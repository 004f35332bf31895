#include "common/presentation/graph_engine.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "common/base/format_tools.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/time_tag.h"
#include "platform/date_time.h"

namespace qv {
namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr std::size_t kNumberFormatLength = 8;
// Slopes smaller than this show as 0 in the regression text.
constexpr double kFlatSlope = 1e-6;
constexpr const char* kFormatFailed = "[x]";
// Quotients that should be whole numbers come out a hair above them (600 /
// (600 / 7) is 7.000000000000001); such a hair does not count as another unit.
constexpr double kRoundingHair = 1e-9;

double CeilWhole(double value) { return std::ceil(value - kRoundingHair); }

// Each new graph takes the next id of the process.
std::atomic<int32_t> graphIdCounter{0};

// A pixel position truncated toward zero and kept inside 32 bits; a position
// that is not a number becomes 0.
int32_t ToPixel(double value) {
  if (std::isnan(value)) return 0;
  constexpr double kLow = static_cast<double>(std::numeric_limits<int32_t>::min());
  constexpr double kHigh = static_cast<double>(std::numeric_limits<int32_t>::max());
  if (value <= kLow) return std::numeric_limits<int32_t>::min();
  if (value >= kHigh) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(value);
}

std::string NumberFormatText(int32_t decimals) {
  std::string format = fmt::format("%.{}f", decimals);
  if (format.size() > kNumberFormatLength) format.resize(kNumberFormatLength);
  return format;
}

// The bounds of points [first, end), starting from +infinity for the minimums
// and the bounds floor for the maximums.
// A view without height gets one unit either side of its value; a value of
// 0 or above keeps its lower side at 0 at the least, so that a series of
// counts or sizes that never changed (or has no points) does not show an
// axis reaching down to -1.
void WidenFlatValues(GraphWindow& view) {
  if (view.minY != view.maxY) return;
  const double value = view.minY;
  view.minY = value >= 0.0 ? std::max(0.0, value - 1.0) : value - 1.0;
  view.maxY = value + 1.0;
}

GraphWindow BoundsOf(const std::vector<GraphCoordinate>& points, std::size_t first, std::size_t end) {
  GraphWindow w{kInfinity, GraphEngine::kBoundsFloor, kInfinity, GraphEngine::kBoundsFloor};
  for (std::size_t i = first; i < end; ++i) {
    const auto& p = points[i];
    w.minX = std::min(w.minX, p.x);
    w.maxX = std::max(w.maxX, p.x);
    w.minY = std::min(w.minY, p.y);
    w.maxY = std::max(w.maxY, p.y);
  }
  return w;
}

// The visible range clamped to the points the graph has now.
void VisibleRange(const GraphEngine& graph, std::size_t& first, std::size_t& end) {
  const std::size_t count = graph.Points().size();
  end = std::min(graph.VisibleEnd(), count);
  first = std::min(graph.VisibleFirst(), end);
}

void RegressionRange(const GraphEngine& graph, int32_t range, std::size_t& first, std::size_t& end) {
  const std::size_t count = graph.Points().size();
  if (range == 0) {
    first = 0;
    end = count;
  } else if (range > 0 && static_cast<std::size_t>(range) < count) {
    first = 0;
    end = count - static_cast<std::size_t>(range);
  } else {
    VisibleRange(graph, first, end);
  }
}

}  // namespace

bool GraphCoordinateLess(const GraphCoordinate& a, const GraphCoordinate& b) { return a.x < b.x; }

GraphEngine::GraphEngine() : graphId_(graphIdCounter.fetch_add(1) + 1) {}

GraphEngine::GraphEngine(std::string_view name, int32_t preset) : GraphEngine() {
  ApplyPreset(preset);
  name_ = std::string(name);
}

GraphEngine::GraphEngine(const GraphEngine& other)
    : visible_(other.visible_),
      selected_(other.selected_),
      showXAxis_(other.showXAxis_),
      showYAxis_(other.showYAxis_),
      boundsValid_(other.boundsValid_),
      layoutSuspended_(false),
      graphType_(other.graphType_),
      timeFormatKind_(other.timeFormatKind_),
      valueFormatKind_(other.valueFormatKind_),
      decimals_(other.decimals_),
      graphId_(other.graphId_),
      xAxisCrossing_(other.xAxisCrossing_),
      yAxisCrossing_(other.yAxisCrossing_),
      view_(other.view_),
      scale_(other.scale_),
      bounds_(other.bounds_),
      regressionText_(other.regressionText_),
      numberFormat_(other.numberFormat_),
      layoutCountX_(other.layoutCountX_),
      layoutCountY_(other.layoutCountY_),
      plotWidth_(other.plotWidth_),
      plotHeight_(other.plotHeight_),
      colour_(other.colour_),
      gridCountX_(other.gridCountX_),
      gridCountY_(other.gridCountY_),
      visibleFirst_(other.visibleFirst_),
      visibleEnd_(other.visibleEnd_),
      tracking_(other.tracking_),
      negativesHidden_(other.negativesHidden_),
      unsignedValues_(other.unsignedValues_),
      showXDescription_(other.showXDescription_),
      showYDescription_(other.showYDescription_),
      regressionShown_(other.regressionShown_),
      xCrossingShown_(other.xCrossingShown_),
      yCrossingShown_(other.yCrossingShown_),
      minGridStep_(other.minGridStep_),
      gridStep_(other.gridStep_),
      offset_(other.offset_),
      name_(other.name_),
      xCaption_(other.xCaption_),
      yCaption_(other.yCaption_),
      points_(other.points_) {
  if (other.timeLabels_) timeLabels_ = std::make_unique<std::vector<std::string>>(*other.timeLabels_);
  if (other.valueLabels_) valueLabels_ = std::make_unique<std::vector<std::string>>(*other.valueLabels_);
  SetPointRange(0, 0);
  minGridStep_ = {kMinimumVerticalGridStep, kMinimumHorizontalGridStep};
}

GraphEngine::~GraphEngine() = default;

// ---- presets and plain setters ----

void GraphEngine::ApplyPreset(int32_t preset) {
  graphType_ = 1;
  SetDecimals(0);
  timeFormatKind_ = kFormatDate;
  showXAxis_ = false;
  showYAxis_ = false;
  if (preset == 0) {
    layoutCountX_ = 5;
    layoutCountY_ = 5;
    xCaption_ = "Date";
    yCaption_ = "Value";
  } else if (preset == 1) {
    layoutCountX_ = 10;
    layoutCountY_ = 10;
  }
}

void GraphEngine::SetGraphType(int32_t type) {
  if (graphType_ >= 4 && graphType_ <= 7) return;
  graphType_ = type;
}

void GraphEngine::SetDecimals(int32_t decimals) {
  decimals_ = decimals;
  numberFormat_ = NumberFormatText(decimals);
}

void GraphEngine::SetVisible(bool on) {
  visible_ = on;
  if (!on) selected_ = false;
}

void GraphEngine::CopyViewFrom(const GraphEngine& other) {
  plotWidth_ = other.plotWidth_;
  plotHeight_ = other.plotHeight_;
  SetViewWindow(other.ViewMinX(), other.ViewMaxX(), other.ViewMinY(), other.ViewMaxY());
}

// ---- layout setters ----

void GraphEngine::SetShowXAxis(bool on) {
  if (showXAxis_ == on) return;
  showXAxis_ = on;
  Relayout();
}

void GraphEngine::SetShowYAxis(bool on) {
  if (showYAxis_ == on) return;
  showYAxis_ = on;
  Relayout();
}

void GraphEngine::SetPlotSize(int32_t width, int32_t height) {
  if (width == plotWidth_ && height == plotHeight_) return;
  plotWidth_ = width;
  plotHeight_ = height;
  Relayout();
}

bool GraphEngine::ScanVisibleRange(std::size_t& first, std::size_t& end) const {
  const double low = ViewMinX();
  const double high = ViewMaxX();
  first = points_.size();
  end = 0;
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const double x = points_[i].x;
    if (x > high) break;
    if (x >= low) {
      first = std::min(first, i);
      end = std::max(end, i + 1);
    }
  }
  return end > 0;
}

bool GraphEngine::FitValuesInView(double& low, double& high) const {
  const double left = ViewMinX();
  const double right = ViewMaxX();
  bool any = false;
  const auto take = [&](double y) {
    low = any ? std::min(low, y) : y;
    high = any ? std::max(high, y) : y;
    any = true;
  };
  for (std::size_t i = 0; i < points_.size(); ++i) {
    const GraphCoordinate& p = points_[i];
    if (p.x >= left && p.x <= right) take(p.y);
    if (i == 0) continue;
    const GraphCoordinate& before = points_[i - 1];
    if (negativesHidden_ && (before.y < 0.0 || p.y < 0.0)) continue;
    // A line that crosses an edge shows up to it: its value there counts.
    for (const double edge : {left, right}) {
      if ((before.x < edge && p.x > edge) || (before.x > edge && p.x < edge)) {
        take(before.y + (p.y - before.y) * (edge - before.x) / (p.x - before.x));
      }
    }
  }
  return any;
}

void GraphEngine::SetViewWindow(double minX, double maxX, double minY, double maxY) {
  if (minX > maxX || minY > maxY) return;

  if (minX != 0.0 || maxX != 0.0) {
    view_.minX = minX;
    view_.maxX = maxX;
  } else if (points_.empty()) {
    // No points, no time range: the window is widened around 0 below.
    view_.minX = 0.0;
    view_.maxX = 0.0;
  } else {
    view_.minX = MinX();
    view_.maxX = MaxX();
  }

  std::size_t first = 0;
  std::size_t end = 0;
  const bool inside = ScanVisibleRange(first, end);
  double fittedLow = 0.0;
  double fittedHigh = 0.0;
  if (minY != 0.0 || maxY != 0.0) {
    view_.minY = minY;
    view_.maxY = maxY;
  } else if (FitValuesInView(fittedLow, fittedHigh)) {
    view_.minY = fittedLow;
    view_.maxY = fittedHigh;
  } else if (points_.empty()) {
    view_.minY = 0.0;
    view_.maxY = 0.0;
  } else {
    view_.minY = MinY();
    view_.maxY = MaxY();
  }
  if (inside) {
    visibleFirst_ = first;
    visibleEnd_ = end;
  } else {
    visibleFirst_ = 0;
    visibleEnd_ = points_.size();
  }

  if (view_.minX == view_.maxX) {
    view_.minX -= 1.0;
    view_.maxX += 1.0;
  }
  WidenFlatValues(view_);
  Relayout();
}

bool GraphEngine::ApplyPointRange(std::size_t first, std::size_t last) {
  if (first == 0 && last == 0) last = points_.size();
  if (last < first || last > points_.size()) return false;
  visibleFirst_ = first;
  visibleEnd_ = last;
  // A range without a point has no bounds; the view stays as it is.
  if (first == last) return true;
  view_ = BoundsOf(points_, first, last);
  // The bounds floor is no value of these points when every value is 0 or
  // below: the view ends at their greatest value, so a series of zeros is
  // flat (and widened below) rather than 0 to a hair above it.
  if (view_.maxY == kBoundsFloor) {
    view_.maxY = points_[first].y;
    for (std::size_t i = first; i < last; ++i) view_.maxY = std::max(view_.maxY, points_[i].y);
  }
  // One point in time: a window of one unit either side, as a view window
  // without width gets, rather than a scale that spreads the grid far away.
  if (view_.minX == view_.maxX) {
    view_.minX -= 1.0;
    view_.maxX += 1.0;
  }
  WidenFlatValues(view_);
  return true;
}

void GraphEngine::SetPointRange(std::size_t first, std::size_t last) {
  if (ApplyPointRange(first, last)) Relayout();
}

void GraphEngine::UpdateRegressionText() {
  xAxisCrossing_ = {};
  yAxisCrossing_ = {};
  if (regressionShown_) {
    GraphRegression r;
    ComputeGraphRegression(r, *this, -1, true);
    const int32_t savedDecimals = decimals_;
    const bool savedNegativesHidden = negativesHidden_;
    SetDecimals(4);
    negativesHidden_ = false;
    const double shownSlope = std::fabs(r.slope) < kFlatSlope ? 0.0 : r.slope;
    std::string text = "Slope: " + FormatYValue(false, false, shownSlope) +
                       ". Intercept at X=0: " + FormatYValue(false, false, r.intercept);
    if (shownSlope != 0.0) text += ". Intercept at Y=0: " + FormatXValue(false, -r.intercept / r.slope);
    regressionText_ = std::move(text);
    negativesHidden_ = savedNegativesHidden;
    SetDecimals(savedDecimals);

    if (r.slope != 0.0 && r.slope != 1.0 && xCrossingShown_) xAxisCrossing_.x = -r.intercept / r.slope;
    if (yCrossingShown_) yAxisCrossing_.y = r.intercept;
  }
  Relayout();
}

// ---- layout ----

void GraphEngine::Relayout() {
  if (!layoutSuspended_) ComputeLayout();
}

void GraphEngine::ComputeLayout() {
  if (view_.minX == 0.0 && view_.maxX == 0.0 && view_.minY == 0.0 && view_.maxY == 0.0 && !points_.empty()) {
    ApplyPointRange(0, 0);
  }
  gridStep_ = minGridStep_;
  scale_ = {1.0, 1.0};

  const double dx = ViewMaxX() - ViewMinX();
  if (dx > 0.0 && plotWidth_ > 0) scale_.x = plotWidth_ / dx;
  const double dy = ViewMaxY() - ViewMinY();
  if (dy > 0.0 && plotHeight_ > 0) scale_.y = plotHeight_ / dy;

  // A grid step is one unit when that is wide enough, else the smallest
  // whole number of units that reaches the minimum step.
  auto step = [](double scale, double minimum) {
    double s = scale > minimum ? scale : CeilWhole(minimum / scale) * scale;
    if (!(s > 0.0) || !std::isfinite(s)) s = minimum;
    return s;
  };
  gridStep_.x = step(scale_.x, minGridStep_.x);
  gridStep_.y = step(scale_.y, minGridStep_.y);
  // A date axis over less than a day would have one grid line at most: its
  // step is the least whole number of minutes or hours (from a list of
  // round ones) that reaches the minimum step, and the lines name their time.
  if (timeFormatKind_ == kFormatDate && dx > 0.0 && dx < 1.0 && scale_.x > minGridStep_.x) {
    static constexpr double kMinutes[] = {1, 2, 5, 10, 15, 30, 60, 120, 180, 360, 720};
    for (const double minutes : kMinutes) {
      const double pixels = scale_.x * minutes / (24 * 60);
      if (pixels >= minGridStep_.x) {
        gridStep_.x = pixels;
        break;
      }
    }
  }
  gridCountX_ = ToPixel(CeilWhole(plotWidth_ / gridStep_.x));
  gridCountY_ = ToPixel(CeilWhole(plotHeight_ / gridStep_.y));

  offset_.x = -ViewMinX() * scale_.x;
  offset_.y = -ViewMinY() * scale_.y;

  RecomputeBounds();
  for (auto& p : points_) {
    p.pixelX = ToPixel(p.x * scale_.x + offset_.x);
    if (p.y >= 0.0 || !negativesHidden_) {
      p.pixelY = ToPixel(offset_.y + p.y * scale_.y);
      p.clipped = 0;
    } else {
      p.pixelY = ToPixel(offset_.y - scale_.y);
      p.clipped = 1;
    }
  }
}

void GraphEngine::RecomputeBounds() const {
  bounds_ = BoundsOf(points_, 0, points_.size());
  boundsValid_ = true;
}

// ---- queries ----

double GraphEngine::MinX() const {
  if (!boundsValid_) RecomputeBounds();
  return bounds_.minX;
}

double GraphEngine::MaxX() const {
  if (!boundsValid_) RecomputeBounds();
  return bounds_.maxX;
}

double GraphEngine::MinY() const {
  if (!boundsValid_) RecomputeBounds();
  return bounds_.minY;
}

double GraphEngine::MaxY() const {
  if (!boundsValid_) RecomputeBounds();
  return bounds_.maxY;
}

double GraphEngine::ViewMinX() const {
  double v = view_.minX;
  if (regressionShown_) {
    if (xCrossingShown_) v = std::min(v, xAxisCrossing_.x);
    if (yCrossingShown_) v = std::min(v, yAxisCrossing_.x);
  }
  if (showYAxis_ && v > 0.0) v = -1.0;
  return v;
}

double GraphEngine::ViewMaxX() const {
  double v = view_.maxX;
  if (regressionShown_) {
    if (xCrossingShown_) v = std::max(v, xAxisCrossing_.x);
    if (yCrossingShown_) v = std::max(v, yAxisCrossing_.x);
  }
  if (showYAxis_ && v < 0.0) v = 1.0;
  return v;
}

double GraphEngine::ViewMinY() const {
  double v = view_.minY;
  if (regressionShown_) {
    if (xCrossingShown_) v = std::min(v, xAxisCrossing_.y);
    if (yCrossingShown_) v = std::min(v, yAxisCrossing_.y);
  }
  if (showXAxis_ && v > 0.0) v = -1.0;
  return v;
}

double GraphEngine::ViewMaxY() const {
  double v = view_.maxY;
  if (regressionShown_) {
    if (xCrossingShown_) v = std::max(v, xAxisCrossing_.y);
    if (yCrossingShown_) v = std::max(v, yAxisCrossing_.y);
  }
  if (showXAxis_ && v < 0.0) v = 1.0;
  return v;
}

double GraphEngine::LastValue() const { return points_.empty() ? 0.0 : points_.back().y; }

std::optional<std::size_t> GraphEngine::NearestPoint(double y, double x) const {
  if (points_.empty()) return std::nullopt;
  std::size_t first = 0;
  std::size_t end = 0;
  VisibleRange(*this, first, end);
  if (first >= end) return 0;
  std::size_t best = first;
  double bestDistance = kInfinity;
  for (std::size_t i = first; i < end; ++i) {
    const double dx = points_[i].x - x;
    const double dy = points_[i].y - y;
    const double d = dx * dx + dy * dy;
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  return best;
}

std::optional<GraphSegment> GraphEngine::LineInPlot(std::size_t i, double reach) const {
  if (i == 0 || i >= points_.size()) return std::nullopt;
  const GraphCoordinate& a = points_[i - 1];
  const GraphCoordinate& b = points_[i];
  if (negativesHidden_ && (a.y < 0.0 || b.y < 0.0)) return std::nullopt;
  // The ends as ComputeLayout places the points, before truncation.
  const double x0 = a.x * scale_.x + offset_.x;
  const double y0 = offset_.y + a.y * scale_.y;
  const double x1 = b.x * scale_.x + offset_.x;
  const double y1 = offset_.y + b.y * scale_.y;
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return std::nullopt;
  const double dx = x1 - x0;
  const double dy = y1 - y0;
  // The line is x0 + t dx, y0 + t dy for t in [enter, leave]; each edge
  // (p t <= q) narrows that span, and a line that misses the box leaves it
  // empty.
  double enter = 0.0;
  double leave = 1.0;
  const auto edge = [&](double p, double q) {
    if (p == 0.0) return q >= 0.0;
    const double t = q / p;
    if (p < 0.0) {
      enter = std::max(enter, t);
    } else {
      leave = std::min(leave, t);
    }
    return enter <= leave;
  };
  const double left = -reach;
  const double right = plotWidth_ + reach;
  const double bottom = -reach;
  const double top = plotHeight_;
  if (!edge(-dx, x0 - left) || !edge(dx, right - x0) || !edge(-dy, y0 - bottom) || !edge(dy, top - y0)) {
    return std::nullopt;
  }
  // An end inside keeps its point's own pixel.
  GraphSegment s;
  s.fromX = ToPixel(enter == 0.0 ? x0 : x0 + enter * dx);
  s.fromY = ToPixel(enter == 0.0 ? y0 : y0 + enter * dy);
  s.toX = ToPixel(leave == 1.0 ? x1 : x0 + leave * dx);
  s.toY = ToPixel(leave == 1.0 ? y1 : y0 + leave * dy);
  return s;
}

double GraphEngine::XGridPosition(int32_t i) const {
  return ViewMinX() * scale_.x + offset_.x + i * gridStep_.x;
}

double GraphEngine::YGridPosition(int32_t i) const {
  return ViewMinY() * scale_.y + offset_.y + i * gridStep_.y;
}

double GraphEngine::TrendValueAt(int32_t range, double x, double* coefficientOfVariation) const {
  GraphRegression r;
  ComputeGraphRegression(r, *this, range, false);
  if (coefficientOfVariation) *coefficientOfVariation = r.coefficientOfVariation;
  return r.slope * x + r.intercept;
}

std::string GraphEngine::FormatValue(int32_t kind, const std::vector<std::string>* labels, bool dateOnly,
                                     double value) const {
  try {
    switch (kind) {
      case kFormatDate: {
        const DateTime when(value);
        auto text = dateOnly ? when.DateText() : when.DateTimeText();
        return text ? *text : kFormatFailed;
      }
      case kFormatByteSize:
        return FormatTools::ByteSizeText(2, decimals_, value);
      case kFormatFrequency:
        return FormatTools::FrequencyText(2, decimals_, value);
      case kFormatTimeTag:
        if (!std::isfinite(value)) return kFormatFailed;
        return TimeTag::FromRaw(FormatTools::ToTimeTag(DateTime(value))).DateTimeText("");
      case kFormatIPv4:
        if (!(value >= 0.0 && value < 4294967296.0)) return kFormatFailed;
        return FormatIPv4OrNA(static_cast<uint32_t>(value));
      case kFormatVersion: {
        if (!(std::fabs(value) < 9.0e18)) return kFormatFailed;
        const auto c = static_cast<int64_t>(value);
        return fmt::format("{}.{}", c >> 8, c & 255);
      }
      case kFormatLabel: {
        // Labels stand at whole values; a whole value that arithmetic left a
        // hair below itself still takes its own label.
        const double index = std::floor(value + 1e-7);
        if (labels && index >= 0.0 && index < static_cast<double>(labels->size())) {
          return (*labels)[static_cast<std::size_t>(index)];
        }
        return "---";
      }
      default:
        // A value that rounds to zero at the decimals shown is "0", never "-0".
        if (std::fabs(value) < 0.5 * std::pow(10.0, -std::max(decimals_, 0))) value = 0.0;
        return FormatTools::DecimalText(value, decimals_, "");
    }
  } catch (...) {
    return kFormatFailed;
  }
}

std::string GraphEngine::FormatXValue(bool dateOnly, double x) const {
  return FormatValue(timeFormatKind_, timeLabels_.get(), dateOnly, x);
}

std::string GraphEngine::FormatYValue(bool dateOnly, bool markLimits, double y) const {
  if (negativesHidden_ && y < 0.0) return "null";
  const char* suffix = "";
  if (markLimits) {
    const double high = ViewMaxY();
    const double low = ViewMinY();
    if (y >= high) {
      y = high;
      suffix = " [Max]";
    } else if (y <= low) {
      y = low;
      suffix = " [Min]";
    }
  }
  std::string text = FormatValue(valueFormatKind_, valueLabels_.get(), dateOnly, y);
  if (text == kFormatFailed) return text;
  return text + suffix;
}

int32_t GraphEngine::ValueLabelIndex(std::string_view text) {
  auto& labels = EnsureValueLabels();
  const auto found = std::find(labels.begin(), labels.end(), text);
  if (found != labels.end()) return static_cast<int32_t>(found - labels.begin());
  labels.emplace_back(text);
  return static_cast<int32_t>(labels.size() - 1);
}

void GraphEngine::SortPoints() { std::stable_sort(points_.begin(), points_.end(), GraphCoordinateLess); }

void GraphEngine::AddPoint(double x, double y) {
  boundsValid_ = false;
  points_.push_back(GraphCoordinate{x, y});
}

std::vector<std::string>& GraphEngine::EnsureTimeLabels() {
  if (!timeLabels_) timeLabels_ = std::make_unique<std::vector<std::string>>();
  return *timeLabels_;
}

std::vector<std::string>& GraphEngine::EnsureValueLabels() {
  if (!valueLabels_) valueLabels_ = std::make_unique<std::vector<std::string>>();
  return *valueLabels_;
}

// ---- free helpers ----

void ComputeGraphSummary(GraphSummary& summary, const GraphEngine& graph, bool allPoints) {
  const auto& points = graph.Points();
  summary = GraphSummary{};
  summary.allCount = points.size();
  std::size_t first = 0;
  std::size_t end = points.size();
  if (!allPoints) VisibleRange(graph, first, end);
  summary.first = first;
  summary.end = end;
  summary.count = end - first;
  if (first >= end) return;
  summary.minX = summary.maxX = points[first].x;
  summary.minY = summary.maxY = points[first].y;
  for (std::size_t i = first; i < end; ++i) {
    const auto& p = points[i];
    summary.sumX += p.x;
    summary.sumY += p.y;
    summary.minX = std::min(summary.minX, p.x);
    summary.maxX = std::max(summary.maxX, p.x);
    summary.minY = std::min(summary.minY, p.y);
    summary.maxY = std::max(summary.maxY, p.y);
  }
}

int32_t CollectGraphPointsWithValue(const GraphSummary& summary, const GraphEngine& graph,
                                    std::vector<GraphCoordinate>& out, int32_t limit, double value) {
  const auto& points = graph.Points();
  // The summary may be older than the graph's points: stay inside them.
  const std::size_t end = std::min(summary.end, points.size());
  int32_t appended = 0;
  for (std::size_t i = summary.first; i < end; ++i) {
    if (points[i].y != value) continue;
    out.push_back(points[i]);
    ++appended;
    if (limit > 0 && appended >= limit) return 2;
  }
  return 1;
}

std::size_t ComputeGraphRegression(GraphRegression& result, const GraphEngine& graph, int32_t range,
                                   bool skipZero) {
  result = GraphRegression{};
  const auto& points = graph.Points();
  const bool hidden = graph.NegativesHidden();
  std::size_t first = 0;
  std::size_t end = 0;
  RegressionRange(graph, range, first, end);

  auto used = [&](double y) { return !(skipZero && y == 0.0) && !(hidden && y < 0.0); };
  double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
  std::size_t n = 0;
  for (std::size_t i = first; i < end; ++i) {
    const auto& p = points[i];
    if (!used(p.y)) continue;
    ++n;
    sx += p.x;
    sy += p.y;
    sxx += p.x * p.x;
    syy += p.y * p.y;
    sxy += p.x * p.y;
  }
  if (n == 0) return 0;

  const double count = static_cast<double>(n);
  result.mean = sy / count;
  double squares = 0.0;
  for (std::size_t i = first; i < end; ++i) {
    const double y = points[i].y;
    if (!used(y)) continue;
    const double d = y - result.mean;
    if (d != 0.0) squares += d * d;
  }
  result.variance = squares / count;
  if (result.variance != 0.0 && result.mean != 0.0) {
    result.coefficientOfVariation = std::sqrt(result.variance) / result.mean;
  }

  const double r = sxy - sx * sy / count;
  const double v = sxx - sx * sx / count;
  if (n == 1) {
    result.slope = 0.0;
    result.intercept = result.mean;
    result.coefficientOfVariation = 0.0;
  } else if (v == 0.0) {
    // Every used point has the same X: no line through them has a slope.
    result.slope = 0.0;
    result.intercept = result.mean;
  } else {
    result.slope = r / v;
    result.intercept = result.mean - sx * result.slope / count;
  }

  const double w = syy - sy * sy / count;
  const double root = std::sqrt(v * w);
  if (v != 0.0 && w != 0.0 && root != 0.0) {
    const double q = r / root;
    result.rSquared = std::isfinite(q) ? q * q : 0.0;
  } else {
    result.rSquared = 1.0;
  }
  return n;
}

}  // namespace qv
