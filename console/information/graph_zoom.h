// The graph window's zoom and scroll: the scroll bar's position and page are
// percentages (1 to 100) of the current graph's time span, and a zoom step
// halves or doubles the page. These functions hold the arithmetic, so the
// window only moves its scroll bar.
#pragma once

#include <cstdint>

namespace qv {

class GraphEngine;

struct GraphZoom {
  int32_t position = 1;
  int32_t page = 100;
};

// The page and position after a zoom step from the scroll bar's: 1 halves
// the page (at least 1), -1 doubles it, 0 shows everything (position 0,
// page 100). The result is clamped by ClampZoom.
GraphZoom ZoomStep(int32_t step, GraphZoom now);
// Page to 1..100; a position above 100 becomes 100 - page, one of 0 or
// less 1, and one whose page would end past 100 becomes 100 - page.
GraphZoom ClampZoom(GraphZoom zoom);
// The graph's view window for a zoom: times from earliest + span x
// position / 100 over span x page / 100, values automatic.
void ApplyZoomWindow(GraphEngine& graph, GraphZoom zoom);

}  // namespace qv
