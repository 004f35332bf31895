#include "console/framework/window_cascade.h"

#include <algorithm>

namespace qv {

WindowSpot CascadeSpot(const std::vector<WindowSpot>& taken, int width, int height, const WindowArea& area,
                       int step) {
  if (taken.empty()) return {area.x, area.y};
  // A window fits while it ends inside the area; one larger than the area
  // still steps down a quarter of it before it starts again.
  const int slackX = std::max(area.width - width, area.width / 4);
  const int slackY = std::max(area.height - height, area.height / 4);
  const auto fits = [&](const WindowSpot& spot) {
    return spot.x - area.x <= slackX && spot.y - area.y <= slackY;
  };
  WindowSpot spot = taken.back();
  // Every place is tried at most once per window of the kind, plus the
  // area's corner: the walk ends even where all of them are held.
  for (size_t tries = 0; tries <= taken.size(); ++tries) {
    spot = {spot.x + step, spot.y + step};
    if (!fits(spot)) spot = {area.x, area.y};
    if (std::find(taken.begin(), taken.end(), spot) == taken.end()) return spot;
  }
  return spot;
}

}  // namespace qv
