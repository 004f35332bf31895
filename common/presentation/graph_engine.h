// GraphEngine: one series of (time, value) points with everything the
// console needs to draw it: the all-point bounds, a view window, pixel scales,
// grid steps and offsets for a plot of a given size, value and time text
// formats with optional label lists, and a least-squares regression with its
// text. It draws nothing itself; the graph windows and dashboards read its
// fields, and the statistics-file reader and the history loader fill it.
//
// Points are kept in a plain vector and ordered by GraphCoordinateLess when
// SortPoints runs; the view computations assume that order. Setters that
// change scale, view or plot size recompute the layout unless the layout is
// suspended. A caller that changes the points through MutablePoints (or
// AddPoint) marks the all-point bounds stale; MinX and its siblings then
// recompute them.
//
// The free helpers below compute a summary, a regression and point searches
// over one graph.
//
// Thread-safety: a graph is used by one thread at a time (the const queries
// refresh a cached bound and are not safe against concurrent readers). The
// program-wide id counter is atomic, so graphs may be created on any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// One point of a series.
struct GraphCoordinate {
  double x = 0.0;  // time (a date-time in days) or X value
  double y = 0.0;  // the value
  int32_t pixelX = 0;
  int32_t pixelY = 0;
  // 1 when the value was negative and negatives are hidden, so the point was
  // placed at value -1.
  uint8_t clipped = 0;
};

// The sort order of graph points: true when a's X is below b's X.
bool GraphCoordinateLess(const GraphCoordinate& a, const GraphCoordinate& b);

// A straight piece of a series' line in plot pixels, counted as a point's
// pixelX and pixelY are.
struct GraphSegment {
  int32_t fromX = 0;
  int32_t fromY = 0;
  int32_t toX = 0;
  int32_t toY = 0;
};

// A rectangle in data units.
struct GraphWindow {
  double minX = 0.0;
  double maxX = 0.0;
  double minY = 0.0;
  double maxY = 0.0;
};

// A pair of numbers for the X and the Y direction (scales, steps, offsets,
// axis crossings).
struct GraphPair {
  double x = 0.0;
  double y = 0.0;
};

class GraphEngine {
 public:
  // Value and time text kinds of FormatXValue and FormatYValue; any other
  // kind is the plain number format.
  static constexpr int32_t kFormatNumber = 0;
  static constexpr int32_t kFormatDate = 1;
  static constexpr int32_t kFormatByteSize = 2;   // from MB
  static constexpr int32_t kFormatFrequency = 3;  // from MHz
  static constexpr int32_t kFormatTimeTag = 4;
  static constexpr int32_t kFormatIPv4 = 5;
  static constexpr int32_t kFormatVersion = 6;
  static constexpr int32_t kFormatLabel = 10;

  static constexpr double kMinimumVerticalGridStep = 60.0;
  static constexpr double kMinimumHorizontalGridStep = 20.0;
  // The starting maximum of a bounds computation: a small positive number,
  // so a series whose values are all 0 or below reports it as its maximum.
  static constexpr double kBoundsFloor = 2.23e-307;

  // Defaults: a new program-wide id, graph type 1, decimals 2, minimum grid
  // steps 60 and 20, grid steps 1 and 1, everything else clear.
  GraphEngine();
  // Defaults, then ApplyPreset(preset), then the name.
  GraphEngine(std::string_view name, int32_t preset);
  // A deep copy (settings, texts, points, label lists) that keeps the
  // source's id and starts with the layout not suspended; its view is then
  // set to all points and its minimum grid steps back to 60 and 20.
  GraphEngine(const GraphEngine& other);
  GraphEngine& operator=(const GraphEngine&) = delete;
  ~GraphEngine();

  // ---- presets and plain setters ----

  // Both presets: graph type 1, decimals 0, dates on the time axis, both axes
  // hidden. Preset 0 also: layout counts 5 and 5, captions "Date" and
  // "Value"; preset 1: layout counts 10 and 10. Other presets set only the
  // common part.
  void ApplyPreset(int32_t preset);
  // Keeps the type when the current one is a fixed type (4 to 7).
  void SetGraphType(int32_t type);
  // Stores the decimals and the number format "%.<n>f" (at most 8 characters).
  void SetDecimals(int32_t decimals);
  // Hiding also clears the selected flag.
  void SetVisible(bool on);
  // Takes the other graph's plot size and sets the view window to its view
  // bounds.
  void CopyViewFrom(const GraphEngine& other);

