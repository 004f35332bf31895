#include "common/records/record_pool.h"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <new>

namespace qv {

namespace {

// A slab of its own for nodes taken without a reservation.
constexpr std::size_t kDefaultSlabNodes = 64;

constexpr std::size_t RoundUp(std::size_t value, std::size_t unit) { return (value + unit - 1) / unit * unit; }

}  // namespace

// A block's header: its slab, written once when the block is first handed
// out and never again (taking and giving a node back leave the node's
// memory alone).
struct RecordPool::Block {
  Slab* slab;
};

struct RecordPool::Slab {
  Slab* nextWithFree;
  Slab* previousWithFree;
  Slab* nextOfAll;
  Slab* previousOfAll;
  Slab* nextEmpty;
  Slab* previousEmpty;
  // The blocks given back, a stack of `freeCount` in the slab's memory
  // after its blocks: taking one reads no node's memory, so threads that
  // take many at once do not wait on a chain of cache misses under the lock.
  Block** freeStack;
  std::size_t freeCount;
  std::size_t unused;    // blocks from `next` on never handed out yet
  unsigned char* next;
  std::size_t used;
  std::size_t capacity;
  bool listedWithFree;
  bool listedEmpty;
};

// Slabs come from operator new, aligned for any type; the blocks start
// after a header of a multiple of that alignment.
constexpr std::size_t kSlabHeader = 128;

RecordPool::RecordPool(std::size_t objectSize, std::size_t alignment)
    : objectSize_(objectSize),
      blockHeader_(RoundUp(sizeof(Block), alignment)),
      blockSize_(blockHeader_ + RoundUp(std::max<std::size_t>(objectSize, 1), alignment)) {
  static_assert(sizeof(Slab) <= kSlabHeader);
  static_assert(kSlabHeader % alignof(std::max_align_t) == 0);
  assert(alignment >= alignof(Block) && alignment <= alignof(std::max_align_t) && (alignment & (alignment - 1)) == 0);
}

RecordPool::~RecordPool() {
  while (all_ != nullptr) {
    Slab* next = all_->nextOfAll;
    ::operator delete(all_);
    all_ = next;
  }
}

RecordPool::Slab* RecordPool::NewSlab(std::size_t capacity) {
  auto* slab =
      static_cast<Slab*>(::operator new(kSlabHeader + capacity * blockSize_ + capacity * sizeof(Block*)));
  slab->nextWithFree = nullptr;
  slab->previousWithFree = nullptr;
  slab->freeStack = reinterpret_cast<Block**>(reinterpret_cast<unsigned char*>(slab) + kSlabHeader +
                                              capacity * blockSize_);
  slab->freeCount = 0;
  slab->unused = capacity;
  slab->next = reinterpret_cast<unsigned char*>(slab) + kSlabHeader;
  slab->used = 0;
  slab->capacity = capacity;
  slab->listedWithFree = false;
  slab->nextEmpty = nullptr;
  slab->previousEmpty = nullptr;
  slab->listedEmpty = false;
  slab->previousOfAll = nullptr;
  slab->nextOfAll = all_;
  if (all_ != nullptr) all_->previousOfAll = slab;
  all_ = slab;
  free_ += capacity;
  ++slabs_;
  LinkWithFree(slab);
  LinkEmpty(slab);
  return slab;
}

void RecordPool::LinkWithFree(Slab* slab) {
  if (slab->listedWithFree) return;
  slab->previousWithFree = nullptr;
  slab->nextWithFree = withFree_;
  if (withFree_ != nullptr) withFree_->previousWithFree = slab;
  withFree_ = slab;
  slab->listedWithFree = true;
}

void RecordPool::UnlinkWithFree(Slab* slab) {
  if (!slab->listedWithFree) return;
  if (slab->previousWithFree != nullptr) slab->previousWithFree->nextWithFree = slab->nextWithFree;
  if (slab->nextWithFree != nullptr) slab->nextWithFree->previousWithFree = slab->previousWithFree;
  if (withFree_ == slab) withFree_ = slab->nextWithFree;
  slab->listedWithFree = false;
}

void RecordPool::LinkEmpty(Slab* slab) {
  if (slab->listedEmpty) return;
  slab->previousEmpty = nullptr;
  slab->nextEmpty = empty_;
  if (empty_ != nullptr) empty_->previousEmpty = slab;
  empty_ = slab;
  slab->listedEmpty = true;
}

void RecordPool::UnlinkEmpty(Slab* slab) {
  if (!slab->listedEmpty) return;
  if (slab->previousEmpty != nullptr) slab->previousEmpty->nextEmpty = slab->nextEmpty;
  if (slab->nextEmpty != nullptr) slab->nextEmpty->previousEmpty = slab->previousEmpty;
  if (empty_ == slab) empty_ = slab->nextEmpty;
  slab->listedEmpty = false;
}

void RecordPool::ReleaseSurplus() {
  // Free nodes are kept up to as many as are in use; empty slabs beyond
  // that go back to the system.
  while (empty_ != nullptr && free_ - empty_->capacity >= inUse_) ReleaseSlab(empty_);
}

void RecordPool::ReleaseSlab(Slab* slab) {
  UnlinkWithFree(slab);
  UnlinkEmpty(slab);
  if (slab->previousOfAll != nullptr) slab->previousOfAll->nextOfAll = slab->nextOfAll;
  if (slab->nextOfAll != nullptr) slab->nextOfAll->previousOfAll = slab->previousOfAll;
  if (all_ == slab) all_ = slab->nextOfAll;
  free_ -= slab->capacity;
  --slabs_;
  ::operator delete(slab);
}

void RecordPool::Reserve(std::size_t count) {
  std::lock_guard hold(lock_);
  if (free_ >= count) return;
  NewSlab(count - free_);
}

void* RecordPool::Take() {
  std::lock_guard hold(lock_);
  if (withFree_ == nullptr) NewSlab(kDefaultSlabNodes);
  return TakeLocked();
}

void RecordPool::Take(std::span<void*> objects) {
  std::lock_guard hold(lock_);
  if (free_ < objects.size()) NewSlab(objects.size() - free_);
  for (void*& object : objects) object = TakeLocked();
}

void* RecordPool::TakeLocked() noexcept {
  Slab* slab = withFree_;
  Block* block;
  if (slab->freeCount > 0) {
    block = slab->freeStack[--slab->freeCount];
  } else {
    // Never-used blocks are handed out in address order, so that the nodes
    // of one reservation lie in the order they are built.
    block = reinterpret_cast<Block*>(slab->next);
    slab->next += blockSize_;
    --slab->unused;
    block->slab = slab;
  }
  if (slab->used == 0) UnlinkEmpty(slab);
  ++slab->used;
  ++inUse_;
  --free_;
  if (slab->freeCount == 0 && slab->unused == 0) UnlinkWithFree(slab);
  return reinterpret_cast<unsigned char*>(block) + blockHeader_;
}

void RecordPool::Give(void* object) noexcept {
  if (object == nullptr) return;
  std::lock_guard hold(lock_);
  GiveLocked(object);
  ReleaseSurplus();
}

void RecordPool::Give(std::span<void* const> objects) noexcept {
  std::lock_guard hold(lock_);
  for (void* object : objects) {
    if (object != nullptr) GiveLocked(object);
  }
  ReleaseSurplus();
}

void RecordPool::GiveLocked(void* object) noexcept {
  auto* block = reinterpret_cast<Block*>(static_cast<unsigned char*>(object) - blockHeader_);
  Slab* slab = block->slab;
  slab->freeStack[slab->freeCount++] = block;
  --slab->used;
  --inUse_;
  ++free_;
  LinkWithFree(slab);
  if (slab->used == 0) LinkEmpty(slab);
}

std::size_t RecordPool::InUse() const {
  std::lock_guard hold(lock_);
  return inUse_;
}

std::size_t RecordPool::Free() const {
  std::lock_guard hold(lock_);
  return free_;
}

std::size_t RecordPool::SlabCount() const {
  std::lock_guard hold(lock_);
  return slabs_;
}

}  // namespace qv
