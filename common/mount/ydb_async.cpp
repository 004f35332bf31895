#include "common/mount/ydb_async.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <mutex>
#include <new>
#include <system_error>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/database_file_look.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "common/mount/news_list.h"
#include "common/records/dynamic_data.h"
#include "common/records/port_name_table.h"
#include "common/settings/file_connection_control.h"
#include "platform/parallel_jobs.h"

namespace qv {

namespace {

constexpr int kHistoryRecordsPerPass = 3;

// What a caught exception leaves behind: what was being done, on which
// database, and the exception's own text.
Status CaughtStatus(const std::string& path, const std::string& what, const char* text) {
  return Status(StatusCode::kIo, path, what).WithReason(text);
}

std::shared_ptr<Clock> ClockOrSystem(std::shared_ptr<Clock> clock) {
  if (clock) return clock;
  // The process's clock outlives every thread: no owner to share.
  return std::shared_ptr<Clock>(std::shared_ptr<Clock>(), &SystemClock());
}

}  // namespace

// Everything the thread touches. The thread's step and the YDB_ASync
// handle own it together, so a thread left to finish alone never touches
// freed memory.
struct YDB_ASync::Core {
  Core(bool commitApply_, std::shared_ptr<YDB_SyncShared> shared_, std::shared_ptr<NewsList> feed_,
       uint32_t cacheMb_, MountThreadOptions options)
      : commitApply(commitApply_),
        shared(std::move(shared_)),
        cacheMb(cacheMb_),
        clock(ClockOrSystem(std::move(options.clock))),
        makeEngine(std::move(options.makeEngine)),
        feed(std::move(feed_)) {}

  ~Core() {
    // Nothing runs on the engine any more; a database still open is closed
    // without writing.
    try {
      if (engine) engine->Close(true);
    } catch (...) {
      // A destructor has no one to answer; the file closes with the engine.
    }
  }

  bool Step();
  void FreeHandedChains();
  void Pass(bool& idle);
  void ChangeCheck();
  // Looks at the file at the path against the database mounted and keeps
  // what it found in databaseChange; answers what it found.
  DatabaseFileState NoteDatabaseChange();
  void LoadFeed(bool& idle);
  // byChangeCheck: the mount of a change check, not one the user asked for.
  void Mount(bool byChangeCheck = false);
  void ServeReads();
  void StampMountTime();
  void PublishStatus(int32_t mountResult, const std::string& statusPath, const MountTableSlots* slots);
  bool FileLooksMountable() const;
  int LoadFeedHistory(uint64_t locator, uint32_t words, int most);
  // Keeps a caught failure in the status record and its mount log, and in
  // the thread's mount log when the caller holds C. Never throws.
  void RecordFailure(const Status& failure, bool holdsLockC) noexcept;

  // Fixed at construction.
  const bool commitApply;
  const std::shared_ptr<YDB_SyncShared> shared;
  const uint32_t cacheMb;
  const std::shared_ptr<Clock> clock;
  const std::function<std::shared_ptr<YDB_DataBaseEngine>()> makeEngine;

  OrderedMutex lock{LockRank::kMountThread};  // C

  std::atomic<int32_t> threadState{0};
  std::atomic<bool> ended{false};
  std::atomic<uint32_t> passCount{0};
  std::atomic<uint32_t> mountCount{0};
  std::atomic<uint32_t> changeCheckCount{0};
  std::atomic<double> statusRefreshTime{0.0};
  std::atomic<double> mountTime{0.0};
  std::atomic<bool> changeCheckRequested{false};
  std::atomic<bool> mounted{false};
  std::atomic<bool> busy{false};
  std::atomic<bool> mountRequested{false};

  // Chains handed over to be freed (FreeLater); a lock of its own, taken
  // alone and briefly.
  std::mutex handedLock;
  std::vector<std::unique_ptr<DynamicData>> handed;

