// GraphPlot: draws graphs (GraphEngine series) into an off-screen QImage.
// It owns the plot layout (gaps, bands, margins, the plot area), the colours,
// the plot font and the last rendered image, and decides when the image must
// be rendered again. It holds no graphs: each Render call is given the list
// in order and the current graph, and reads and lays them out (plot size,
// autofitted view windows, regression texts).
//
// Coordinates: a graph's point pixels (pixelX, pixelY) count from the plot
// area's bottom-left corner, Y upwards; ScreenX and ScreenY turn them into
// image pixels. Points up to 10 pixels left, right or below the plot area are
// still drawn, points above it are not; a line between two points is drawn
// as far as it runs within that area, whether its ends lie in it or not.
//
// The tracking cross is never part of the image: DrawTrackingCross paints it
// over a copy on the screen, so the image is what a picture copy gets.
//
// Thread-safety: none; the user-interface thread uses it (QImage and QPainter
// on an image need no display, so tests render off-screen).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QColor>
#include <QFont>
#include <QImage>

class QPainter;

namespace qv {

class GraphEngine;

// The menu switches that change the drawing.
struct GraphPlotSwitches {
  bool xLabels = true;         // X-Axis "Labels"
  bool xDescription = false;   // X-Axis "Description"
  bool yLabels = true;         // Y-Axis "Labels"
  bool yDescription = false;   // Y-Axis "Description"
  bool maximum = false;        // Y-Axis "Maximum": marks and the top band
  bool minimum = false;        // Y-Axis "Minimum": marks and the label band
  bool showDescription = true; // Options "Show description": the caption
  bool autofitY = true;        // "Autofit Y-axis"
  bool pane = false;           // the pane role always shows its caption
};

class GraphPlot {
 public:
  // Layout values in pixels.
  static constexpr int kLeftGap = 5;
  static constexpr int kRightGap = 5;
  static constexpr int kTopGap = 5;
  static constexpr int kBottomGap = 5;
  static constexpr int kXLabelBand = 14;
  static constexpr int kYLabelGap = 4;
  static constexpr int kXDescriptionBand = 20;
  static constexpr int kYDescriptionBand = 10;
  static constexpr int kCaptionBand = 20;
  // How far outside the plot area a point is still drawn (not above it).
  static constexpr int kOutsideReach = 10;
  // Pixel positions are held within this distance of the plot's origin: a
  // position far outside (the zero of a date axis zoomed to minutes lies
  // billions of pixels to the left) stays outside, and the margins and label
  // offsets added to it never overflow.
  static constexpr int kFarOutside = 1 << 24;
  static constexpr int kLabelListMarginLimit = 200;
  // The least gap between two time labels; a label closer to the one
  // before it is not drawn.
  static constexpr int kXLabelSpacing = 6;

  // Colours (RGB).
  static constexpr QRgb kLabelColour = 0xFF0000FF;        // 0, 0, 255
  static constexpr QRgb kDescriptionColour = 0xFF000000;  // 0, 0, 0
  static constexpr QRgb kBackgroundColour = 0xFFEFF3EF;   // 239, 243, 239
  static constexpr QRgb kAxisColour = 0xFFFF8888;         // 255, 136, 136
  static constexpr QRgb kGridColour = 0xFFCDCDCD;         // 205, 205, 205
  static constexpr QRgb kTrackingColour = 0xFF000080;     // 0, 0, 128
  static constexpr QRgb kBelowZeroColour = 0xFFFF0000;    // 255, 0, 0

  // The palette of further visible graphs, as graph colours (0x00BBGGRR).
  static constexpr uint32_t kPalette[8] = {0x008000, 0xFF0000, 0x800080, 0x0000FF,
                                           0x00FFFF, 0x008080, 0xC0DCC0, 0x00FF00};
  // A graph colour (0x00BBGGRR) as a Qt colour.
  static QColor GraphColour(uint32_t colour);

  // The name of a graph type: "Dot", "Line", "Line and dots" and "Line and
  // rectangles" for the types a user may choose (0 to 3), the bar styles
  // for the fixed types 4 to 7; empty for any other number.
  static std::string TypeCaption(int32_t type);
  // The types a user may choose on the options page.
  static constexpr int32_t kChoosableTypes = 4;

  GraphPlotSwitches switches;

  GraphPlot();

  // The plot font (family and size in points); marks the image dirty.
  void SetFont(const QString& family, int pointSize);
  const QFont& Font() const { return font_; }

  // The next Render draws again.
  void MarkDirty() { dirty_ = true; }
  bool Dirty() const { return dirty_; }

