// NodeNameIndex: the model's index from a node's name, ASCII case ignored,
// to the nodes of one chain that carry it (engine_data.h).
//
// A name lookup answers the first node in chain order whose name fits and
// that the caller accepts (live, of the domain asked for); walking the whole
// chain for each lookup made a scan cycle grow with the square of its
// devices. The index keeps the chain's nodes as a list of entries in chain
// order (a node that joins the chain at its end joins the list at its end),
// each entry linked to the next one of the same key, and an open-addressing
// table from a key (a 64-bit hash of the name with ASCII capitals lowered) to
// the first and last entry of that key. A lookup follows the entries of its
// key in chain order and compares each node's own name and acceptance, so
// names that share a key, deleted nodes and nodes of other domains are
// passed over as a walk passes them, and a node deleted or moved to another
// domain since it was filed needs no refiling.
//
// A node that leaves the chain leaves an empty entry behind; once half the
// entries are empty, the live ones are filed again. The name a node was
// filed under is the one it had then: the model drops the index where names
// may have changed (Drop) and builds it again at the next lookup.
//
// The index points at nodes that the chain owns; it owns only its arrays.
// When memory runs out, building answers false and filing drops the index;
// nothing throws. No lock: an index belongs to its model's one thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/records/dynamic_data.h"

namespace qv {

class NodeNameIndex {
 public:
  // Whether the index holds its chain; one that does not is built first.
  bool Built() const { return built_; }
  // Files every node of the chain from `head` on, in chain order; `count`
  // is the chain's length as far as known (room is made for it). False when
  // memory ran out: the index stays unbuilt and the caller walks.
  bool Build(const DynamicData* head, std::size_t count);
  // Files a node that joined the chain at its end; nothing when not built
  // (and the index is dropped when memory runs out).
  void Add(const DynamicData* node);
  // Empties the entry of a node that left the chain; nothing when not built
  // or not filed.
  void Remove(const DynamicData* node);
  // Forgets every entry; the index is not built afterwards.
  void Drop();

  // The first node in chain order whose name equals `name` with ASCII case
  // ignored and that `accept` takes; null when none.
  template <typename Accept>
  DynamicData* FindFirst(std::string_view name, Accept&& accept) const {
    if (!built_) return nullptr;
    for (std::uint32_t at = FirstOfKey(KeyOf(name)); at != kNone; at = entries_[at].nextOfKey) {
      const DynamicData* node = entries_[at].node;
      if (node != nullptr && NameFits(*node, name) && accept(*node)) return const_cast<DynamicData*>(node);
    }
    return nullptr;
  }

  // The key of a name: equal for names equal with ASCII case ignored.
  static std::uint64_t KeyOf(std::string_view name);
  // The node's name as DynamicData::Name() reads it.
  static std::string_view NameOf(const DynamicData& node);

 private:
  static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
  struct Entry {
    std::uint64_t key;
    const DynamicData* node;   // null: the node left the chain
    std::uint32_t nextOfKey;   // the next entry of the key in chain order, or kNone
  };
  struct Slot {
    std::uint32_t first = kNone;  // kNone: a free slot
    std::uint32_t last = kNone;
  };

  static bool NameFits(const DynamicData& node, std::string_view name);
  std::uint32_t FirstOfKey(std::uint64_t key) const;
  // Links entry `at` (the last one so far) to the entries of its key.
  void File(std::uint32_t at);
  // Files the live entries again, in order, in a table of room for `count`.
  void Refile(std::size_t count);

  std::vector<Entry> entries_;  // chain order
  std::vector<Slot> slots_;     // a power of two, at most half used
  std::size_t keys_ = 0;        // slots used
  std::size_t empty_ = 0;       // entries whose node left
  bool built_ = false;
};

}  // namespace qv