  // Guarded by C.
  std::string mountLog;
  int32_t keepOpenMode = 1;
  std::shared_ptr<NewsList> feed;
  std::unique_ptr<EngineData> prepared;
  bool preparedMounted = false;
  FileConnectionControl location;
  std::string path;
  uint32_t identityLow = 0;
  uint32_t identityHigh = 0;
  std::shared_ptr<YDB_DataBaseEngine> engine;
  int32_t lastMountResult = 0;
  bool lastMountFailed = false;
  // The identity of the database mounted (0 before a mount), and what the
  // change checks found at the path against it (YDB_Status::databaseChange).
  uint64_t mountedIdentity = 0;
  DatabaseFileState databaseChange = DatabaseFileState::kSame;
  std::function<void()> passHook;
};

// ---- the handle ----

YDB_ASync::YDB_ASync(bool commitApply, std::shared_ptr<YDB_SyncShared> shared, std::shared_ptr<NewsList> feed,
                     uint32_t cacheMb, MountThreadOptions options)
    : core_(std::make_shared<Core>(commitApply, std::move(shared), std::move(feed), cacheMb, std::move(options))) {
  // Held by the thread's step: when the worker drops the step (its thread
  // has ended), the thread is marked ended and its share of the core goes.
  struct EndMark {
    explicit EndMark(std::shared_ptr<Core> c) : core(std::move(c)) {}
    EndMark(const EndMark&) = delete;
    EndMark& operator=(const EndMark&) = delete;
    ~EndMark() {
      core->ended.store(true);
      core->threadState.store(kStateEnded);
    }
    const std::shared_ptr<Core> core;
  };
  auto mark = std::make_shared<EndMark>(core_);
  worker_.Start([mark](const std::atomic<bool>&) { return mark->core->Step(); }, "qv-mount");
  worker_.Wake();  // the first pass marks the thread running
}

YDB_ASync::~YDB_ASync() { Stop(kStopBound); }

bool YDB_ASync::Stop(std::chrono::milliseconds bound) {
  // A worker already stopped answers true at once; whether a thread left
  // to finish alone has ended since is the end mark's to say.
  return worker_.Stop(bound) && core_->ended.load();
}

void YDB_ASync::Wake() { worker_.Wake(); }

void YDB_ASync::FreeLater(std::unique_ptr<DynamicData> chain) {
  if (!chain) return;
  try {
    std::lock_guard<std::mutex> h(core_->handedLock);
    core_->handed.push_back(std::move(chain));
  } catch (const std::bad_alloc&) {
    // No room to hand it over: it goes here and now.
    DynamicData::FreeChain(std::move(chain));
    return;
  }
  worker_.Wake();
}

bool YDB_ASync::IsBusy() const { return core_->busy.load(); }
bool YDB_ASync::Mounted() const { return core_->mounted.load(); }
bool YDB_ASync::Ended() const { return core_->ended.load(); }
int32_t YDB_ASync::ThreadState() const { return core_->threadState.load(); }
double YDB_ASync::MountTime() const { return core_->mountTime.load(); }
double YDB_ASync::TakeStatusRefreshTime() { return core_->statusRefreshTime.exchange(0.0); }
uint32_t YDB_ASync::PassCount() const { return core_->passCount.load(); }
uint32_t YDB_ASync::MountCount() const { return core_->mountCount.load(); }
uint32_t YDB_ASync::ChangeCheckCount() const { return core_->changeCheckCount.load(); }
Clock& YDB_ASync::TimeSource() const { return *core_->clock; }

std::shared_ptr<NewsList> YDB_ASync::Feed() {
  std::lock_guard<OrderedMutex> c(core_->lock);
  return core_->feed;
}

void YDB_ASync::SetPassHookForTesting(std::function<void()> hook) {
  std::lock_guard<OrderedMutex> c(core_->lock);
  core_->passHook = std::move(hook);
}

int32_t YDB_ASync::RequestMount(const std::string& machine, const std::string& path, uint32_t identityLow,
                                uint32_t identityHigh, int32_t keepOpenMode) {
  Core& core = *core_;
  {
    std::lock_guard<OrderedMutex> c(core.lock);
    if (core.prepared) return kMountBusy;
    try {
      core.location.SetLocation(path, machine);
      auto model = std::make_unique<EngineData>(*core.clock);
      SetModelLocation(*model, core.location);
      core.prepared = std::move(model);
      core.preparedMounted = false;
      core.path = path;
      core.identityLow = identityLow;
      core.identityHigh = identityHigh;
      core.keepOpenMode = keepOpenMode;
      core.busy.store(true);
      core.mountRequested.store(true);
    } catch (const std::exception& e) {
      core.prepared.reset();
      core.RecordFailure(CaughtStatus(path, "preparing a mount", e.what()), true);
      return kMountFailed;
    }
  }
  worker_.Wake();
  return 1;
}

int32_t YDB_ASync::RequestChangeCheck(const std::string& machine) {
  Core& core = *core_;
  {
    std::lock_guard<OrderedMutex> c(core.lock);
    if (core.prepared) return -1;
    try {
      core.location.SetLocation(core.path, machine);
      auto model = std::make_unique<EngineData>(*core.clock);
      SetModelLocation(*model, core.location);
      core.prepared = std::move(model);
      core.preparedMounted = false;
      core.changeCheckRequested.store(true);
    } catch (const std::exception& e) {
      core.prepared.reset();
      core.RecordFailure(CaughtStatus(core.path, "preparing a change check", e.what()), true);
      return kMountFailed;
    }
  }
  worker_.Wake();
  return 1;
}

int32_t YDB_ASync::ReadRecord(void* destination, uint64_t size, uint64_t locator) {
  Core& core = *core_;
  try {
    std::lock_guard<OrderedMutex> c(core.lock);
    if (!core.engine) return -1;
    try {
      const int32_t rc = core.engine->ReadRecord(destination, size, locator);
      core.engine->ConfigureCache(core.cacheMb, 0, "");
      return rc;
    } catch (const std::exception& e) {
      core.RecordFailure(CaughtStatus(core.path, "reading a record", e.what()), true);
      return kMountFailed;
    }
  } catch (const std::exception& e) {
    core.RecordFailure(CaughtStatus("", "reading a record", e.what()), false);
    return kNothingMounted;
  }
}

std::unique_ptr<EngineData> YDB_ASync::TakeEngineData() {
  Core& core = *core_;
  if (core.busy.load()) return nullptr;
  std::lock_guard<OrderedMutex> c(core.lock);
  // Only a successfully mounted model is handed out; the fresh model of a
  // pending change check stays with the thread.
  if (!core.preparedMounted) return nullptr;
  core.preparedMounted = false;
  return std::move(core.prepared);
}

std::optional<std::vector<uint64_t>> YDB_ASync::GetMountInfo(DB_Info& destination) {
  Core& core = *core_;
  std::lock_guard<OrderedMutex> c(core.lock);
  if (!core.mounted.load() || !core.engine || !core.engine->Info()) return std::nullopt;
  destination = *core.engine->Info();
  return core.engine->Cache().Statistics(nullptr);
}

int32_t YDB_ASync::Unmount(std::shared_ptr<NewsList> feed, std::optional<std::chrono::milliseconds> timeout) {
  Core& core = *core_;
  int32_t rc = -1;
  {
    std::unique_lock<OrderedMutex> c(core.lock, std::defer_lock);
    if (timeout) {
      if (!c.try_lock_for(*timeout)) return kUnmountTimedOut;
    } else {
      c.lock();
    }
    core.feed = std::move(feed);
    if (!core.mounted.load()) {
      // A failed mount may have left the engine open (the loader keeps it
      // open after a failed segment read): close it, or the next mount of
      // another database would be refused as "another database is open".
      if (core.engine && core.engine->IsOpen()) core.engine->Close(true);
    } else {
      rc = core.engine ? core.engine->Close(true) : -1;
      // The process-wide port names were the unmounted database's.
      CopyPortMappings(nullptr);
      core.mounted.store(false);
      core.lastMountFailed = false;
      core.mountedIdentity = 0;
      core.databaseChange = DatabaseFileState::kSame;
      core.StampMountTime();
    }
  }
  worker_.Wake();
  return rc;
}

// ---- the thread ----

void YDB_ASync::Core::StampMountTime() {
  // Strictly increasing, so that two mounts within one clock tick still
  // show as a change to the user-interface thread.
  double now = clock->Now().Value();
  const double before = mountTime.load();
  if (now <= before) now = before + 1e-9;
  mountTime.store(now);
}

void YDB_ASync::Core::RecordFailure(const Status& failure, bool holdsLockC) noexcept {
  try {
    std::lock_guard<OrderedMutex> s(shared->statusLock);
    const std::string text = failure.Text();
    // A failure that repeats (every read of a dead share) is logged once, so
    // the log does not grow with each attempt.
    if (!shared->status.failure.IsOk() && shared->status.failure.Text() == text) return;
    const std::string line = ". " + text;
    if (holdsLockC) AppendMountLogLine(mountLog, line);
    shared->status.failure = failure;
    AppendMountLogLine(shared->status.mountLog, line);
  } catch (...) {
    // Out of memory while keeping the text: the caller's code still says
    // what failed.
  }
}

void YDB_ASync::Core::FreeHandedChains() {
  std::vector<std::unique_ptr<DynamicData>> chains;
  {
    std::lock_guard<std::mutex> h(handedLock);
    chains.swap(handed);
  }
  // A chain is freed node after node; the chains (the devices' and the
  // users') go side by side.
  RunInParallel(chains.size(), ParallelThreads(chains.size()),
                [&](std::size_t index, std::size_t) { DynamicData::FreeChain(std::move(chains[index])); });
}

bool YDB_ASync::Core::Step() {
  int32_t notStarted = 0;
  threadState.compare_exchange_strong(notStarted, kStateRunning);
  ++passCount;
  FreeHandedChains();
  bool idle = true;
  Status failure;
  std::string where;  // the database path, read under C
  std::function<void()> hook;
  try {
    std::lock_guard<OrderedMutex> c(lock);
    std::lock_guard<OrderedMutex> a(shared->requestLock);
    hook = passHook;
    where = path;
    Pass(idle);
  } catch (const std::exception& e) {
    failure = CaughtStatus(where, "a pass of the mount thread", e.what());
  } catch (...) {
    failure = CaughtStatus(where, "a pass of the mount thread", "an exception of unknown type");
  }
  if (!failure.IsOk()) {
    threadState.store(kStateLoopError);
    try {
      std::lock_guard<OrderedMutex> c(lock);
      RecordFailure(failure, true);
    } catch (...) {
      RecordFailure(failure, false);
    }
    // Sleep until the next request rather than fail again at once.
    idle = true;
  }
  if (hook) hook();
  return !idle;
}

void YDB_ASync::Core::Pass(bool& idle) {
  if (mountRequested.load()) {
    Mount();
    mountRequested.store(false);
    idle = false;
    return;
  }
  if (mounted.load() && changeCheckRequested.load()) {
    ChangeCheck();
    changeCheckRequested.store(false);
    // Reads queued meanwhile and the feed wait for the next pass.
    idle = false;
    return;
  }
  LoadFeed(idle);
  if (!shared->requests.empty()) ServeReads();
}

void YDB_ASync::Core::LoadFeed(bool& idle) {
  if (!mounted.load() || !feed || !engine) return;
  {
    std::lock_guard<OrderedMutex> f(feed->Mutex());
    if (!feed->NeedsLoad()) return;
  }
  uint64_t locator;
  uint32_t words;
  {
    std::lock_guard<OrderedMutex> s(shared->statusLock);
    locator = shared->status.newestHistoryLocator;
    words = shared->status.newestHistorySize;
  }
  const int read = LoadFeedHistory(locator, words, kHistoryRecordsPerPass);
  if (keepOpenMode != 2) engine->CloseFile(false);
  if (read > 0) idle = false;
}

int YDB_ASync::Core::LoadFeedHistory(uint64_t locator, uint32_t words, int most) {
  int read = 0;
  if (LoadHistory(*feed, *engine, locator, words, most, &read) == kHistoryError) {
    Status failure;
    {
      std::lock_guard<OrderedMutex> f(feed->Mutex());
      failure = feed->lastFailure;
    }
    RecordFailure(failure, true);
  }
  return read;
}

void YDB_ASync::Core::ChangeCheck() {
  // Counted once what the check found is published (and the mount it
  // started has ended): whoever sees the count move sees its outcome.
  struct CountAtEnd {
    std::atomic<uint32_t>& count;
    ~CountAtEnd() { ++count; }
  } counted{changeCheckCount};
  int32_t changed;
  if (lastMountFailed && (!engine || !engine->Info())) {
    // The last mount failed before the header could be read: try again once
    // the file looks like a database.
    changed = FileLooksMountable() ? 1 : -35;
  } else {
    changed = engine ? engine->CheckChanged() : -35;
  }
  // A damaged file is mounted again only when its header changed (that
  // mount fails and keeps the model); the state says damaged either way.
  const bool damaged = engine && mountedIdentity != 0 && NoteDatabaseChange() == DatabaseFileState::kDamaged;
  if (changed > 0) {
    // The engine may have rewritten records in place: cached units whose
    // segment changed must not serve the new mount.
    if (engine) engine->InvalidateCache(false);
    busy.store(true);
    Mount(true);
    return;
  }
  prepared.reset();
  preparedMounted = false;
  statusRefreshTime.store(clock->Now().Value());
  PublishStatus(lastMountResult > 0 ? lastMountResult : 0, path, nullptr);
  if (changed == -35 || damaged) StampMountTime();
}

DatabaseFileState YDB_ASync::Core::NoteDatabaseChange() {
  // The model shows the database mounted: when the file at the path is no
  // longer that database, the console says so rather than go on showing the
  // model as ready. Another database is mounted by the change check and
  // said to have replaced this one (Mount).
  DatabaseFileLook look;
  const Status opened = engine->LookAtFile([&](File& file) { look = LookAtDatabaseFile(file, mountedIdentity); });
  if (!opened) look.state = opened.Code() == StatusCode::kNotFound ? DatabaseFileState::kMoved
                                                                    : DatabaseFileState::kUnreadable;
  if (look.state == DatabaseFileState::kMoved || look.state == DatabaseFileState::kDamaged) {
    databaseChange = look.state;
  } else if (look.state == DatabaseFileState::kSame && databaseChange != DatabaseFileState::kReplaced) {
    databaseChange = DatabaseFileState::kSame;
  }
  return look.state;
}

void YDB_ASync::Core::ServeReads() {
  auto& queue = shared->requests;
  for (auto it = queue.begin(); it != queue.end();) {
    ReadRequest& request = **it;
    if (request.done) {
      ++it;
      continue;
    }
    if (request.cancelled || request.cancelledByOwner) {
      it = queue.erase(it);
      continue;
    }
    if (request.size > kMaxQueuedReadBytes) {
      request.result = kQueuedReadTooLarge;
    } else {
      try {
        request.buffer.assign(request.size, 0);
        request.result = engine ? engine->ReadRecord(request.buffer.data(), request.size, request.locator) : -1;
      } catch (const std::exception& e) {
        request.result = kMountFailed;
        RecordFailure(CaughtStatus(path, "a queued read", e.what()), true);
      }
    }
    request.done = true;
    if (engine) engine->ConfigureCache(cacheMb, 0, "");
    try {
      std::lock_guard<OrderedMutex> b(shared->finishedLock);
      shared->finished.push_back(request.requestId);
    } catch (const std::exception& e) {
      threadState.store(kStateRecordFailed);
      RecordFailure(CaughtStatus(path, "recording a finished read", e.what()), true);
    }
    ++it;
  }
}

bool YDB_ASync::Core::FileLooksMountable() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  return !error && size >= kYdbHeaderSize;
}