  // ---- setters that recompute the layout unless it is suspended ----

  // Only when the value changes.
  void SetShowXAxis(bool on);
  void SetShowYAxis(bool on);
  // Only when a value changes.
  void SetPlotSize(int32_t width, int32_t height);
  // Nothing happens when minX > maxX or minY > maxY. A pair of zeros means
  // automatic: all times for X; for Y the value range of the points inside
  // the X range together with the values where the lines between points
  // cross its two edges (a line with a hidden negative end is not drawn and
  // does not count), so a range that falls between two points is fitted to
  // the line through it.
  // A window without width gets one unit either side; one without height
  // too, except that a value of 0 or above keeps its lower side at 0 at
  // the least (a count of 0 shows 0 to 1).
  void SetViewWindow(double minX, double maxX, double minY, double maxY);
  // The view window becomes the bounds of the points first to last
  // (exclusive); (0, 0) means all points. Nothing changes when last is below
  // first or beyond the point count. A range without a point keeps the view
  // window as it is.
  void SetPointRange(std::size_t first, std::size_t last);
  // Recomputes the axis crossings and, when the regression is shown, the
  // "Slope: ..." text.
  void UpdateRegressionText();

  // ---- queries ----

  // All-point bounds, recomputed first when stale. An empty series reports
  // +infinity for the minimums and kBoundsFloor for the maximums.
  double MinX() const;
  double MaxX() const;
  double MinY() const;
  double MaxY() const;
  // The view window widened to the regression's axis crossings when they
  // are shown, and to include 0 (at -1 or 1) when an axis is shown.
  double ViewMinX() const;
  double ViewMaxX() const;
  double ViewMinY() const;
  double ViewMaxY() const;
  // The value of the last point; 0 for an empty series.
  double LastValue() const;
  // The index of the visible point nearest to (x, y) in data units, the
  // earlier one on ties; the first point when the visible range is empty;
  // none for an empty series.
  std::optional<std::size_t> NearestPoint(double y, double x) const;
  // The line from point i - 1 to point i, in plot pixels, as far as it runs
  // within the plot widened by `reach` pixels to the left, to the right and
  // below (not above): an end outside is moved along the line to the edge
  // the line crosses, so a view that cuts a line shows the part inside it.
  // None for point 0 or an index past the last point, for a line wholly
  // outside, and for a line to or from a hidden negative value, which is
  // not joined. Reads the layout of the last relayout.
  std::optional<GraphSegment> LineInPlot(std::size_t i, double reach) const;
  // Pixel position of grid line i.
  double XGridPosition(int32_t i) const;
  double YGridPosition(int32_t i) const;
  // slope × x + intercept of the regression over `range` (see
  // ComputeGraphRegression; zeros are not skipped); the coefficient of
  // variation goes to `coefficientOfVariation` when given.
  double TrendValueAt(int32_t range, double x, double* coefficientOfVariation = nullptr) const;
  // Texts of an X value and of a value by the graph's format kinds. With
  // markLimits a value at or beyond the view's maximum (minimum) is shown as
  // that limit followed by " [Max]" (" [Min]"). A negative value of a graph
  // that hides negatives is "null"; a value that cannot be formatted "[x]".
  std::string FormatXValue(bool dateOnly, double x) const;
  std::string FormatYValue(bool dateOnly, bool markLimits, double y) const;
  // The index of the text in the value labels, adding it (and creating the
  // list) when it is not there.
  int32_t ValueLabelIndex(std::string_view text);

  // Sorts the points by X, ascending (equal X keep their order).
  void SortPoints();

  // ---- points ----

  const std::vector<GraphCoordinate>& Points() const { return points_; }
  // Mutable access marks the all-point bounds stale.
  std::vector<GraphCoordinate>& MutablePoints() {
    boundsValid_ = false;
    return points_;
  }
  void AddPoint(double x, double y);

  // ---- fields ----

