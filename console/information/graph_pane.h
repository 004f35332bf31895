// GraphPane: the paint box of the graph window, and the graph pane that
// other windows embed (the main window keeps three, the device and user
// windows one each). It owns its graphs (GraphCollection), renders them with
// GraphPlot into an off-screen image, copies that image on every paint and
// adds the tracking cross, follows the mouse, zooms, and keeps the
// information lines.
//
// In the pane role it takes no orders: its host calls AddGraphCopy,
// SelectGraph, RemoveGraph, SetTimeWindow and TrendValueAt, and "View big
// graph" posts a copy of the current graph to the graph window through the
// host's order record; its pop-up also shows the graph information and
// copies the graph data and image through the host's services. The graph
// window (TGraphUI) hosts one in the window role and shows its list,
// options, status and zoom around it.
//
// User-interface thread only.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "console/information/graph_information.h"
#include "console/information/graph_collection.h"
#include "console/information/graph_plot.h"
#include "console/information/graph_zoom.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;

namespace qv {

class TovaOrder;
struct ConsoleServices;

class GraphPane : public QWidget {
  Q_OBJECT

 public:
  // The window role uses the palette for further graphs; a pane keeps them
  // black. `record` is where "View big graph" posts (the host's record);
  // `services` are the host window's (messages, clipboard, clock, shell),
  // which outlive the pane.
  GraphPane(bool paneRole, TovaOrder* record, ConsoleServices* services, QLabel* trendLabel, QWidget* parent);
  ~GraphPane() override;

  bool IsPane() const { return pane_; }
  GraphCollection& Graphs() { return list_; }
  GraphPlot& Plot() { return plot_; }
  GraphInformationList& Information() { return information_; }
  GraphEngine* Current() const { return list_.Current(); }

  // ---- host operations ----
  int32_t AddGraphCopy(const GraphEngine* graph);
  bool SelectGraph(int32_t id);
  int32_t RemoveGraph(int32_t id);
  // For the graph with the id (none: every graph): the view window (a pair
  // of zeros is automatic), then a refresh.
  int32_t SetTimeWindow(std::optional<int32_t> id, double maxY, double minY, double maxX, double minX);
  // The current graph's trend value at x over the point range `count`,
  // truncated; 0 without a current graph.
  int32_t TrendValueAt(int32_t count, double* coefficient, double x) const;
  // Null when no graph is current.
  const void* ActiveGraphKey() const { return list_.Current(); }
  double TrendTime = 0.0;

  // ---- drawing ----
  // After a change of the list or of a graph's flags: current graph,
  // colours, the pop-up menu, then a redraw. Hosts learn of it through
  // `refreshed`.
  void RefreshGraphs();
  void Redraw();
  // The zoom of the scroll bar's percentages; answers the new zoom.
  GraphZoom Zoom(int32_t step, GraphZoom now);
  // The time window of a scroll bar move.
  void Scroll(GraphZoom zoom);
  // The image the last rendering made (without the tracking cross).
  const QImage& LastImage() const { return plot_.Image(); }
  // Renders now when needed, as a paint would (for hosts and tests).
  void RenderNow();
  // "View big graph": the orders waiting in the host's record give way to a
  // copy of the current graph for the graph window, {3, 2, copy, 1} (the
  // copy is the order's payload), and {3, 3, current, 0} to show it.
  void ViewBigGraph();
  // "Graph information": the lines of the current graph (computed for
  // `described` when there are none yet) in a message box.
  void ShowInformation(const GraphEngine* described);
  // "Copy" > "Graph data": the data of the graphs, formatted as the current
  // one, as text to the clipboard or as an HTML page (copy.html in the data
  // folder, then opened); `caption` heads the copy. False without a
  // current graph or when the page could not be written.
  bool CopyDataToClipboard(const std::string& caption);
  bool CopyDataAsHtml(const std::string& caption);
  // "Copy" > "Graph image": the rendered plot to the clipboard.
  void CopyPicture();

  // Status panel texts: 2 the mouse position, 3 the tracking read-out.
  std::function<void(int panel, const std::string& text)> statusText;
  // After every refresh (the window rebuilds its list and menus).
  std::function<void()> refreshed;
  // The caption control's text ("[no graph]" without a current graph).
  std::function<void(const std::string&)> captionText;
  // The pop-up menu of the paint box (TreeMenu): the graph window sets its
  // own; a pane makes one that lists its graphs above "Graph information",
  // "View big graph" and "Copy", a click on one making it the current graph.
  QMenu* popUp = nullptr;

 signals:
  void clickedAt(QPoint position);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool pane_;
  TovaOrder* record_;
  ConsoleServices* services_;
  QLabel* trendLabel_;
  GraphCollection list_;
  GraphPlot plot_;
  GraphInformationList information_;
  QAction* paneSeparator_ = nullptr;  // the pane's graph entries stand above it
  QActionGroup* paneGroup_ = nullptr;
  void FillPaneMenu();
};

}  // namespace qv