  // Margins and plot size for an image of width x height. The right margin
  // is the right gap after what is drawn past the plot (kOutsideReach).
  void ComputeMargins(int width, int height);
  // True when the image must be rendered again for a plot of w x h: dirty,
  // another size than last time, or a visible graph laid out for another
  // size. Stores (w, h) as the last plot size in every case.
  bool NeedsRender(std::span<GraphEngine* const> graphs, int w, int h);

  // Lays out and renders the graphs for an image of width x height when
  // needed (nothing without a current graph). `graphs` is the window's list
  // in order; a graph is drawn when it is visible or is the current one.
  // With `trendText`, the integer trend value of the current graph at
  // `trendTime` goes there on each rendering. Answers true when it rendered.
  bool Render(std::span<GraphEngine* const> graphs, GraphEngine* current, int width, int height,
              double trendTime = 0.0, std::string* trendText = nullptr);

  // The last rendering; null before the first.
  const QImage& Image() const { return image_; }
  void FreeImage() { image_ = QImage(); }

  // ---- coordinates of the last layout ----
  int LeftMargin() const { return left_; }
  int RightMargin() const { return right_; }
  int TopMargin() const { return top_; }
  int BottomMargin() const { return bottom_; }
  int PlotWidth() const { return plotWidth_; }
  int PlotHeight() const { return plotHeight_; }
  int ScreenX(int x) const { return left_ + std::clamp(x, -kFarOutside, kFarOutside); }
  int ScreenY(int y) const { return top_ + plotHeight_ - std::clamp(y, -kFarOutside, kFarOutside); }
  bool InXRange(double x) const { return x >= -kOutsideReach && x <= plotWidth_ + kOutsideReach; }
  bool InYRange(double y) const { return y >= -kOutsideReach && y <= plotHeight_; }

  // ---- mouse ----

  // Keeps the pixel position and its position in the current graph's data
  // units; answers the status text "X: <time>. Y: <value>".
  std::string TrackMouse(const GraphEngine& current, int x, int y);
  int MouseX() const { return mouseX_; }
  int MouseY() const { return mouseY_; }
  double MouseTime() const { return mouseTime_; }
  double MouseValue() const { return mouseValue_; }
  // With tracking on: the dotted cross through the visible point nearest to
  // the last mouse position, painted with `painter` (the screen copy), and
  // the status text "Tracking: X: <time>. Y: <value>". None otherwise.
  std::optional<std::string> DrawTrackingCross(QPainter& painter, const GraphEngine& current) const;

  // The time labels under the vertical grid lines of the last layout, in
  // the plot font: each centred under its line but kept inside an image of
  // `imageWidth` and clear of its right gap, and left out where it would
  // come closer than kXLabelSpacing to the label before it.
  struct XLabel {
    int left = 0;  // image x of the text's left edge
    int width = 0;
    std::string text;
  };
  std::vector<XLabel> XLabels(const GraphEngine& current, int imageWidth) const;

  // The value labels left of the horizontal grid lines of the last layout,
  // lowest first, in the plot font: each with its top 5 pixels above its
  // line, but never reaching down into the time labels (nor below an image
  // of `imageHeight` without them) and left out where it would cover the
  // label below it. A graph that hides negative values has no label below
  // 0 (its value text there is "null").
  struct YLabel {
    int left = 0;  // image x of the text's left edge
    int top = 0;   // image y of the text's top edge
    int width = 0;
    int height = 0;
    std::string text;
  };
  std::vector<YLabel> YLabels(const GraphEngine& current, int imageHeight) const;

  // Number of graphs drawn by the last rendering's rules: visible or
  // selected.
  static int VisibleGraphCount(std::span<GraphEngine* const> graphs);

 private:
  void DrawGrid(QPainter& painter, const GraphEngine& current);
  void DrawSeries(QPainter& painter, const GraphEngine& graph, const GraphEngine& current, bool wideLine);
  void DrawRegression(QPainter& painter, const GraphEngine& graph);
  int WidestYLabel(const GraphEngine& current) const;

  QFont font_;
  bool dirty_ = true;
  int left_ = 0;
  int right_ = 0;
  int top_ = 0;
  int bottom_ = 0;
  int plotWidth_ = 0;
  int plotHeight_ = 0;
  int lastWidth_ = -1;
  int lastHeight_ = -1;
  int widestYLabel_ = 0;
  int mouseX_ = 0;
  int mouseY_ = 0;
  double mouseTime_ = 0.0;
  double mouseValue_ = 0.0;
  QImage image_;
};

}  // namespace qv
