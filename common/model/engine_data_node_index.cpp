#include "common/model/engine_data_node_index.h"

#include <algorithm>
#include <array>
#include <bit>
#include <mutex>
#include <utility>

namespace qv {

namespace {

constexpr int kRunBits = 4;  // ids that differ only here lie in neighbouring slots
constexpr std::size_t kSmallestCapacity = std::size_t{1} << kRunBits;
constexpr std::uint64_t kGoldenRatio = 0x9E3779B97F4A7C15ull;

// At most four fifths of the slots are used.
constexpr bool Fits(std::size_t count, std::size_t capacity) { return count <= capacity / 5 * 4; }

std::size_t CapacityFor(std::size_t count) {
  std::size_t capacity = kSmallestCapacity;
  while (!Fits(count, capacity)) capacity *= 2;
  return capacity;
}

}  // namespace

struct NodeIdIndex::KeptTables {
  std::mutex lock;
  std::array<Table, 2> tables;
};

NodeIdIndex::KeptTables& NodeIdIndex::Kept() {
  // Never destroyed: models that outlive static destruction still free
  // their indexes.
  static KeptTables* const kept = new KeptTables;
  return *kept;
}

NodeIdIndex::NodeIdIndex(NodeIdIndex&& other) noexcept { *this = std::move(other); }

NodeIdIndex& NodeIdIndex::operator=(NodeIdIndex&& other) noexcept {
  if (this != &other) {
    KeepTable(std::exchange(table_, std::move(other.table_)));
    other.table_ = Table();
    size_ = std::exchange(other.size_, 0);
    bits_ = std::exchange(other.bits_, 0);
  }
  return *this;
}

NodeIdIndex::~NodeIdIndex() { KeepTable(std::move(table_)); }

NodeIdIndex::Table NodeIdIndex::TakeTable(std::size_t capacity) {
  {
    std::lock_guard hold(Kept().lock);
    for (Table& kept : Kept().tables) {
      if (kept.capacity != capacity) continue;
      Table table = std::exchange(kept, Table());
      std::fill_n(table.nodes.get(), capacity, nullptr);
      return table;
    }
  }
  Table table;
  table.nodes = std::make_unique<DynamicData*[]>(capacity);  // all null: free
  table.ids = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
  table.capacity = capacity;
  return table;
}

void NodeIdIndex::KeepTable(Table table) noexcept {
  if (table.capacity == 0) return;
  std::lock_guard hold(Kept().lock);
  // The smallest kept table (or a free place) gives way to a larger one.
  Table* smallest = &Kept().tables[0];
  for (Table& kept : Kept().tables) {
    if (kept.capacity < smallest->capacity) smallest = &kept;
  }
  if (smallest->capacity < table.capacity) std::swap(*smallest, table);
  // `table` (the one given way, if any) is freed here, inside the lock: a
  // free does not call back into the index.
}

std::size_t NodeIdIndex::Home(std::uint32_t id, int bits) {
  // The run (the id without its low bits) is scattered by Fibonacci hashing
  // onto the table's runs of slots; the low bits pick the slot in the run.
  const int runBits = bits - kRunBits;
  const std::size_t run =
      runBits == 0 ? 0 : static_cast<std::size_t>(((id >> kRunBits) * kGoldenRatio) >> (64 - runBits));
  return (run << kRunBits) | (id & (kSmallestCapacity - 1));
}

void NodeIdIndex::Reserve(std::size_t count) {
  if (!Fits(count, table_.capacity)) Rehash(CapacityFor(count));
}

void NodeIdIndex::Rehash(std::size_t capacity) {
  Table table = TakeTable(capacity);
  const int bits = std::countr_zero(capacity);
  const std::size_t mask = capacity - 1;
  for (std::size_t i = 0; i < table_.capacity; ++i) {
    if (table_.nodes[i] == nullptr) continue;
    std::size_t at = Home(table_.ids[i], bits);
    while (table.nodes[at] != nullptr) at = (at + 1) & mask;
    table.ids[at] = table_.ids[i];
    table.nodes[at] = table_.nodes[i];
  }
  KeepTable(std::exchange(table_, std::move(table)));
  bits_ = bits;
}

DynamicData* NodeIdIndex::Insert(std::uint32_t id, DynamicData* node) {
  if (!Fits(size_ + 1, table_.capacity)) Rehash(CapacityFor(size_ + 1));
  const std::size_t mask = table_.capacity - 1;
  std::size_t at = Home(id);
  for (; table_.nodes[at] != nullptr; at = (at + 1) & mask) {
    if (table_.ids[at] == id) return table_.nodes[at];
  }
  table_.ids[at] = id;
  table_.nodes[at] = node;
  ++size_;
  return node;
}

DynamicData* NodeIdIndex::Find(std::uint32_t id) const {
  if (size_ == 0) return nullptr;
  const std::size_t mask = table_.capacity - 1;
  for (std::size_t at = Home(id); table_.nodes[at] != nullptr; at = (at + 1) & mask) {
    if (table_.ids[at] == id) return table_.nodes[at];
  }
  return nullptr;
}

bool NodeIdIndex::Erase(std::uint32_t id) {
  if (size_ == 0) return false;
  const std::size_t mask = table_.capacity - 1;
  std::size_t gap = Home(id);
  for (;; gap = (gap + 1) & mask) {
    if (table_.nodes[gap] == nullptr) return false;
    if (table_.ids[gap] == id) break;
  }
  // An entry of the run after the gap moves back into it unless its home
  // lies cyclically after the gap and at or before where it stands.
  for (std::size_t at = (gap + 1) & mask; table_.nodes[at] != nullptr; at = (at + 1) & mask) {
    const std::size_t home = Home(table_.ids[at]);
    const bool stays = gap <= at ? (home > gap && home <= at) : (home > gap || home <= at);
    if (stays) continue;
    table_.ids[gap] = table_.ids[at];
    table_.nodes[gap] = table_.nodes[at];
    gap = at;
  }
  table_.nodes[gap] = nullptr;
  --size_;
  return true;
}

void NodeIdIndex::Clear() {
  if (size_ == 0) return;
  std::fill_n(table_.nodes.get(), table_.capacity, nullptr);
  size_ = 0;
}

}  // namespace qv
