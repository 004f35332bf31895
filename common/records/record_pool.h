// RecordPool: the memory of one kind of record node (device and user
// records), taken in slabs of many nodes and handed out one node at a time.
//
// Why: a mount builds some hundred thousand nodes at once and the model it
// replaces frees as many. Taken one by one from the system, every node costs
// a heap extension of its own on the mount thread, and the memory a freed
// model gave back must be faulted in again by the next mount. The pool takes
// a segment's nodes together (Reserve), and keeps the memory of freed nodes
// for the next ones: up to as many free nodes as are in use (the peak of a
// re-mount, which holds the old model and the new one); a slab whose nodes
// are all free beyond that goes back to the system. A freed model's nodes
// go back many at a time, under one lock.
//
// A node's block carries a pointer to its slab in front of it, so that Give
// finds the slab without a search; the nodes given back wait in a stack of
// pointers per slab, so that taking one reads none of its memory. Safe for concurrent use: the mount thread
// builds nodes while another thread frees the model it replaced.
#pragma once

#include <cstddef>
#include <mutex>
#include <span>

namespace qv {

class RecordPool {
 public:
  // Nodes of `objectSize` bytes, aligned to `alignment` (a power of two from
  // alignof(void*) to alignof(std::max_align_t)): for any type by default.
  // Each node carries its slab's pointer in front of it, padded to the
  // alignment: a record node aligned for what it holds (8 bytes) takes 16
  // bytes less than one aligned for any type.
  explicit RecordPool(std::size_t objectSize, std::size_t alignment = alignof(std::max_align_t));
  ~RecordPool();
  RecordPool(const RecordPool&) = delete;
  RecordPool& operator=(const RecordPool&) = delete;

  // One node's memory (not initialised); throws std::bad_alloc as new does.
  void* Take();
  // Gives back a node that Take handed out.
  void Give(void* object) noexcept;
  // Gives back many nodes under one lock.
  void Give(std::span<void* const> objects) noexcept;
  // Makes sure that `count` nodes can be taken without asking the system
  // again: the shortfall comes in one slab, so those nodes lie together.
  void Reserve(std::size_t count);
  // Takes as many nodes as `objects` has room for under one lock (a
  // shortfall comes in one slab, as Reserve makes it): for threads that
  // build many nodes at once side by side. Throws std::bad_alloc, having
  // taken none, when the memory cannot be had.
  void Take(std::span<void*> objects);

  std::size_t ObjectSize() const { return objectSize_; }
  std::size_t InUse() const;
  // Nodes held but not in use.
  std::size_t Free() const;
  std::size_t SlabCount() const;

 private:
  struct Slab;
  struct Block;

  Slab* NewSlab(std::size_t capacity);
  // Take of one node, with the lock held and a slab with a free node listed.
  void* TakeLocked() noexcept;
  // Give of one node, with the lock held.
  void GiveLocked(void* object) noexcept;
  void LinkWithFree(Slab* slab);
  void UnlinkWithFree(Slab* slab);
  void LinkEmpty(Slab* slab);
  void UnlinkEmpty(Slab* slab);
  void ReleaseSlab(Slab* slab);
  // Releases empty slabs while the free nodes outnumber those in use by a
  // whole slab.
  void ReleaseSurplus();

  const std::size_t objectSize_;
  const std::size_t blockHeader_;  // the slab's pointer, padded to the alignment
  const std::size_t blockSize_;
  mutable std::mutex lock_;
  Slab* withFree_ = nullptr;  // slabs that still have a node to hand out
  Slab* empty_ = nullptr;     // slabs none of whose nodes is in use
  Slab* all_ = nullptr;       // every slab, for the destructor
  std::size_t inUse_ = 0;
  std::size_t free_ = 0;
  std::size_t slabs_ = 0;
};

}  // namespace qv
