// GraphInformationList: the statistics lines of one graph (number of points,
// ranges, sums and averages, the points at the maximum and at the minimum)
// as the graph window shows them: one line at a time in a two-second
// rotation, or all of them in the information box.
//
// A line carries a rotation flag: 1 when it takes part in the rotation, 0
// when it is shown only in the box (the name line and the two blocks of
// extreme points).
//
// Thread-safety: none; one thread uses a list.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class GraphEngine;

struct GraphInformation {
  std::string text;
  int32_t rotate = 0;
};

class GraphInformationList {
 public:
  // At most this many points at the maximum and at the minimum are listed.
  static constexpr int32_t kExtremePointLimit = 5;

  // Frees every line; the graph they described is forgotten too.
  void Clear();
  // Rebuilds the lines for `graph` over its visible range; none clears
  // only. The index goes to 1 and the graph's id is kept.
  void Compute(const GraphEngine* graph);
  // The text of the line shown, after moving on to the next rotating line
  // when asked (past the last one the name line comes once). The lines are
  // computed again first, for `described`, when there are none or they
  // belong to a graph other than `current`. Empty without a current graph.
  std::string Line(bool advance, const GraphEngine* current, const GraphEngine* described);
  // Every line followed by "\n": the information box's text.
  std::string BoxText() const;

  const std::vector<GraphInformation>& Lines() const { return lines_; }
  int32_t Index() const { return index_; }
  int32_t GraphId() const { return graphId_; }

 private:
  std::vector<GraphInformation> lines_;
  int32_t index_ = 0;
  int32_t graphId_ = 0;
};

}  // namespace qv
