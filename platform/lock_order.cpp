#include "platform/lock_order.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace qv {

namespace {

#ifndef NDEBUG
thread_local std::vector<LockRank> heldRanks;
#endif

}  // namespace

void OrderedMutex::CheckOrder() const {
#ifndef NDEBUG
  if (!heldRanks.empty() && heldRanks.back() >= rank_) {
    std::fprintf(stderr, "lock order violated: taking rank %d while holding rank %d\n", static_cast<int>(rank_),
                 static_cast<int>(heldRanks.back()));
    std::abort();
  }
#endif
}

void OrderedMutex::Held() {
#ifndef NDEBUG
  heldRanks.push_back(rank_);
#endif
}

void OrderedMutex::Released() {
#ifndef NDEBUG
  const auto it = std::find(heldRanks.rbegin(), heldRanks.rend(), rank_);
  if (it != heldRanks.rend()) heldRanks.erase(std::next(it).base());
#endif
}

void OrderedMutex::lock() {
  CheckOrder();
  mutex_.lock();
  Held();
}

bool OrderedMutex::try_lock() {
  CheckOrder();
  if (!mutex_.try_lock()) return false;
  Held();
  return true;
}

bool OrderedMutex::try_lock_for(std::chrono::milliseconds timeout) {
  CheckOrder();
  if (!mutex_.try_lock_for(timeout)) return false;
  Held();
  return true;
}

void OrderedMutex::unlock() {
  Released();
  mutex_.unlock();
}

bool HoldsLockOfRank(LockRank rank) {
#ifndef NDEBUG
  return std::find(heldRanks.begin(), heldRanks.end(), rank) != heldRanks.end();
#else
  (void)rank;
  return false;
#endif
}

}  // namespace qv
