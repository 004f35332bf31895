#include "common/model/engine_data_node_chain.h"

#include <array>
#include <mutex>

namespace qv {

namespace {

struct KeptEntries {
  std::mutex lock;
  std::array<std::vector<NodeChainBuilder::Entry>, 2> lists;
};

// Never destroyed: builders that outlive static destruction still give
// their memory back.
KeptEntries& Kept() {
  static KeptEntries* const kept = new KeptEntries;
  return *kept;
}

}  // namespace

NodeChainBuilder::NodeChainBuilder() {
  std::lock_guard hold(Kept().lock);
  // The largest kept list serves the first builder, the other the next.
  std::vector<Entry>* largest = nullptr;
  for (auto& list : Kept().lists) {
    if (largest == nullptr || list.capacity() > largest->capacity()) largest = &list;
  }
  entries_.swap(*largest);
}

NodeChainBuilder& NodeChainBuilder::operator=(NodeChainBuilder&& other) noexcept {
  if (this != &other) {
    head_ = std::move(other.head_);
    KeepEntries();
    entries_ = std::move(other.entries_);
    keepsEntries_ = other.keepsEntries_;
  }
  return *this;
}

void NodeChainBuilder::PutInFront(NodeChainBuilder&& piece) {
  if (piece.entries_.empty()) return;
  DynamicData* last = piece.Last();
  entries_.insert(entries_.end(), piece.entries_.begin(), piece.entries_.end());
  piece.entries_.clear();
  last->SetNext(std::move(head_));
  head_ = std::move(piece.head_);
}

NodeChainBuilder::~NodeChainBuilder() { KeepEntries(); }

void NodeChainBuilder::ReleaseKeptEntries() noexcept {
  std::array<std::vector<Entry>, 2> released;
  {
    std::lock_guard hold(Kept().lock);
    released.swap(Kept().lists);
  }
}

void NodeChainBuilder::KeepEntries() noexcept {
  if (!keepsEntries_ || entries_.capacity() == 0) return;
  entries_.clear();
  std::lock_guard hold(Kept().lock);
  // The smallest kept list (or an empty place) gives way to a larger one.
  std::vector<Entry>* smallest = &Kept().lists[0];
  for (auto& list : Kept().lists) {
    if (list.capacity() < smallest->capacity()) smallest = &list;
  }
  if (smallest->capacity() < entries_.capacity()) smallest->swap(entries_);
  std::vector<Entry>().swap(entries_);  // what gave way is freed here
}

}  // namespace qv