  bool Visible() const { return visible_; }
  bool Selected() const { return selected_; }
  void SetSelected(bool on) { selected_ = on; }
  bool ShowXAxis() const { return showXAxis_; }
  bool ShowYAxis() const { return showYAxis_; }
  bool BoundsValid() const { return boundsValid_; }
  bool LayoutSuspended() const { return layoutSuspended_; }
  // While set, the layout setters store their values without recomputing.
  void SetLayoutSuspended(bool on) { layoutSuspended_ = on; }

  int32_t GraphType() const { return graphType_; }
  int32_t TimeFormatKind() const { return timeFormatKind_; }
  void SetTimeFormatKind(int32_t kind) { timeFormatKind_ = kind; }
  int32_t ValueFormatKind() const { return valueFormatKind_; }
  void SetValueFormatKind(int32_t kind) { valueFormatKind_ = kind; }
  int32_t Decimals() const { return decimals_; }
  const std::string& NumberFormat() const { return numberFormat_; }
  int32_t GraphId() const { return graphId_; }

  const GraphPair& XAxisCrossing() const { return xAxisCrossing_; }
  const GraphPair& YAxisCrossing() const { return yAxisCrossing_; }
  // The view window as stored (without the widening of ViewMinX and friends).
  const GraphWindow& ViewWindow() const { return view_; }
  const GraphPair& Scale() const { return scale_; }
  const std::string& RegressionText() const { return regressionText_; }

  int32_t LayoutCountX() const { return layoutCountX_; }
  int32_t LayoutCountY() const { return layoutCountY_; }
  void SetLayoutCounts(int32_t x, int32_t y) {
    layoutCountX_ = x;
    layoutCountY_ = y;
  }
  int32_t PlotWidth() const { return plotWidth_; }
  int32_t PlotHeight() const { return plotHeight_; }
  uint32_t Colour() const { return colour_; }
  void SetColour(uint32_t colour) { colour_ = colour; }
  int32_t VerticalGridCount() const { return gridCountX_; }
  int32_t HorizontalGridCount() const { return gridCountY_; }
  // Index of the first visible point and one past the last.
  std::size_t VisibleFirst() const { return visibleFirst_; }
  std::size_t VisibleEnd() const { return visibleEnd_; }

  bool Tracking() const { return tracking_; }
  void SetTracking(bool on) { tracking_ = on; }
  bool NegativesHidden() const { return negativesHidden_; }
  void SetNegativesHidden(bool on) { negativesHidden_ = on; }
  bool UnsignedValues() const { return unsignedValues_; }
  void SetUnsignedValues(bool on) { unsignedValues_ = on; }
  bool ShowXDescription() const { return showXDescription_; }
  void SetShowXDescription(bool on) { showXDescription_ = on; }
  bool ShowYDescription() const { return showYDescription_; }
  void SetShowYDescription(bool on) { showYDescription_ = on; }
  bool RegressionShown() const { return regressionShown_; }
  void SetRegressionShown(bool on) { regressionShown_ = on; }
  bool XAxisCrossingShown() const { return xCrossingShown_; }
  void SetXAxisCrossingShown(bool on) { xCrossingShown_ = on; }
  bool YAxisCrossingShown() const { return yCrossingShown_; }
  void SetYAxisCrossingShown(bool on) { yCrossingShown_ = on; }

  const GraphPair& MinimumGridStep() const { return minGridStep_; }
  // Pixel distance of the vertical (x) and horizontal (y) grid lines.
  const GraphPair& GridStep() const { return gridStep_; }
  const GraphPair& Offset() const { return offset_; }

  const std::string& Name() const { return name_; }
  void SetName(std::string_view name) { name_ = std::string(name); }
  const std::string& XCaption() const { return xCaption_; }
  void SetXCaption(std::string_view caption) { xCaption_ = std::string(caption); }
  const std::string& YCaption() const { return yCaption_; }
  void SetYCaption(std::string_view caption) { yCaption_ = std::string(caption); }

  // Label lists; null when the graph has none.
  const std::vector<std::string>* TimeLabels() const { return timeLabels_.get(); }
  const std::vector<std::string>* ValueLabels() const { return valueLabels_.get(); }
  // The list, created empty when missing.
  std::vector<std::string>& EnsureTimeLabels();
  std::vector<std::string>& EnsureValueLabels();

