// OrderPoster: where presentation code posts a console order {group, command,
// data, extra}. The console implements it over a window's order record; tests
// record the orders. What data and extra point at is owned as each command
// says (a graph posted to the graph window belongs to that window).
//
// Used by the thread that owns the window (the user-interface thread).
#pragma once

#include <cstdint>

namespace qv {

class OrderPoster {
 public:
  virtual ~OrderPoster() = default;
  virtual void Post(std::int32_t group, std::int32_t command, std::intptr_t data, std::intptr_t extra) = 0;
};

}  // namespace qv
