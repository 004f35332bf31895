#include "console/information/graph_collection.h"

#include <algorithm>

#include "common/presentation/graph_engine.h"

namespace qv {

GraphCollection::~GraphCollection() = default;

void GraphCollection::SetPalette(std::span<const uint32_t> colours) {
  palette_.assign(colours.begin(), colours.end());
  if (palette_.empty()) palette_.push_back(0);
}

int32_t GraphCollection::AddGraphCopy(const GraphEngine* graph) {
  if (graph == nullptr) return -1;
  auto copy = std::make_shared<GraphEngine>(*graph);
  copy->SortPoints();
  const bool fresh = copy->PlotWidth() == 0;
  GraphEngine* added = copy.get();
  graphs_.push_back(std::move(copy));
  if (fresh) {
    for (const auto& g : graphs_) g->SetSelected(false);
    added->SetVisible(true);
    added->SetSelected(true);
    Refresh();
  }
  return 1;
}

void GraphCollection::Adopt(std::shared_ptr<GraphEngine> graph) {
  if (graph) graphs_.push_back(std::move(graph));
}

bool GraphCollection::Take(const GraphEngine* graph, std::shared_ptr<GraphEngine>* out) {
  const auto it =
      std::find_if(graphs_.begin(), graphs_.end(), [graph](const auto& owned) { return owned.get() == graph; });
  if (it == graphs_.end()) return false;
  if (current_ == graph) current_ = nullptr;
  if (out != nullptr) *out = std::move(*it);
  graphs_.erase(it);
  return true;
}

int32_t GraphCollection::RemoveGraph(int32_t id) {
  if (id == 0) {
    Clear();
  } else {
    const auto it =
        std::find_if(graphs_.begin(), graphs_.end(), [id](const auto& owned) { return owned->GraphId() == id; });
    if (it != graphs_.end()) {
      if (current_ == it->get()) current_ = nullptr;
      graphs_.erase(it);
    }
  }
  Refresh();
  return static_cast<int32_t>(graphs_.size());
}

void GraphCollection::Clear() {
  current_ = nullptr;
  graphs_.clear();
}

bool GraphCollection::SelectGraph(int32_t id) {
  if (id != 0) {
    for (const auto& g : graphs_) {
      const bool chosen = g->GraphId() == id;
      g->SetVisible(chosen);
      g->SetSelected(chosen);
    }
  }
  return Refresh() != nullptr;
}

GraphEngine* GraphCollection::Refresh() {
  extraGraphs_ = 0;
  GraphEngine* selected = nullptr;
  GraphEngine* firstVisible = nullptr;
  for (const auto& g : graphs_) {
    g->SetColour(0);
    if (g->Selected()) {
      if (selected == nullptr) {
        selected = g.get();
      } else {
        g->SetSelected(false);
      }
    }
    if (firstVisible == nullptr && g->Visible()) firstVisible = g.get();
  }
  if (!graphs_.empty() && selected == nullptr) {
    selected = firstVisible != nullptr ? firstVisible : graphs_.front().get();
    selected->SetVisible(true);
    selected->SetSelected(true);
  }
  current_ = selected;
  std::size_t n = 0;
  for (const auto& g : graphs_) {
    if (g.get() == current_) continue;
    if (!allowMultiple) {
      g->SetVisible(false);
      g->SetSelected(false);
    } else if (g->Visible()) {
      g->SetColour(palette_[n % palette_.size()]);
      ++n;
      ++extraGraphs_;
    }
  }
  return current_;
}

int32_t GraphCollection::VisibleGraphCount() const {
  return static_cast<int32_t>(
      std::count_if(graphs_.begin(), graphs_.end(), [](const auto& g) { return g->Visible() || g->Selected(); }));
}

GraphEngine* GraphCollection::FindById(int32_t id) const {
  for (const auto& g : graphs_) {
    if (g->GraphId() == id) return g.get();
  }
  return nullptr;
}

int32_t GraphCollection::IndexOf(const GraphEngine* graph) const {
  for (std::size_t i = 0; i < graphs_.size(); ++i) {
    if (graphs_[i].get() == graph) return static_cast<int32_t>(i);
  }
  return -1;
}

std::vector<GraphEngine*> GraphCollection::Pointers() const {
  std::vector<GraphEngine*> out;
  out.reserve(graphs_.size());
  for (const auto& g : graphs_) out.push_back(g.get());
  return out;
}

}  // namespace qv
