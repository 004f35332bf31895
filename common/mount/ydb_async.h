// YDB_ASync: the console's mount thread for one database. It mounts the
// database into a fresh EngineData (console_mount.h), loads the newest scan
// history into the event feed, checks the database header for changes when
// asked and mounts again after the engine has saved, and serves queued and
// synchronous record reads. The user-interface side is YDB_Sync
// (ydb_sync.h), which owns this object and the state it shares with it
// (YDB_SyncShared).
//
// A failed mount never replaces a mounted model: the prepared model is
// handed out only after a successful mount, and a failed re-mount of the
// mounted database keeps it mounted (the status record shows the failure
// and the mount log the loader's code), so that the next change of the file
// mounts again.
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
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/mount/console_mount.h"
#include "common/mount/lock_order.h"
#include "common/mount/ydb_status.h"
#include "common/settings/file_connection_control.h"

namespace qv {

class EngineData;
class NewsList;
class YDB_DataBaseEngine;
struct DB_Info;

// Results of the mount machinery.
inline constexpr int32_t kMountBusy = -9997;
inline constexpr int32_t kNothingMounted = -9999;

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

// A queued read is never larger than this.
inline constexpr uint32_t kMaxQueuedReadBytes = 64u << 20;

// What the user-interface side and the thread share, with its locks.
struct YDB_SyncShared {
  OrderedMutex requestLock{LockRank::kReadRequests};   // A: guards `requests`
  OrderedMutex finishedLock{LockRank::kFinishedReads};  // B: guards `finished`
  OrderedMutex statusLock{LockRank::kStatus};           // guards `status`
  std::deque<std::unique_ptr<ReadRequest>> requests;
  std::vector<int32_t> finished;  // request ids of finished reads
  YDB_Status status;
};

class YDB_ASync {
 public:
  // Thread states.
  static constexpr int32_t kStateRunning = -1;
  static constexpr int32_t kStateEnded = 1;
  static constexpr int32_t kStateRecordFailed = 2;
  static constexpr int32_t kStateLoopError = 3;

  // Starts the thread at once.
  YDB_ASync(bool commitApply, YDB_SyncShared& shared, std::shared_ptr<NewsList> feed, uint32_t cacheMb);
  // Asks the loop to stop and waits for it.
  ~YDB_ASync();
  YDB_ASync(const YDB_ASync&) = delete;
  YDB_ASync& operator=(const YDB_ASync&) = delete;

  // kMountBusy while a prepared model exists; else prepares a fresh model
  // for the database at `path` as `machine` sees it and asks the loop to
  // mount it; 1.
  int32_t RequestMount(const std::string& machine, const std::string& path, uint32_t identityLow,
                       uint32_t identityHigh, int32_t keepOpenMode);
  // -1 while a prepared model exists; else asks the loop to check the
  // header for a change (and to mount again on one); 1.
  int32_t RequestChangeCheck(const std::string& machine);
  // One record read under the thread's lock: -1 without an engine, the
  // engine's answer, kMountFailed when the read raised an error.
  int32_t ReadRecord(void* destination, uint64_t size, uint64_t locator);
  // The mounted model, once; none while busy or after a failed mount.
  std::unique_ptr<EngineData> TakeEngineData();
  // The summary of the mounted database and the cache's statistics block;
  // nullopt when nothing is mounted.
  std::optional<std::vector<uint64_t>> GetMountInfo(DB_Info& destination);
  // Installs the new feed list (none: no list) and closes a mounted
  // database without writing; the close's answer, or -1 when nothing was
  // mounted (an engine that a failed mount left open is closed as well).
  // `timeout`: give up (answering kMountBusy, nothing changed)
  // when the thread's lock cannot be had in time; none waits as long as it
  // takes.
  int32_t Unmount(std::shared_ptr<NewsList> feed,
                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);

  bool IsBusy() const { return busy_.load(); }
  bool Mounted() const { return mounted_.load(); }
  bool Ended() const { return ended_.load(); }
  int32_t ThreadState() const { return threadState_.load(); }
  double MountTime() const { return mountTime_.load(); }
  // The status refresh time of the last change check that found nothing
  // new, cleared by this call; 0 when none.
  double TakeStatusRefreshTime() { return statusRefreshTime_.exchange(0.0); }
  void RequestStop() { stop_.store(true); }
  uint32_t PassCount() const { return passCount_.load(); }
  uint32_t MountCount() const { return mountCount_.load(); }
  uint32_t ChangeCheckCount() const { return changeCheckCount_.load(); }

  // The feed list the thread loads into (under the thread's lock).
  std::shared_ptr<NewsList> Feed();

  // For tests: a function the loop calls after each pass, outside its locks.
  void SetPassHookForTesting(std::function<void()> hook);

 private:
  void Execute();
  void Pass(bool& idle);
  void Mount();
  void ServeReads();
  void StampMountTime();
  void PublishStatus(int32_t mountResult, const std::string& path, const MountTableSlots* slots);
  bool FileLooksMountable() const;

  // Fixed at construction.
  const bool commitApply_;
  YDB_SyncShared& shared_;
  const uint32_t cacheMb_;

  OrderedMutex lock_{LockRank::kMountThread};  // C

  std::atomic<int32_t> threadState_{0};
  std::atomic<bool> ended_{false};
  std::atomic<bool> stop_{false};
  std::atomic<uint32_t> passCount_{0};
  std::atomic<uint32_t> mountCount_{0};
  std::atomic<uint32_t> changeCheckCount_{0};
  std::atomic<double> statusRefreshTime_{0.0};
  std::atomic<double> mountTime_{0.0};
  std::atomic<bool> changeCheckRequested_{false};
  std::atomic<bool> mounted_{false};
  std::atomic<bool> busy_{false};
  std::atomic<bool> mountRequested_{false};

  // Guarded by C.
  std::string mountLog_;
  int32_t keepOpenMode_ = 1;
  std::shared_ptr<NewsList> feed_;
  std::unique_ptr<EngineData> prepared_;
  bool preparedMounted_ = false;
  FileConnectionControl location_;
  std::string path_;
  uint32_t identityLow_ = 0;
  uint32_t identityHigh_ = 0;
  std::unique_ptr<YDB_DataBaseEngine> engine_;
  int32_t lastMountResult_ = 0;
  bool lastMountFailed_ = false;
  std::function<void()> passHook_;

  std::thread thread_;
};

}  // namespace qv
