#include "common/model/engine_data_name_index.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/ascii_chars.h"

namespace qv {

namespace {

constexpr std::size_t kSmallestCapacity = 16;

// At most half the slots are used, so that a probe for a missing key (the
// common lookup: is this name new?) ends after a slot or two.
std::size_t CapacityFor(std::size_t keys) {
  std::size_t capacity = kSmallestCapacity;
  while (capacity / 2 < keys) capacity *= 2;
  return capacity;
}

}  // namespace

std::uint64_t NodeNameIndex::KeyOf(std::string_view name) {
  // FNV-1a over the lowered bytes, then a finishing mix so that every bit of
  // the key depends on every byte (the table takes the low bits).
  std::uint64_t key = 0xCBF29CE484222325ull;
  for (const char c : name) {
    key ^= static_cast<unsigned char>(AsciiLower(c));
    key *= 0x100000001B3ull;
  }
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  return key;
}

std::string_view NodeNameIndex::NameOf(const DynamicData& node) {
  return std::string_view(node.name, strnlen(node.name, sizeof node.name));
}

bool NodeNameIndex::NameFits(const DynamicData& node, std::string_view name) {
  return AsciiEqualsIgnoringCase(NameOf(node), name);
}

std::uint32_t NodeNameIndex::FirstOfKey(std::uint64_t key) const {
  if (slots_.empty()) return kNone;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = key & mask; slots_[at].first != kNone; at = (at + 1) & mask) {
    if (entries_[slots_[at].first].key == key) return slots_[at].first;
  }
  return kNone;
}

void NodeNameIndex::File(std::uint32_t at) {
  const std::uint64_t key = entries_[at].key;
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = key & mask;
  for (; slots_[slot].first != kNone; slot = (slot + 1) & mask) {
    if (entries_[slots_[slot].first].key != key) continue;
    entries_[slots_[slot].last].nextOfKey = at;
    slots_[slot].last = at;
    return;
  }
  slots_[slot] = Slot{at, at};
  ++keys_;
}

void NodeNameIndex::Refile(std::size_t count) {
  std::erase_if(entries_, [](const Entry& entry) { return entry.node == nullptr; });
  empty_ = 0;
  // The table never shrinks: filing again after removals takes no memory.
  const std::size_t capacity = std::max(CapacityFor(count), slots_.size());
  if (capacity != slots_.size()) {
    slots_ = std::vector<Slot>(capacity);
  } else {
    std::fill(slots_.begin(), slots_.end(), Slot{});
  }
  keys_ = 0;
  for (std::size_t at = 0; at < entries_.size(); ++at) {
    entries_[at].nextOfKey = kNone;
    File(static_cast<std::uint32_t>(at));
  }
}

bool NodeNameIndex::Build(const DynamicData* head, std::size_t count) {
  Drop();
  try {
    entries_.reserve(count);
    for (const DynamicData* node = head; node != nullptr; node = node->Next()) {
      entries_.push_back(Entry{KeyOf(NameOf(*node)), node, kNone});
    }
    Refile(entries_.size());
  } catch (const std::bad_alloc&) {
    Drop();
    return false;
  }
  built_ = true;
  return true;
}

void NodeNameIndex::Add(const DynamicData* node) {
  if (!built_) return;
  try {
    if (entries_.size() >= kNone - 1) throw std::bad_alloc();
    if (CapacityFor(keys_ + 1) > slots_.size()) Refile(entries_.size() + 1);
    entries_.push_back(Entry{KeyOf(NameOf(*node)), node, kNone});
    File(static_cast<std::uint32_t>(entries_.size() - 1));
  } catch (const std::bad_alloc&) {
    Drop();  // built again at the next lookup
  }
}

void NodeNameIndex::Remove(const DynamicData* node) {
  if (!built_) return;
  Entry* found = nullptr;
  for (std::uint32_t at = FirstOfKey(KeyOf(NameOf(*node))); at != kNone && found == nullptr;
       at = entries_[at].nextOfKey) {
    if (entries_[at].node == node) found = &entries_[at];
  }
  if (found == nullptr) {
    // Renamed in place since it was filed: wherever it stands.
    const auto it = std::find_if(entries_.begin(), entries_.end(), [node](const Entry& e) { return e.node == node; });
    if (it == entries_.end()) return;
    found = &*it;
  }
  found->node = nullptr;
  if (++empty_ * 2 > entries_.size()) Refile(entries_.size() - empty_);
}

void NodeNameIndex::Drop() {
  entries_.clear();
  // The table's memory stays for the next build.
  if (keys_ != 0) std::fill(slots_.begin(), slots_.end(), Slot{});
  keys_ = 0;
  empty_ = 0;
  built_ = false;
}

}  // namespace qv
