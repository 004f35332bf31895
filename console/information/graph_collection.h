// GraphCollection: the graphs of one graph window or pane, in list order, with
// their flags. The list owns every graph it holds (shared, so that a graph
// taken over from an order's payload needs no second copy): a graph comes in
// as a copy or is taken over, leaves freed (RemoveGraph, Clear) or handed
// back to the caller (Take). Refresh settles which graph is current (the first one
// marked selected), which are shown and in which palette colours.
//
// Thread-safety: none; the user-interface thread uses it.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace qv {

class GraphEngine;

class GraphCollection {
 public:
  GraphCollection() = default;
  GraphCollection(const GraphCollection&) = delete;
  GraphCollection& operator=(const GraphCollection&) = delete;
  ~GraphCollection();

  // Palette colours of further visible graphs, in order; a pane keeps them
  // all black.
  void SetPalette(std::span<const uint32_t> colours);
  // "Allow multiple graphs": unchecked, Refresh hides all but the current.
  bool allowMultiple = true;

  // Appends a copy with its points sorted by time (none: -1); a copy not
  // laid out yet becomes the current graph. 1 otherwise.
  int32_t AddGraphCopy(const GraphEngine* graph);
  // Appends the graph and owns it from now on (with any other holder).
  void Adopt(std::shared_ptr<GraphEngine> graph);
  // Takes the graph out of the list without freeing it: it goes to `out`
  // (the caller owns it again). False when it is not in the list.
  bool Take(const GraphEngine* graph, std::shared_ptr<GraphEngine>* out = nullptr);
  // Frees the graph with the id (0: every graph); answers the number left.
  int32_t RemoveGraph(int32_t id);
  void Clear();

  // The graph with the id becomes the only selected and visible one; id 0
  // changes nothing. Answers whether a graph is current after the refresh.
  bool SelectGraph(int32_t id);
  // Steps 1 to 4 of a refresh: colours, the first selected graph current
  // (else the first visible, else the first), the others shown in palette
  // colours or hidden. Answers the current graph.
  GraphEngine* Refresh();

  GraphEngine* Current() const { return current_; }
  int32_t ExtraGraphs() const { return extraGraphs_; }
  // Graphs visible or selected.
  int32_t VisibleGraphCount() const;
  GraphEngine* FindById(int32_t id) const;
  int32_t IndexOf(const GraphEngine* graph) const;

  std::size_t Size() const { return graphs_.size(); }
  bool Empty() const { return graphs_.empty(); }
  GraphEngine* At(std::size_t i) const { return graphs_[i].get(); }
  // Raw pointers in list order, as the plot and the copies take them.
  std::vector<GraphEngine*> Pointers() const;

 private:
  std::vector<std::shared_ptr<GraphEngine>> graphs_;
  std::vector<uint32_t> palette_ = std::vector<uint32_t>(8, 0);
  GraphEngine* current_ = nullptr;
  int32_t extraGraphs_ = 0;
};

}  // namespace qv
