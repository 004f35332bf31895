// Where a new window of a kind opens when other windows of its kind are
// shown: one step down and to the right of the newest of them, so that the
// windows cascade instead of covering one another. A place another window of
// the kind holds already is stepped over; a window that would reach past
// the available screen area starts again at the area's top left corner (a
// window larger than the area steps down a quarter of the area first).
//
// Plain values; any thread.
#pragma once

#include <vector>

namespace qv {

struct WindowSpot {
  int x = 0;
  int y = 0;
  bool operator==(const WindowSpot&) const = default;
};

struct WindowArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

inline constexpr int kCascadeStep = 24;

// The place of a window of `width` by `height` that opens after the windows
// of its kind at `taken` (oldest first; not empty) within `area`.
WindowSpot CascadeSpot(const std::vector<WindowSpot>& taken, int width, int height, const WindowArea& area,
                       int step = kCascadeStep);

}  // namespace qv
