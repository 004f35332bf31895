#include "common/records/record_pool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <span>
#include <thread>
#include <vector>

namespace qv {
namespace {

TEST(RecordPool, AReservationHandsOutNodesThatLieTogether) {
  RecordPool pool(1032);
  pool.Reserve(100);
  EXPECT_EQ(pool.SlabCount(), 1u);
  EXPECT_EQ(pool.Free(), 100u);
  std::vector<void*> nodes;
  for (int i = 0; i < 100; ++i) nodes.push_back(pool.Take());
  EXPECT_EQ(pool.SlabCount(), 1u) << "no more memory asked for the reserved nodes";
  const std::uintptr_t step = reinterpret_cast<std::uintptr_t>(nodes[1]) - reinterpret_cast<std::uintptr_t>(nodes[0]);
  EXPECT_GE(step, 1032u);
  EXPECT_LT(step, 1032u + 64);
  for (size_t i = 1; i < nodes.size(); ++i) {
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(nodes[i]) - reinterpret_cast<std::uintptr_t>(nodes[i - 1]), step);
  }
  for (void* node : nodes) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(node) % alignof(std::max_align_t), 0u);
    std::memset(node, 0xAB, 1032);  // every byte is the node's own
  }
  EXPECT_EQ(pool.InUse(), 100u);
  // A reservation that the free nodes cover asks for nothing more.
  pool.Give(nodes.back());
  nodes.pop_back();
  pool.Reserve(1);
  EXPECT_EQ(pool.SlabCount(), 1u);
  for (void* node : nodes) pool.Give(node);
}

// A node takes its size and its slab's pointer, each padded to the pool's
// alignment and no further: a record node aligned for what it holds lies
// 16 bytes closer to the next than one aligned for any type.
TEST(RecordPool, NodesLieTheirSizeAndAPointerApartAtTheirAlignment) {
  const struct {
    std::size_t alignment;
    std::uintptr_t step;
  } cases[] = {{alignof(std::max_align_t), 16 + 1040}, {alignof(void*), 8 + 1032}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alignment);
    RecordPool pool(1032, c.alignment);
    pool.Reserve(3);
    void* nodes[] = {pool.Take(), pool.Take(), pool.Take()};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nodes[i]) % c.alignment, 0u);
      if (i > 0) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(nodes[i]) - reinterpret_cast<std::uintptr_t>(nodes[i - 1]), c.step);
      }
      std::memset(nodes[i], 0xAB, 1032);
    }
    for (void* node : nodes) pool.Give(node);
    EXPECT_EQ(pool.InUse(), 0u);
  }
}

TEST(RecordPool, TheMemoryOfAReplacedModelServesTheNext) {
  // A re-mount: the old model stays in use while the new one is built, then
  // goes; the next re-mount finds its memory.
  RecordPool pool(1032);
  const auto build = [&](size_t count) {
    pool.Reserve(count);
    std::vector<void*> model;
    for (size_t i = 0; i < count; ++i) model.push_back(pool.Take());
    return model;
  };
  auto current = build(300);
  auto next = build(300);
  for (void* node : current) pool.Give(node);
  EXPECT_EQ(pool.InUse(), 300u);
  EXPECT_EQ(pool.Free(), 300u) << "kept for the next model";
  const size_t slabs = pool.SlabCount();
  const std::set<void*> freed(current.begin(), current.end());
  auto third = build(300);
  EXPECT_EQ(pool.SlabCount(), slabs) << "no new memory";
  for (void* node : third) EXPECT_EQ(freed.count(node), 1u);

  // With nothing left in use, the pool keeps nothing.
  for (void* node : next) pool.Give(node);
  for (void* node : third) pool.Give(node);
  EXPECT_EQ(pool.InUse(), 0u);
  EXPECT_EQ(pool.Free(), 0u);
  EXPECT_EQ(pool.SlabCount(), 0u);
}

TEST(RecordPool, NodesGivenBackTogetherAreKeptAsOneByOne) {
  RecordPool pool(1032);
  pool.Reserve(600);
  std::vector<void*> current, next;
  for (int i = 0; i < 300; ++i) current.push_back(pool.Take());
  for (int i = 0; i < 300; ++i) next.push_back(pool.Take());
  current.push_back(nullptr);  // skipped
  pool.Give(current);
  EXPECT_EQ(pool.InUse(), 300u);
  EXPECT_EQ(pool.Free(), 300u) << "kept for the next model";
  const std::set<void*> freed(current.begin(), current.end() - 1);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(freed.count(pool.Take()), 1u);
  EXPECT_EQ(pool.Free(), 0u);
  pool.Give(next);
  EXPECT_EQ(pool.InUse(), 300u);
  EXPECT_EQ(pool.Free(), 300u);
}

// Threads that build side by side take their nodes many at a time: the
// free nodes first, and a shortfall in one slab whose nodes lie together.
TEST(RecordPool, ManyNodesTakenAtOnce) {
  RecordPool pool(1032);
  std::vector<void*> some(50);
  pool.Take(some);
  EXPECT_EQ(pool.InUse(), 50u);
  EXPECT_EQ(pool.SlabCount(), 1u);
  for (size_t i = 1; i < some.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(some[i]) - reinterpret_cast<std::uintptr_t>(some[i - 1]),
              reinterpret_cast<std::uintptr_t>(some[1]) - reinterpret_cast<std::uintptr_t>(some[0]));
  }
  pool.Give(std::span<void* const>(some).first(20));
  std::vector<void*> more(30);
  pool.Take(more);  // 20 given back, 10 from a new slab
  EXPECT_EQ(pool.SlabCount(), 2u);
  EXPECT_EQ(pool.InUse(), 60u);
  std::set<void*> distinct(some.begin() + 20, some.end());
  distinct.insert(more.begin(), more.end());
  EXPECT_EQ(distinct.size(), 60u) << "no node handed out twice";
  std::vector<void*> none;
  pool.Take(none);
  EXPECT_EQ(pool.InUse(), 60u);
  pool.Give(std::span<void* const>(some).subspan(20));
  pool.Give(more);
  EXPECT_EQ(pool.InUse(), 0u);
  EXPECT_EQ(pool.SlabCount(), 0u);
}

TEST(RecordPool, NodesTakenAndGivenOnTwoThreads) {
  // The mount thread builds while another thread frees the model it replaced.
  RecordPool pool(1032);
  std::vector<void*> old;
  for (int i = 0; i < 5000; ++i) old.push_back(pool.Take());
  std::vector<void*> built;
  std::thread builder([&] {
    for (int i = 0; i < 5000; ++i) {
      void* node = pool.Take();
      std::memset(node, 1, 1032);
      built.push_back(node);
    }
  });
  for (void* node : old) pool.Give(node);
  builder.join();
  EXPECT_EQ(pool.InUse(), 5000u);
  EXPECT_EQ(std::set<void*>(built.begin(), built.end()).size(), 5000u);
  for (void* node : built) pool.Give(node);
  EXPECT_EQ(pool.InUse(), 0u);
  EXPECT_EQ(pool.SlabCount(), 0u);
}

}  // namespace
}  // namespace qv
