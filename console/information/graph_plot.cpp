#include "console/information/graph_plot.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include "common/presentation/graph_engine.h"
#include "platform/date_time.h"

namespace qv {
namespace {

// Graph types.
constexpr int32_t kDot = 0;
constexpr int32_t kLine = 1;
constexpr int32_t kLineAndDots = 2;
constexpr int32_t kLineAndRectangles = 3;
constexpr int32_t kVerticalBarWithValue = 4;
constexpr int32_t kVerticalBar = 5;
constexpr int32_t kHorizontalBar = 6;
constexpr int32_t kHorizontalBarWithValue = 7;

int Truncate(double v) {
  if (!(v == v)) return 0;
  if (v >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v <= std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

// A pixel position of the plot: Truncate's, held within kFarOutside.
int Position(double v) { return std::clamp(Truncate(v), -GraphPlot::kFarOutside, GraphPlot::kFarOutside); }

QString Q(const std::string& text) { return QString::fromStdString(text); }

// Text with its cell's top-left corner at (x, y), as the plot places texts;
// the cell is filled with the background like the rest of the plot.
void TextOut(QPainter& painter, int x, int y, const QString& text) {
  const QFontMetrics metrics(painter.font());
  painter.drawText(x, y + metrics.ascent(), text);
}

int TextWidth(const QFont& font, const QString& text) { return QFontMetrics(font).horizontalAdvance(text); }

// A rectangle as the plot's pen-and-brush rectangles: outlined with the pen
// colour and filled with the brush, covering x1..x2-1 and y1..y2-1.
void Rectangle(QPainter& painter, int x1, int y1, int x2, int y2, const QColor& pen, const QColor& brush) {
  const int left = std::min(x1, x2);
  const int right = std::max(x1, x2);
  const int top = std::min(y1, y2);
  const int bottom = std::max(y1, y2);
  const int w = right - left;
  const int h = bottom - top;
  if (w <= 0 || h <= 0) return;
  painter.fillRect(left, top, w, h, pen);
  if (w > 2 && h > 2) painter.fillRect(left + 1, top + 1, w - 2, h - 2, brush);
}

QPen SolidPen(const QColor& colour, int width = 1) {
  QPen pen(colour);
  pen.setWidth(width);
  pen.setCosmetic(true);
  pen.setCapStyle(Qt::FlatCap);
  pen.setJoinStyle(Qt::MiterJoin);
  return pen;
}

QPen DottedPen(const QColor& colour) {
  QPen pen = SolidPen(colour);
  pen.setStyle(Qt::DotLine);
  return pen;
}

}  // namespace

QColor GraphPlot::GraphColour(uint32_t colour) {
  return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                static_cast<int>((colour >> 16) & 0xFF));
}

std::string GraphPlot::TypeCaption(int32_t type) {
  static constexpr const char* kCaptions[] = {"Dot",          "Line",           "Line and dots",  "Line and rectangles",
                                              "Vertical bar with value", "Vertical bar", "Horizontal bar",
                                              "Horizontal bar with value"};
  return type >= 0 && type < 8 ? kCaptions[type] : std::string();
}

GraphPlot::GraphPlot() : font_(QStringLiteral("Arial Narrow"), 8) {}

void GraphPlot::SetFont(const QString& family, int pointSize) {
  font_.setFamily(family);
  font_.setPointSize(pointSize);
  dirty_ = true;
}

int GraphPlot::VisibleGraphCount(std::span<GraphEngine* const> graphs) {
  return static_cast<int>(
      std::count_if(graphs.begin(), graphs.end(), [](const GraphEngine* g) { return g->Visible() || g->Selected(); }));
}

void GraphPlot::ComputeMargins(int width, int height) {
  left_ = (switches.yDescription ? kYDescriptionBand : 0) + kLeftGap +
          (switches.yLabels ? widestYLabel_ + kYLabelGap : 0);
  // The horizontal grid lines and the points run up to kOutsideReach past
  // the plot's right edge: the margin holds them and keeps the gap after
  // them, so nothing is cut at the image's edge.
  right_ = kRightGap + kOutsideReach;
  top_ = (switches.showDescription || switches.maximum ? kCaptionBand : 0) + kTopGap;
  bottom_ = (switches.xDescription ? kXDescriptionBand : 0) + kBottomGap +
            (switches.xLabels || switches.minimum ? kXLabelBand : 0);
  plotWidth_ = width - left_ - right_;
  plotHeight_ = height - top_ - bottom_;
}

bool GraphPlot::NeedsRender(std::span<GraphEngine* const> graphs, int w, int h) {
  bool needed = dirty_ || w != lastWidth_ || h != lastHeight_;
  if (!needed) {
    for (const GraphEngine* g : graphs) {
      if (g->Visible() && (g->PlotWidth() != w || g->PlotHeight() != h)) {
        needed = true;
        break;
      }
    }
  }
  lastWidth_ = w;
  lastHeight_ = h;
  return needed;
}

int GraphPlot::WidestYLabel(const GraphEngine& current) const {
  // Over the grid of the layout in force before this rendering.
  int widest = 0;
  const double sy = current.Scale().y;
  for (int32_t i = 0; i <= current.HorizontalGridCount(); ++i) {
    const double value = current.ViewMinY() + current.YGridPosition(i) / sy;
    if (current.NegativesHidden() && value < 0.0) continue;
    widest = std::max(widest, TextWidth(font_, Q(current.FormatYValue(false, false, value))));
  }
  return widest;
}

std::vector<GraphPlot::YLabel> GraphPlot::YLabels(const GraphEngine& current, int imageHeight) const {
  std::vector<YLabel> labels;
  const QFontMetrics metrics(font_);
  const double sy = current.Scale().y;
  // The time labels' top edge, or the image's bottom edge without them.
  const int floor = switches.xLabels ? ScreenY(-2) : imageHeight;
  int above = std::numeric_limits<int>::max();  // the top of the label drawn below
  for (int32_t i = 0; i <= current.HorizontalGridCount(); ++i) {
    const int y = Position(current.YGridPosition(i));
    if (!InYRange(y)) continue;
    const double value = current.ViewMinY() + y / sy;
    if (current.NegativesHidden() && value < 0.0) continue;
    YLabel label;
    label.text = current.FormatYValue(false, false, value);
    label.width = metrics.horizontalAdvance(Q(label.text));
    label.height = metrics.height();
    label.left = ScreenX(-label.width - kYLabelGap);
    label.top = std::max(0, std::min(ScreenY(y + 5), floor - label.height));
    if (label.top + label.height > above) continue;
    above = label.top;
    labels.push_back(std::move(label));
  }
  return labels;
}

bool GraphPlot::Render(std::span<GraphEngine* const> graphs, GraphEngine* current, int width, int height,
                       double trendTime, std::string* trendText) {
  if (current == nullptr) return false;

  // 1-2: margins; nothing to draw when the image is up to date.
  widestYLabel_ = switches.yLabels ? WidestYLabel(*current) : 0;
  ComputeMargins(width, height);
  if (!NeedsRender(graphs, plotWidth_, plotHeight_) && !image_.isNull()) return false;

  // 3: a fresh image of the paint box's size in the plot font.
  image_ = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
  const int visibleCount = VisibleGraphCount(graphs);

  // 4-7: layout of the current graph, the trend value, autofit, regression.
  current->SetPlotSize(plotWidth_, plotHeight_);
  if (trendText != nullptr) {
    *trendText = std::to_string(Truncate(current->TrendValueAt(3, trendTime)));
  }
  if (switches.autofitY && visibleCount > 1) {
    const GraphWindow own = current->ViewWindow();
    for (GraphEngine* g : graphs) {
      if (g == current || !g->Visible() || g->Selected()) continue;
      g->SetViewWindow(own.minX, own.maxX, 0.0, 0.0);
      const GraphWindow other = g->ViewWindow();
      const GraphWindow mine = current->ViewWindow();
      if (other.maxY > mine.maxY || other.minY < mine.minY) {
        current->SetViewWindow(mine.minX, mine.maxX, std::min(other.minY, mine.minY), std::max(other.maxY, mine.maxY));
      }
    }
  }
  current->UpdateRegressionText();

  // 8: a label list of values widens the left margin (the plot keeps its width).
  if (current->ValueFormatKind() == GraphEngine::kFormatLabel && current->ValueLabels() != nullptr) {
    const QFont screenFont;
    int widest = 0;
    for (const std::string& label : *current->ValueLabels()) widest = std::max(widest, TextWidth(screenFont, Q(label)));
    left_ += std::min(widest, kLabelListMarginLimit);
  }

  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  QFont font = font_;
  painter.setFont(font);
  painter.setBackground(QColor(kBackgroundColour));
  painter.setBackgroundMode(Qt::OpaqueMode);

  // 9: background.
  image_.fill(QColor(kBackgroundColour));

  // 10: axes and the origin's "O".
  const int ox = Position(current->Offset().x);
  const int oy = Position(current->Offset().y);
  painter.setPen(SolidPen(QColor(kAxisColour)));
  if (InXRange(ox)) painter.drawLine(ScreenX(ox), ScreenY(0), ScreenX(ox), ScreenY(plotHeight_));
  if (InYRange(oy)) painter.drawLine(ScreenX(0), ScreenY(oy), ScreenX(plotWidth_), ScreenY(oy));
  if (InXRange(ox - 7) && InYRange(oy + 7)) {
    painter.setPen(QColor(Qt::black));
    TextOut(painter, left_ + ox - 4, ScreenY(oy + 7), QStringLiteral("O"));
  }

  // 11-13: grid and labels.
  DrawGrid(painter, *current);

  // 14: the caption.
  painter.setPen(QColor(Qt::black));
  if (switches.pane || switches.showDescription) {
    QFont bold = font;
    bold.setBold(true);
    painter.setFont(bold);
    QString caption = Q(current->Name());
    if (visibleCount > 1) caption.prepend(QStringLiteral("Primary graph: "));
    TextOut(painter, (image_.width() - TextWidth(bold, caption)) / 2, 2, caption);
    painter.setFont(font);
  }

  // 15: axis descriptions.
  painter.setPen(QColor(kDescriptionColour));
  if (switches.xDescription) {
    const QString caption = Q(current->XCaption());
    TextOut(painter, (image_.width() - TextWidth(font, caption)) / 2, image_.height() - 2 * font.pointSize(), caption);
  }
  if (switches.yDescription) {
    QFont tahoma(QStringLiteral("Tahoma"));
    tahoma.setPixelSize(QFontMetrics(font).height());
    const QString caption = Q(current->YCaption());
    painter.save();
    painter.setFont(tahoma);
    painter.translate(0, (image_.height() + TextWidth(tahoma, caption)) / 2);
    painter.rotate(-90);
    TextOut(painter, 0, 0, caption);
    painter.restore();
    font = tahoma;
    painter.setFont(font);
  }

  // 16: the current graph, then the others over it.
  DrawSeries(painter, *current, *current, visibleCount > 1);
  if (visibleCount > 1) {
    for (GraphEngine* g : graphs) {
      if (g == current || !(g->Visible() || g->Selected())) continue;
      g->CopyViewFrom(*current);
      DrawSeries(painter, *g, *current, false);
    }
  }
  painter.end();
  dirty_ = false;
  return true;
}

void GraphPlot::DrawGrid(QPainter& painter, const GraphEngine& current) {
  const QColor label(kLabelColour);
  const QColor grid(kGridColour);
  for (int32_t i = 0; i <= current.HorizontalGridCount(); ++i) {
    const int y = Position(current.YGridPosition(i));
    if (!InYRange(y)) continue;
    painter.setPen(SolidPen(grid));
    painter.drawLine(ScreenX(0), ScreenY(y), ScreenX(plotWidth_ + 10), ScreenY(y));
  }
  if (switches.yLabels) {
    painter.setPen(label);
    for (const YLabel& text : YLabels(current, image_.height())) TextOut(painter, text.left, text.top, Q(text.text));
  }
  for (int32_t i = 0; i <= current.VerticalGridCount(); ++i) {
    const int x = Position(current.XGridPosition(i));
    if (!InXRange(x)) continue;
    painter.setPen(SolidPen(grid));
    painter.drawLine(ScreenX(x), ScreenY(plotHeight_), ScreenX(x), ScreenY(0));
  }
  if (!switches.xLabels) return;
  painter.setPen(label);
  for (const XLabel& text : XLabels(current, image_.width())) {
    TextOut(painter, text.left, ScreenY(-2), Q(text.text));
  }
}

std::vector<GraphPlot::XLabel> GraphPlot::XLabels(const GraphEngine& current, int imageWidth) const {
  std::vector<XLabel> labels;
  const QFontMetrics metrics(font_);
  const double sx = current.Scale().x;
  int labelsEnd = std::numeric_limits<int>::min();
  // Over less than a day the grid lines share their date: a date axis
  // names their time of day.
  const bool timeOfDay =
      current.TimeFormatKind() == GraphEngine::kFormatDate && current.ViewMaxX() - current.ViewMinX() < 1.0;
  for (int32_t i = 0; i <= current.VerticalGridCount(); ++i) {
    const int x = Position(current.XGridPosition(i));
    if (!InXRange(x)) continue;
    // The label names the grid line's own time, not the time of its pixel
    // (a label list would otherwise name the unit before it).
    XLabel label;
    const double at = current.ViewMinX() + current.XGridPosition(i) / sx;
    const std::optional<std::string> time = timeOfDay ? DateTime(at).TimeText() : std::nullopt;
    label.text = time ? *time : current.FormatXValue(true, at);
    label.width = metrics.horizontalAdvance(Q(label.text));
    label.left = std::max(0, std::min(ScreenX(x - label.width / 2), imageWidth - kRightGap - label.width));
    if (label.left < labelsEnd + kXLabelSpacing) continue;
    labelsEnd = label.left + label.width;
    labels.push_back(std::move(label));
  }
  return labels;
}

void GraphPlot::DrawSeries(QPainter& painter, const GraphEngine& graph, const GraphEngine& current, bool wideLine) {
  const QColor colour = GraphColour(graph.Colour());
  const QColor red(kBelowZeroColour);
  const QColor background(kBackgroundColour);
  const int32_t type = graph.GraphType();
  const bool lineType = type >= kDot && type <= kLineAndRectangles;
  const bool wide = graph.Selected() && wideLine;
  const QFontMetrics metrics(painter.font());
  const double viewBottom = graph.ViewWindow().minY;
  const double viewTop = graph.ViewWindow().maxY;
  const int bottomEdge = ScreenY(0);

  // Consecutive line segments of one pen are gathered into a polyline and
  // drawn before anything else is, so the drawing order stays the points'.
  // A line two pixels wide is the polyline drawn twice, the second time one
  // pixel right and down: the thin pen keeps the painter's fast path, where
  // a wide pen would stroke every segment.
  QPolygon run;
  QPen runPen;
  const auto flush = [&] {
    if (run.size() > 1) {
      painter.setPen(runPen);
      painter.drawPolyline(run);
      if (wide) {
        run.translate(1, 1);
        painter.drawPolyline(run);
      }
    }
    run.clear();
  };
  const auto lineTo = [&](int fromX, int fromY, int x, int y, const QPen& pen) {
    if (!run.isEmpty() && run.last() == QPoint(fromX, fromY) && pen == runPen) {
      run.append(QPoint(x, y));
      return;
    }
    flush();
    runPen = pen;
    run.append(QPoint(fromX, fromY));
    run.append(QPoint(x, y));
  };
  const QPen linePen = SolidPen(colour);

  int prevX = 0;
  int prevY = 0;
  bool prevMarked = false;
  const auto& points = graph.Points();
  for (std::size_t i = 0; i < points.size(); ++i) {
    const GraphCoordinate& p = points[i];
    const bool marked = p.clipped != 0;
    int style = type;
    QColor pen = colour;
    if (marked) {
      pen = red;
      style = kDot;
    } else if (lineType && (i == 0 || prevMarked)) {
      style = kDot;
    }
    const int x = ScreenX(p.pixelX);
    const int y = ScreenY(p.pixelY);
    // The line from the point before, cut where it leaves the drawn area: a
    // line whose ends both lie outside still crosses the plot when the view
    // falls between them.
    const auto lineIn = [&] {
      const auto segment = graph.LineInPlot(i, kOutsideReach);
      if (segment) {
        lineTo(ScreenX(segment->fromX), ScreenY(segment->fromY), ScreenX(segment->toX), ScreenY(segment->toY),
               linePen);
      }
    };
    if (InXRange(p.pixelX) && InYRange(p.pixelY)) {
      if (i != 0 && x == prevX && y == prevY) {
        prevMarked = marked;
        continue;
      }
      switch (style) {
        case kDot:
          flush();
          Rectangle(painter, x - 1, y - 1, x + 1, y + 1, pen, background);
          break;
        case kLine:
          if (i == 0) {
            flush();
            Rectangle(painter, x - 1, y - 1, x + 1, y + 1, pen, background);
          } else {
            lineIn();
          }
          break;
        case kLineAndDots:
        case kLineAndRectangles:
          flush();
          if (style == kLineAndDots) {
            Rectangle(painter, x - 1, y - 1, x + 1, y + 1, pen, background);
          } else {
            Rectangle(painter, x - 1, y - 1, x + 2, y + 2, pen, background);
          }
          if (i != 0) lineIn();
          break;
        case kVerticalBarWithValue:
        case kVerticalBar:
          flush();
          Rectangle(painter, x - 2, bottomEdge, x + 2, y, pen, background);
          if (style == kVerticalBarWithValue) {
            const QString text = Q(current.FormatYValue(false, false, p.y));
            painter.setPen(pen);
            TextOut(painter, x - metrics.horizontalAdvance(text) / 2, y - 14, text);
          }
          break;
        case kHorizontalBar:
        case kHorizontalBarWithValue:
          flush();
          Rectangle(painter, left_, y - 2, x, y + 2, pen, background);
          if (style == kHorizontalBarWithValue) {
            const QString text = Q(current.FormatXValue(false, p.x));
            painter.setPen(pen);
            TextOut(painter, x - metrics.horizontalAdvance(text), y + 4, text);
          }
          break;
        default:
          break;
      }
      const bool atBottom = switches.minimum && p.y == viewBottom;
      const bool atTop = switches.maximum && p.y == viewTop;
      if (atBottom || atTop) {
        flush();
        painter.setPen(SolidPen(Qt::black));
        if (atBottom) {
          painter.drawLine(x, y, x + 5, y + 10);
          TextOut(painter, x + 5, y + 2, QStringLiteral("x"));
        }
        if (atTop) {
          painter.drawLine(x, y, x + 5, y - 5);
          TextOut(painter, x + 5, y - 13, QStringLiteral("x"));
        }
      }
    } else if (lineType && style != kDot && i != 0) {
      // A point outside is not drawn; the part of its line inside is.
      lineIn();
    }
    prevX = x;
    prevY = y;
    prevMarked = marked;
  }
  flush();
  if (graph.RegressionShown()) DrawRegression(painter, graph);
}

void GraphPlot::DrawRegression(QPainter& painter, const GraphEngine& graph) {
  GraphRegression r;
  ComputeGraphRegression(r, graph, -1, true);
  const double sx = graph.Scale().x;
  const double sy = graph.Scale().y;
  const double ox = graph.Offset().x;
  const double oy = graph.Offset().y;
  const double left = graph.ViewMinX();
  const double right = graph.ViewMaxX();
  painter.setPen(DottedPen(GraphColour(graph.Colour())));
  painter.drawLine(ScreenX(Position(left * sx + ox)), ScreenY(Position((left * r.slope + r.intercept) * sy + oy)),
                   ScreenX(Position(right * sx + ox)), ScreenY(Position((right * r.slope + r.intercept) * sy + oy)));
}

std::string GraphPlot::TrackMouse(const GraphEngine& current, int x, int y) {
  mouseX_ = x;
  mouseY_ = y;
  mouseTime_ = (x - left_ - current.Offset().x) / current.Scale().x;
  mouseValue_ = (plotHeight_ + top_ - y - current.Offset().y) / current.Scale().y;
  return "X: " + current.FormatXValue(false, mouseTime_) + ". Y: " + current.FormatYValue(false, false, mouseValue_);
}

std::optional<std::string> GraphPlot::DrawTrackingCross(QPainter& painter, const GraphEngine& current) const {
  if (!current.Tracking()) return std::nullopt;
  const auto nearest = current.NearestPoint(mouseValue_, mouseTime_);
  if (!nearest) return std::nullopt;
  const GraphCoordinate& p = current.Points()[*nearest];
  painter.setPen(DottedPen(QColor(kTrackingColour)));
  painter.drawLine(ScreenX(p.pixelX), ScreenY(0), ScreenX(p.pixelX), ScreenY(plotHeight_));
  painter.drawLine(ScreenX(0), ScreenY(p.pixelY), ScreenX(plotWidth_), ScreenY(p.pixelY));
  painter.setPen(SolidPen(QColor(kTrackingColour)));
  return "Tracking: X: " + current.FormatXValue(false, p.x) + ". Y: " + current.FormatYValue(false, false, p.y);
}

}  // namespace qv