 private:
  // Computes the view window from the points [first, last) without a layout;
  // false when the range is refused.
  bool ApplyPointRange(std::size_t first, std::size_t last);
  void RecomputeBounds() const;
  void Relayout();
  void ComputeLayout();
  // The visible range over the points inside the view's X range; false when
  // no point is inside.
  bool ScanVisibleRange(std::size_t& first, std::size_t& end) const;
  // The value range of the points inside the view's X range and of the
  // lines where they cross its edges; false when there is neither.
  bool FitValuesInView(double& low, double& high) const;
  std::string FormatValue(int32_t kind, const std::vector<std::string>* labels, bool dateOnly,
                          double value) const;

  bool visible_ = false;
  bool selected_ = false;
  bool showXAxis_ = false;
  bool showYAxis_ = false;
  mutable bool boundsValid_ = false;
  bool layoutSuspended_ = false;

  int32_t graphType_ = 1;
  int32_t timeFormatKind_ = 0;
  int32_t valueFormatKind_ = 0;
  int32_t decimals_ = 2;
  int32_t graphId_ = 0;

  GraphPair xAxisCrossing_;
  GraphPair yAxisCrossing_;
  GraphWindow view_;
  GraphPair scale_;
  mutable GraphWindow bounds_;
  std::string regressionText_;
  std::string numberFormat_ = "%.2f";
  int32_t layoutCountX_ = 0;
  int32_t layoutCountY_ = 0;
  int32_t plotWidth_ = 0;
  int32_t plotHeight_ = 0;
  uint32_t colour_ = 0;
  int32_t gridCountX_ = 0;
  int32_t gridCountY_ = 0;
  std::size_t visibleFirst_ = 0;
  std::size_t visibleEnd_ = 0;

  bool tracking_ = false;
  bool negativesHidden_ = false;
  bool unsignedValues_ = false;
  bool showXDescription_ = false;
  bool showYDescription_ = false;
  bool regressionShown_ = false;
  bool xCrossingShown_ = false;
  bool yCrossingShown_ = false;

  GraphPair minGridStep_{kMinimumVerticalGridStep, kMinimumHorizontalGridStep};
  GraphPair gridStep_{1.0, 1.0};
  GraphPair offset_;

  std::string name_;
  std::string xCaption_;
  std::string yCaption_;
  std::vector<GraphCoordinate> points_;
  std::unique_ptr<std::vector<std::string>> timeLabels_;
  std::unique_ptr<std::vector<std::string>> valueLabels_;
};

// ---- free helpers ----

// Summary of a graph's points over all points or over its visible range.
struct GraphSummary {
  std::size_t count = 0;     // points in the range
  std::size_t allCount = 0;  // points of the graph
  double sumX = 0.0;
  double sumY = 0.0;
  double minX = 0.0;
  double minY = 0.0;
  double maxX = 0.0;
  double maxY = 0.0;
  std::size_t first = 0;  // the range's first index and one past its last
  std::size_t end = 0;
};

// The extremes are those of the range's points (the first point sets all
// four); all 0 for an empty range.
void ComputeGraphSummary(GraphSummary& summary, const GraphEngine& graph, bool allPoints);

// Appends every point of the summary's range whose value equals `value` to
// `out`. With a limit above 0 it stops once that many were appended and
// answers 2; otherwise 1.
int32_t CollectGraphPointsWithValue(const GraphSummary& summary, const GraphEngine& graph,
                                    std::vector<GraphCoordinate>& out, int32_t limit, double value);

struct GraphRegression {
  double slope = 0.0;
  double intercept = 0.0;
  double mean = 0.0;
  double variance = 0.0;
  double rSquared = 0.0;
  double coefficientOfVariation = 0.0;
};

// Least-squares line over a range of the graph's points: 0 all points; a
// negative range the visible points; n above 0 and below the point count all
// points but the last n; n at or above it the visible points. Zero values are
// left out with skipZero, negative values when the graph hides them. Answers
// the number of points used; with none, every result is 0. When the used
// points share one X the line is flat: slope 0, intercept the mean.
std::size_t ComputeGraphRegression(GraphRegression& result, const GraphEngine& graph, int32_t range,
                                   bool skipZero);

}  // namespace qv
