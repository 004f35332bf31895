// Sorting by a name with ASCII letter case ignored, as the settings window's
// sorted lists and menus show names: the lower-cased keys are made once per
// item (not per comparison), ties keep the exact names' order.
//
// Pure functions; any thread.
#pragma once

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "common/base/text_tools.h"

namespace qv {

// Sorts `items` by name(item) ignoring ASCII case.
template <typename T, typename Name>
void SortByNameIgnoringCase(std::vector<T>& items, Name name) {
  std::vector<std::string> keys;
  keys.reserve(items.size());
  for (const T& item : items) keys.push_back(TextTools::ToLowerAscii(name(item)));
  std::vector<std::size_t> order(items.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a] != keys[b]) return keys[a] < keys[b];
    return name(items[a]) < name(items[b]);
  });
  std::vector<T> sorted;
  sorted.reserve(items.size());
  for (const std::size_t i : order) sorted.push_back(std::move(items[i]));
  items = std::move(sorted);
}

// Whether a comes before b in that order.
inline bool NameLessIgnoringCase(const std::string& a, const std::string& b) {
  const std::string la = TextTools::ToLowerAscii(a);
  const std::string lb = TextTools::ToLowerAscii(b);
  return la != lb ? la < lb : a < b;
}

}  // namespace qv
