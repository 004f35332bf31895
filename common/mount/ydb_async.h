// YDB_ASync: the console's mount thread for one database. It mounts the
// database into a fresh EngineData (console_mount.h), loads the newest scan
// history into the event feed, checks the database header for changes when
// asked and mounts again after the engine has saved, and serves queued and
// synchronous record reads. The user-interface side is YDB_Sync
// (ydb_sync.h), which owns this object and shares YDB_SyncShared with it.
//
// The thread is a Worker (platform/worker.h): it sleeps until a request
// wakes it (a mount, a change check, a queued read, an unmount) and runs
// passes while a pass finds work (a mount was made, history records were
// read); it never polls. Time (the mount time, the status refresh time)
// comes from the Clock of MountThreadOptions, so tests drive it by hand.
//
// A failed mount never replaces a mounted model: the prepared model is
// handed out only after a successful mount, and a failed re-mount of the
// mounted database keeps it mounted (the status record shows the failure,
// its last mount code and the mount log the loader's code), so that the next
// change of the file mounts again. An exception caught at this object's
// edges (a request, a read, a mount, a pass) is answered with its code and
// its text is kept in the status record's failure and in the mount log.
//
// Ownership and stopping: everything the thread touches (the engine, the
// prepared model, the feed, the shared state, the clock) is co-owned by the
// thread's step. Stop waits for the thread within a bound; a thread stuck in
// a read (a dead network file system) is then left to finish alone: it ends
// when the read returns and releases what it co-owns, so the console's exit
// never waits for it.
//
// Thread-safety and lock order: the thread holds its own lock (C) and the
// read-request lock (A) for each whole pass, and takes the finished-read
// lock (B), the feed's lock and the status lock inside them, in that order
// (lock_order.h checks it in debug builds). Calls from the user-interface
// thread take C alone. The marks (mount time, status refresh time, busy,
// mounted, ended) are atomics that the user-interface thread reads without
// a lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/lock_order.h"
#include "common/mount/mount_codes.h"
#include "common/mount/ydb_status.h"
#include "platform/clock.h"
#include "platform/worker.h"

namespace qv {

class DynamicData;
class EngineData;
class NewsList;
class YDB_DataBaseEngine;
struct DB_Info;

// One queued read.
struct ReadRequest {
  uint64_t locator = 0;
  int32_t result = 0;
  int32_t requestId = 0;
  uint32_t size = 0;
  bool cancelled = false;        // by the requester
  bool cancelledByOwner = false; // by the mount object
  bool done = false;
  std::vector<uint8_t> buffer;
};

// A queued read is never larger than this (kQueuedReadTooLarge).
inline constexpr uint32_t kMaxQueuedReadBytes = 64u << 20;

// What the user-interface side and the thread share, with its locks. Owned
// by both (a thread left to finish alone still uses it).
struct YDB_SyncShared {
  OrderedMutex requestLock{LockRank::kReadRequests};   // A: guards `requests`
  OrderedMutex finishedLock{LockRank::kFinishedReads};  // B: guards `finished`
  OrderedMutex statusLock{LockRank::kStatus};           // guards `status`
  std::deque<std::unique_ptr<ReadRequest>> requests;
  std::vector<int32_t> finished;  // request ids of finished reads
  YDB_Status status;
};

// What the mount thread runs on; the defaults are the real ones.
struct MountThreadOptions {
  // The clock of the mount times, the status refresh time, the poll
  // interval and the prepared models (their default domains' first-seen
  // date); none: SystemClock().
  std::shared_ptr<Clock> clock;
  // Makes the thread's engine at its first mount (tests hand in an engine
  // on a file system of their own); none: an engine on the real one.
  std::function<std::shared_ptr<YDB_DataBaseEngine>()> makeEngine;
};

class YDB_ASync {
 public:
  // Thread states.
  static constexpr int32_t kStateRunning = -1;
  static constexpr int32_t kStateEnded = 1;
  static constexpr int32_t kStateRecordFailed = 2;
  static constexpr int32_t kStateLoopError = 3;

  // How long the destructor waits for the thread.
  static constexpr std::chrono::milliseconds kStopBound{200};

  // Starts the thread at once.
  YDB_ASync(bool commitApply, std::shared_ptr<YDB_SyncShared> shared, std::shared_ptr<NewsList> feed,
            uint32_t cacheMb, MountThreadOptions options = {});
  // Stops the thread within kStopBound (see the header paragraph).
  ~YDB_ASync();
  YDB_ASync(const YDB_ASync&) = delete;
  YDB_ASync& operator=(const YDB_ASync&) = delete;

  // kMountBusy while a prepared model exists; else prepares a fresh model
  // for the database at `path` as `machine` sees it and asks the thread to
  // mount it; 1. kMountFailed when preparing raised an error.
  int32_t RequestMount(const std::string& machine, const std::string& path, uint32_t identityLow,
                       uint32_t identityHigh, int32_t keepOpenMode);
  // -1 while a prepared model exists; else asks the thread to check the
  // header for a change (and to mount again on one); 1. kMountFailed when
  // preparing raised an error.
  int32_t RequestChangeCheck(const std::string& machine);
  // One record read under the thread's lock: -1 without an engine, the
  // engine's answer, kMountFailed when the read raised an error,
  // kNothingMounted when one was raised outside the lock.
  int32_t ReadRecord(void* destination, uint64_t size, uint64_t locator);
  // The mounted model, once; none while busy or after a failed mount.
  std::unique_ptr<EngineData> TakeEngineData();
  // The summary of the mounted database and the cache's statistics block;
  // nullopt when nothing is mounted.
  std::optional<std::vector<uint64_t>> GetMountInfo(DB_Info& destination);
  // Installs the new feed list (none: no list) and closes a mounted
  // database without writing; the close's answer, or -1 when nothing was
  // mounted (an engine that a failed mount left open is closed as well).
  // `timeout`: give up (answering kUnmountTimedOut, nothing changed) when
  // the thread's lock cannot be had in time; none waits as long as it takes.
  int32_t Unmount(std::shared_ptr<NewsList> feed,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
  // Wakes the thread for work queued in the shared state (a queued read).
  void Wake();
  // Frees the chain of nodes on the thread, at its next pass and outside
  // its locks, so that the caller does not wait for it (the nodes of the
  // model that a collected mount replaced). Safe from any thread.
  void FreeLater(std::unique_ptr<DynamicData> chain);
  // Stops the thread: true when it ended within `bound`, false when it was
  // left to finish alone (it keeps what it co-owns until it ends). Final:
  // the thread does not start again.
  bool Stop(std::chrono::milliseconds bound);

  bool IsBusy() const;
  bool Mounted() const;
  // The thread has ended and released what it co-owns.
  bool Ended() const;
  int32_t ThreadState() const;
  double MountTime() const;
  // The status refresh time of the last change check that found nothing
  // new, cleared by this call; 0 when none.
  double TakeStatusRefreshTime();
  uint32_t PassCount() const;
  // The mounts and the change checks that have ended: each is counted after
  // what it found is in the status record (and a mount's model is ready to
  // take, a change check's re-mount ended), so a caller that sees a count
  // move also sees that outcome.
  uint32_t MountCount() const;
  uint32_t ChangeCheckCount() const;

  // The feed list the thread loads into (under the thread's lock).
  std::shared_ptr<NewsList> Feed();
  Clock& TimeSource() const;

  // For tests: a function the thread calls after each pass, outside its
  // locks.
  void SetPassHookForTesting(std::function<void()> hook);

 private:
  struct Core;

  std::shared_ptr<Core> core_;
  Worker worker_;
};

}  // namespace qv
