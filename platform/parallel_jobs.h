// RunInParallel: runs a numbered set of independent jobs on several threads
// at once, for work that splits into pieces which share nothing but what
// they only read (the segments of a table read at mount).
//
// The calling thread takes part; the other threads are started for the
// call and have ended when it returns, so a job may use anything the caller
// holds. Jobs are handed out in index order, one at a time, to whichever
// thread is free. A job that throws stops the handing out of further jobs;
// once every thread has ended, the first exception is rethrown to the
// caller. A thread that cannot be started leaves its share to the others.
//
// Thread-safety: each call is independent; a job sees its own index and the
// number of the thread it runs on (0 is the caller's), so that it can use
// memory of that thread's own without a lock.
#pragma once

#include <cstddef>
#include <functional>

namespace qv {

// job(index, thread) for every index below `count`, on at most `threads`
// threads (thread < threads). With one thread, or one job, every job runs on
// the caller's thread in index order.
void RunInParallel(std::size_t count, std::size_t threads,
                   const std::function<void(std::size_t index, std::size_t thread)>& job);

// The threads worth using for memory-bound work here: the machine's
// processors, at least 1 and at most `most`.
std::size_t ParallelThreads(std::size_t most);

}  // namespace qv
