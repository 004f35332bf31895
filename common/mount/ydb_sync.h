// YDB_Sync: the console's access object for its database. It owns the mount
// thread (YDB_ASync), asks it for mounts and change checks, collects a
// finished mount into the console's long-lived model, posts finished queued
// reads as orders to the main window, answers the state questions from the
// mount status record, holds the event feed, and stops the thread at exit.
//
// Created by the console's settings object with what it needs from the
// console: the commit-apply switch, the cache limit and where finished queued
// reads go (the main window hands in a poster of its orders; it may be
// empty); tests also hand in a clock and an engine maker
// (MountThreadOptions). The console's model is passed to each call that
// needs it.
//
// Thread-safety: every member is called on the user-interface thread. It
// never holds two of the shared locks at once; status questions take only
// the status lock, so they never wait for a mount. Orders are posted from
// Poll only, that is on the user-interface thread.
//
// Polling: Poll runs on every tick of the main window's order timer. It
// collects a finished mount, posts finished reads, notices a mount that the
// thread made by itself (after a change of the file), and at most every
// poll interval (10 s by the thread's clock) asks the thread to check the
// header for a change.
//
// Stopping: Stop and the destructor wait for the thread at most
// kStopBound. A thread stuck in a read is left to finish alone with what it
// co-owns (the shared state, the engine, the prepared model, the feed), so
// the console's exit never hangs on a dead network file system.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/mount/ydb_async.h"
#include "common/mount/ydb_status.h"

namespace qv {

class EngineData;
class NewsList;
struct DB_Info;

// Takes the ids of finished queued reads; answers false while it cannot take
// them (the console's order queue still holds orders), and they wait for the
// next poll.
using FinishedReadPoster = std::function<bool(const std::vector<int32_t>& requestIds)>;

class YDB_Sync {
 public:
  // The order posted for each finished queued read (group 0, data = the
  // request id).
  static constexpr int32_t kFinishedReadCommand = 16385;
  static constexpr int32_t kPollIntervalSeconds = 10;
  // Stop and the destructor wait at most this long for the thread (100
  // times 2 ms).
  static constexpr std::chrono::milliseconds kStopBound{200};

  YDB_Sync(bool commitApply, uint32_t cacheMb, FinishedReadPoster poster, MountThreadOptions options = {});
  ~YDB_Sync();
  YDB_Sync(const YDB_Sync&) = delete;
  YDB_Sync& operator=(const YDB_Sync&) = delete;

  // 0 while a mount is pending. Otherwise asks the thread to mount the
  // database of the model's location (its path as given, the model's
  // machine name), keeping the file open as the model's "YDB_KeepAlive"
  // setting says, and answers the thread's answer. A request for another
  // database than the mounted one unmounts it first and starts a new feed.
  int32_t RequestMount(const EngineData& model, uint32_t identityLow, uint32_t identityHigh);
  int32_t RequestMount(const std::string& path, const std::string& machine, uint32_t identityLow,
                       uint32_t identityHigh, int32_t keepOpenMode = 1);
  // 0 while no mount is pending or the thread is busy. Otherwise takes the
  // mounted model, if any, into `model` (AdoptFrom; a failed mount hands
  // none over, so the model stays as it was; the nodes replaced are freed
  // on the mount thread) and marks the status changed; 1. The model's
  // service settings are read with the mounted database's identity, so that
  // settings stored for another database stay unread. A model of a database
  // that replaced the mounted one at its path (YDB_Status::databaseChange)
  // is marked so (EngineData::databaseReplaced): it takes no commit until
  // the user mounts a database.
  int32_t CollectMount(EngineData* model);
  int32_t Unmount();
  // 0 when nothing is mounted, else 1 (see the header paragraph).
  int32_t Poll(EngineData* model, bool forced);
  void PostFinishedReads();
  // A synchronous read through the thread (waits for its current pass):
  // kNothingMounted when nothing is mounted, else YDB_ASync::ReadRecord.
  int32_t ReadRecord(void* destination, uint64_t size, uint64_t locator);
  // Whether the thread ended within kStopBound; it is unmounted either way
  // when its lock can be had within that bound. Queued reads are dropped.
  bool Stop();

  // Queued reads: the thread reads and Poll posts kFinishedReadCommand with
  // the id. TakeRead hands out a finished read (and forgets it).
  void QueueRead(uint64_t locator, uint32_t size, int32_t requestId);
  std::optional<ReadRequest> TakeRead(int32_t requestId);
  void CancelRead(int32_t requestId);

  std::optional<std::vector<uint64_t>> GetMountInfo(DB_Info& destination);

  // ---- state ----
  int32_t StateImageIndex() const;
  bool TakeStatusChanged();
  void ClearStatusChanged() { statusChanged_ = false; }
  // The new-data flag: set by a collect, cleared once the views were redrawn.
  bool NewData() const { return statusChanged_; }
  uint32_t StateCode() const;
  bool HasWarning() const;
  std::string StateText(std::string_view separator) const;
  bool CommitFilePending() const;
  YDB_Status Status() const;
  YDB_MountState MountState() const { return YDB_MountState{mounted_, mountPending_}; }
  bool IsMounted() const { return mounted_; }
  // Counts the mounts taken over and given up (every CollectMount that
  // answered 1, an Unmount's too): a caller that held records of the model
  // across a wait (a modal box) compares it to know they are gone.
  uint64_t MountGeneration() const { return generation_; }
  bool IsMountPending() const { return mountPending_; }
  bool PathChanged() const { return pathChanged_; }
  // The collected model's last scan as the console shows it.
  double ModelTime() const { return modelTime_; }
  double LastCollectedMountTime() const { return lastCollectedMountTime_; }
  // When Poll last asked for a change check (or a collect stamped it).
  double LastCheckRequestTime() const { return lastCheckRequest_; }
  std::shared_ptr<NewsList> Feed() const { return feed_; }

  YDB_ASync& Thread() { return *thread_; }

 private:
  bool pathChanged_ = false;
  double lastCheckRequest_ = 0.0;
  double lastCollectedMountTime_ = 0.0;
  double modelTime_ = 0.0;
  int32_t pollInterval_ = kPollIntervalSeconds;
  std::string machine_;
  std::shared_ptr<NewsList> feed_;
  std::shared_ptr<YDB_SyncShared> shared_;
  FinishedReadPoster poster_;
  bool mountPending_ = false;
  bool statusChanged_ = false;
  bool mounted_ = false;
  uint64_t generation_ = 0;
  std::unique_ptr<YDB_ASync> thread_;
};

}  // namespace qv