void YDB_ASync::Core::PublishStatus(int32_t mountResult, const std::string& statusPath,
                                    const MountTableSlots* slots) {
  YDB_Status next;
  {
    std::lock_guard<OrderedMutex> s(shared->statusLock);
    next = shared->status;
  }
  next.Fill(engine.get(), mountResult, statusPath);
  next.databaseChange = databaseChange;
  if (slots) std::copy(slots->begin(), slots->end(), next.tableIndexes.begin());
  std::lock_guard<OrderedMutex> s(shared->statusLock);
  shared->status = std::move(next);
}

void YDB_ASync::Core::Mount(bool byChangeCheck) {
  const bool wasMounted = mounted.load();
  busy.store(true);
  mounted.store(false);
  int32_t result = kMountFailed;
  MountOutcome outcome;
  if (!prepared) {
    // Nothing to mount into: the status keeps the mount's own code.
    std::lock_guard<OrderedMutex> s(shared->statusLock);
    shared->status.lastMountCode = result;
  } else {
    try {
      {
        // The failure of an earlier mount or read is history now; one caught
        // during this mount (a history load's) stays.
        std::lock_guard<OrderedMutex> s(shared->statusLock);
        shared->status.failure = Status();
      }
      if (!engine && makeEngine) engine = makeEngine();
      if (!engine) engine = std::make_shared<YDB_DataBaseEngine>();
      engine->SetKeepOpen(keepOpenMode);
      mountLog.clear();
      MountOptions options;
      options.applyCommits = commitApply;
      options.identityLow = identityLow;
      options.identityHigh = identityHigh;
      result = MountModel(*engine, *prepared, location, options, mountLog, outcome);
      if (result > 0) {
        // The feed's window follows the database's last scan.
        const uint32_t modelLatest = prepared->store.lastScanTimeTag;
        bool widen = false;
        if (feed) {
          std::lock_guard<OrderedMutex> f(feed->Mutex());
          widen = !TimeTag::FromRaw(feed->latestScan).IsSet() || TimeTagBefore(feed->latestScan, modelLatest);
        }
        if (widen) {
          feed->SetLatestScan(modelLatest);
          LoadFeedHistory(prepared->store.scanHistoryLocator, prepared->store.scanHistoryWords, 1);
        }
        preparedMounted = true;
        mounted.store(true);
        // Another identity than the database mounted before: the file at the
        // path was replaced, which the console says until the user mounts.
        const uint64_t identity = prepared->databaseIdentity;
        if (!byChangeCheck) {
          databaseChange = DatabaseFileState::kSame;
        } else if (mountedIdentity != 0 && identity != mountedIdentity) {
          databaseChange = DatabaseFileState::kReplaced;
        } else if (databaseChange != DatabaseFileState::kReplaced) {
          databaseChange = DatabaseFileState::kSame;
        }
        mountedIdentity = identity;
      } else {
        AppendMountLogLine(mountLog, ". Mount failed with code " + std::to_string(result) +
                                         (wasMounted ? "; the mounted model stays" : ""));
      }

      engine->ConfigureCache(cacheMb, 0, "");
      YDB_Status next;
      {
        std::lock_guard<OrderedMutex> s(shared->statusLock);
        next = shared->status;
      }
      next.Fill(engine.get(), result > 0 ? result : 0, path);
      std::copy(outcome.slots.begin(), outcome.slots.end(), next.tableIndexes.begin());
      if (result > 0) {
        next.newestHistoryLocator = prepared->store.scanHistoryLocator;
        next.newestHistorySize = prepared->store.scanHistoryWords;
      }
      next.lastMountCode = result;
      next.mountLog = mountLog;
      next.databaseChange = databaseChange;
      {
        std::lock_guard<OrderedMutex> s(shared->statusLock);
        shared->status = std::move(next);
      }
      mountLog += ". " + MountLogTimeText();
      if (keepOpenMode != 2) engine->CloseFile(true);
    } catch (const std::exception& e) {
      const Status failure = CaughtStatus(path, "mounting", e.what());
      result = kMountFailed;
      preparedMounted = false;
      mounted.store(false);
      try {
        mountLog += "Mount error at: " + MountLogTimeText() + ": " + failure.Text() + "\n";
        PublishStatus(0, path, &outcome.slots);
        std::lock_guard<OrderedMutex> s(shared->statusLock);
        shared->status.lastMountCode = result;
        shared->status.failure = failure;
        shared->status.mountLog = mountLog;
      } catch (...) {
        RecordFailure(failure, true);
      }
    }
  }
  if (result <= 0) {
    // The prepared model is partial: it is never handed over. A failed
    // re-mount of the mounted database keeps that database mounted.
    prepared.reset();
    preparedMounted = false;
    if (wasMounted) mounted.store(true);
  }
  lastMountResult = result;
  lastMountFailed = result <= 0;
  StampMountTime();
  // Counted once the mount has ended, as a change check is.
  ++mountCount;
  busy.store(false);
}

}  // namespace qv
