#include "common/model/engine_data_node_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace qv {
namespace {

// Distinct node addresses that the index stores but never follows.
class FakeNodes {
 public:
  explicit FakeNodes(std::size_t count) : storage_(count) {}
  DynamicData* At(std::size_t i) { return reinterpret_cast<DynamicData*>(&storage_[i]); }

 private:
  std::vector<std::max_align_t> storage_;
};

void ExpectSame(const NodeIdIndex& index, const std::unordered_map<std::uint32_t, DynamicData*>& oracle,
                const std::vector<std::uint32_t>& ids) {
  ASSERT_EQ(index.Size(), oracle.size());
  for (std::uint32_t id : ids) {
    const auto it = oracle.find(id);
    ASSERT_EQ(index.Find(id), it == oracle.end() ? nullptr : it->second) << "id " << id;
  }
}

// The index against a map, for id sets that a chain may carry: runs of
// consecutive ids, ids that share their low bits (one slot within a run),
// ids whose runs collide, and ids at both ends of the range. Every id is
// entered, half of them removed in a shuffled order (each removal closes a
// gap that later entries of a probe run must not fall through), and all of
// them entered again.
TEST(NodeIdIndexTest, AnswersAsAMapDoes) {
  struct Case {
    std::string name;
    std::vector<std::uint32_t> ids;
  };
  std::vector<Case> cases;
  const auto make = [&](std::string name, std::size_t count, auto idOf) {
    Case c{std::move(name), {}};
    for (std::size_t i = 0; i < count; ++i) c.ids.push_back(static_cast<std::uint32_t>(idOf(i)));
    cases.push_back(std::move(c));
  };
  make("consecutive", 5000, [](std::size_t i) { return i + 1; });
  make("same low bits", 3000, [](std::size_t i) { return i << 16; });
  make("every sixteenth", 3000, [](std::size_t i) { return i * 16 + 3; });
  make("one slot in a small table", 11, [](std::size_t i) { return i * 16 + 15; });
  make("range ends", 6, [](std::size_t i) {
    const std::uint32_t ends[] = {0, 1, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
    return ends[i];
  });
  std::mt19937 random(27);
  make("random", 4000, [&](std::size_t) { return random(); });

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeNodes nodes(c.ids.size() * 2);
    NodeIdIndex index;
    std::unordered_map<std::uint32_t, DynamicData*> oracle;
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      // An id entered twice keeps its first node, as the map does.
      const auto [it, inserted] = oracle.try_emplace(c.ids[i], nodes.At(i));
      ASSERT_EQ(index.Insert(c.ids[i], nodes.At(i)), it->second);
    }
    ExpectSame(index, oracle, c.ids);

    std::vector<std::uint32_t> order = c.ids;
    std::shuffle(order.begin(), order.end(), random);
    for (std::size_t i = 0; i < order.size() / 2; ++i) {
      ASSERT_EQ(index.Erase(order[i]), oracle.erase(order[i]) == 1) << "id " << order[i];
    }
    ExpectSame(index, oracle, c.ids);

    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      const auto [it, inserted] = oracle.try_emplace(c.ids[i], nodes.At(c.ids.size() + i));
      ASSERT_EQ(index.Insert(c.ids[i], nodes.At(c.ids.size() + i)), it->second);
    }
    ExpectSame(index, oracle, c.ids);
    for (std::uint32_t id : order) index.Erase(id);
    EXPECT_EQ(index.Size(), 0u);
    EXPECT_EQ(index.Find(c.ids.front()), nullptr);
  }
}

TEST(NodeIdIndexTest, RemovalAcrossTheEndOfTheTableKeepsTheRunFindable) {
  // In the smallest table an id's slot is its low four bits, so a probe run
  // can be laid out by hand: after a removal, an entry past the end of the
  // table moves back into the gap only when its own slot does not lie
  // between the gap and where it stands.
  struct Case {
    std::vector<std::uint32_t> ids;  // entered in this order
    std::uint32_t removed;
  };
  const Case cases[] = {
      {{15, 31, 47, 0}, 15},  // 31 and 47 wrapped to slots 0 and 1 and move back; 0 sat in slot 2
      {{14, 15, 31}, 14},     // 31 (slot 15, wrapped to 0) must not move before its slot
      {{13, 14, 30, 29}, 13}, // a run of two homes, removed from its start
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    FakeNodes nodes(c.ids.size());
    NodeIdIndex index;
    for (std::size_t i = 0; i < c.ids.size(); ++i) index.Insert(c.ids[i], nodes.At(i));
    ASSERT_EQ(index.Capacity(), 16u);
    EXPECT_TRUE(index.Erase(c.removed));
    EXPECT_FALSE(index.Erase(c.removed));
    EXPECT_EQ(index.Find(c.removed), nullptr);
    for (std::size_t i = 0; i < c.ids.size(); ++i) {
      if (c.ids[i] == c.removed) continue;
      EXPECT_EQ(index.Find(c.ids[i]), nodes.At(i)) << "id " << c.ids[i];
    }
  }
}

TEST(NodeIdIndexTest, AReservedIndexDoesNotGrowAndAReusedTableComesBackEmpty) {
  FakeNodes nodes(20000);
  std::size_t capacity = 0;
  {
    NodeIdIndex index;
    index.Reserve(20000);
    capacity = index.Capacity();
    for (std::uint32_t id = 1; id <= 20000; ++id) index.Insert(id, nodes.At(id - 1));
    EXPECT_EQ(index.Capacity(), capacity) << "the reserved room held every entry";
  }
  // The freed table is kept for the next index of its size, which must not
  // see the old entries.
  NodeIdIndex next;
  next.Reserve(20000);
  EXPECT_EQ(next.Capacity(), capacity);
  EXPECT_EQ(next.Size(), 0u);
  for (std::uint32_t id = 1; id <= 20000; id += 997) EXPECT_EQ(next.Find(id), nullptr) << id;
  EXPECT_EQ(next.Insert(5, nodes.At(7)), nodes.At(7));

  // Moving hands over the entries; Clear keeps the room.
  NodeIdIndex moved(std::move(next));
  EXPECT_EQ(moved.Find(5), nodes.At(7));
  moved.Clear();
  EXPECT_EQ(moved.Find(5), nullptr);
  EXPECT_EQ(moved.Capacity(), capacity);
}

}  // namespace
}  // namespace qv
