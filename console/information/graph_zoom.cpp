#include "console/information/graph_zoom.h"

#include <algorithm>

#include "common/presentation/graph_engine.h"

namespace qv {

GraphZoom ZoomStep(int32_t step, GraphZoom now) {
  GraphZoom next = now;
  if (step == 1) {
    next.page = std::max(now.page / 2, 1);
  } else if (step == -1) {
    next.page = now.page * 2;
  } else if (step == 0) {
    next.position = 0;
    next.page = 100;
  }
  return ClampZoom(next);
}

GraphZoom ClampZoom(GraphZoom zoom) {
  zoom.page = std::clamp(zoom.page, 1, 100);
  if (zoom.position > 100) {
    zoom.position = 100 - zoom.page;
  } else if (zoom.position <= 0) {
    zoom.position = 1;
  }
  if (zoom.position + zoom.page > 100) zoom.position = 100 - zoom.page;
  return zoom;
}

void ApplyZoomWindow(GraphEngine& graph, GraphZoom zoom) {
  if (graph.Points().empty()) return;
  const double earliest = graph.MinX();
  const double span = graph.MaxX() - earliest;
  const double from = earliest + span * zoom.position / 100.0;
  graph.SetViewWindow(from, from + span * zoom.page / 100.0, 0.0, 0.0);
}

}  // namespace qv
