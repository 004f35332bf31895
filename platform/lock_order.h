// OrderedMutex: a mutex with a rank, for locks that must always be taken in
// one order. The console's mount machinery takes the mount thread's own lock,
// then the read-request lock, then the finished-read lock, then the event
// feed's lock, then the status lock; the service pollers and service actions
// take the process-wide service lock, then a service state's lock. A thread
// may take a lock only while every lock it already holds has a lower rank.
// Debug builds check this on every lock and abort on a violation, so a wrong
// order shows in the tests long before it deadlocks in the field; release
// builds keep no bookkeeping.
//
// Thread-safety: as std::timed_mutex. The rank bookkeeping is per thread.
#pragma once

#include <chrono>
#include <mutex>

namespace qv {

enum class LockRank : int {
  kMountThread = 1,     // the mount thread's own lock
  kReadRequests = 2,    // the queue of read requests
  kFinishedReads = 3,   // the list of finished reads
  kFeed = 4,            // the event feed list
  kStatus = 5,          // the mount status record
  kServices = 6,        // the process-wide service lock (polls and actions)
  kServiceState = 7,    // one service state's lock, shared with its poller
};

class OrderedMutex {
 public:
  explicit OrderedMutex(LockRank rank) : rank_(rank) {}
  OrderedMutex(const OrderedMutex&) = delete;
  OrderedMutex& operator=(const OrderedMutex&) = delete;

  void lock();
  bool try_lock();
  bool try_lock_for(std::chrono::milliseconds timeout);
  void unlock();

  LockRank Rank() const { return rank_; }

 private:
  void CheckOrder() const;
  void Held();
  void Released();

  LockRank rank_;
  std::timed_mutex mutex_;
};

// Whether this thread holds a lock of the rank (debug builds; release
// builds answer false).
bool HoldsLockOfRank(LockRank rank);

}  // namespace qv
