#include "common/mount/ydb_async.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <exception>
#include <new>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"
#include "common/records/port_name_table.h"
#include "platform/date_time.h"

namespace qv {

namespace {

constexpr auto kIdleSleep = std::chrono::milliseconds(5);
constexpr int kHistoryRecordsPerPass = 3;

}  // namespace

YDB_ASync::YDB_ASync(bool commitApply, YDB_SyncShared& shared, std::shared_ptr<NewsList> feed, uint32_t cacheMb)
    : commitApply_(commitApply), shared_(shared), cacheMb_(cacheMb), feed_(std::move(feed)) {
  thread_ = std::thread([this] { Execute(); });
}

YDB_ASync::~YDB_ASync() {
  stop_.store(true);
  if (thread_.joinable()) thread_.join();
  if (engine_) engine_->Close(true);
}

std::shared_ptr<NewsList> YDB_ASync::Feed() {
  std::lock_guard<OrderedMutex> c(lock_);
  return feed_;
}

void YDB_ASync::SetPassHookForTesting(std::function<void()> hook) {
  std::lock_guard<OrderedMutex> c(lock_);
  passHook_ = std::move(hook);
}

int32_t YDB_ASync::RequestMount(const std::string& machine, const std::string& path, uint32_t identityLow,
                                uint32_t identityHigh, int32_t keepOpenMode) {
  std::lock_guard<OrderedMutex> c(lock_);
  if (prepared_) return kMountBusy;
  try {
    location_.SetLocation(path, machine);
    auto model = std::make_unique<EngineData>();
    SetModelLocation(*model, location_);
    prepared_ = std::move(model);
    preparedMounted_ = false;
    path_ = path;
    identityLow_ = identityLow;
    identityHigh_ = identityHigh;
    keepOpenMode_ = keepOpenMode;
    busy_.store(true);
    mountRequested_.store(true);
    return 1;
  } catch (const std::exception&) {
    prepared_.reset();
    return kMountFailed;
  }
}

int32_t YDB_ASync::RequestChangeCheck(const std::string& machine) {
  std::lock_guard<OrderedMutex> c(lock_);
  if (prepared_) return -1;
  location_.SetLocation(path_, machine);
  auto model = std::make_unique<EngineData>();
  SetModelLocation(*model, location_);
  prepared_ = std::move(model);
  preparedMounted_ = false;
  changeCheckRequested_.store(true);
  return 1;
}

int32_t YDB_ASync::ReadRecord(void* destination, uint64_t size, uint64_t locator) {
  try {
    std::lock_guard<OrderedMutex> c(lock_);
    if (!engine_) return -1;
    try {
      const int32_t rc = engine_->ReadRecord(destination, size, locator);
      engine_->ConfigureCache(cacheMb_, 0, "");
      return rc;
    } catch (const std::exception&) {
      return kMountFailed;
    }
  } catch (const std::exception&) {
    return kNothingMounted;
  }
}

std::unique_ptr<EngineData> YDB_ASync::TakeEngineData() {
  if (busy_.load()) return nullptr;
  std::lock_guard<OrderedMutex> c(lock_);
  // Only a successfully mounted model is handed out; the fresh model of a
  // pending change check stays with the thread.
  if (!preparedMounted_) return nullptr;
  preparedMounted_ = false;
  return std::move(prepared_);
}

std::optional<std::vector<uint64_t>> YDB_ASync::GetMountInfo(DB_Info& destination) {
  std::lock_guard<OrderedMutex> c(lock_);
  if (!mounted_.load() || !engine_ || !engine_->Info()) return std::nullopt;
  destination = *engine_->Info();
  return engine_->Cache().Statistics(nullptr);
}

int32_t YDB_ASync::Unmount(std::shared_ptr<NewsList> feed, std::optional<std::chrono::milliseconds> timeout) {
  std::unique_lock<OrderedMutex> c(lock_, std::defer_lock);
  if (timeout) {
    if (!c.try_lock_for(*timeout)) return kMountBusy;
  } else {
    c.lock();
  }
  feed_ = std::move(feed);
  if (!mounted_.load()) {
    // A failed mount may have left the engine open (the loader keeps it open
    // after a failed segment read): close it, or the next mount of another
    // database would be refused as "another database is open".
    if (engine_ && engine_->IsOpen()) engine_->Close(true);
    return -1;
  }
  const int32_t rc = engine_ ? engine_->Close(true) : -1;
  // The process-wide port names were the unmounted database's.
  CopyPortMappings(nullptr);
  mounted_.store(false);
  lastMountFailed_ = false;
  StampMountTime();
  return rc;
}

void YDB_ASync::StampMountTime() {
  // Strictly increasing, so that two mounts within one clock tick still
  // show as a change to the user-interface thread.
  double now = DateTime::Now().Value();
  const double before = mountTime_.load();
  if (now <= before) now = before + 1e-9;
  mountTime_.store(now);
}

void YDB_ASync::Execute() {
  threadState_.store(kStateRunning);
  while (!stop_.load()) {
    ++passCount_;
    bool idle = true;
    std::function<void()> hook;
    try {
      std::lock_guard<OrderedMutex> c(lock_);
      std::lock_guard<OrderedMutex> a(shared_.requestLock);
      hook = passHook_;
      Pass(idle);
    } catch (const std::exception&) {
      threadState_.store(kStateLoopError);
    }
    if (hook) hook();
    if (idle) std::this_thread::sleep_for(kIdleSleep);
  }
  ended_.store(true);
  threadState_.store(kStateEnded);
}

void YDB_ASync::Pass(bool& idle) {
  if (mountRequested_.load()) {
    Mount();
    mountRequested_.store(false);
    idle = false;
    return;
  }
  if (!mounted_.load() || !changeCheckRequested_.load()) {
    bool feedNeeds = false;
    if (mounted_.load() && feed_ && engine_) {
      std::lock_guard<OrderedMutex> f(feed_->Mutex());
      feedNeeds = feed_->NeedsLoad();
    }
    if (feedNeeds) {
      uint64_t locator;
      uint32_t words;
      {
        std::lock_guard<OrderedMutex> s(shared_.statusLock);
        locator = shared_.status.newestHistoryLocator;
        words = shared_.status.newestHistorySize;
      }
      int read = 0;
      LoadHistory(*feed_, *engine_, locator, words, kHistoryRecordsPerPass, &read);
      if (keepOpenMode_ != 2) engine_->CloseFile(false);
      if (read > 0) idle = false;
    }
    if (!shared_.requests.empty()) ServeReads();
    return;
  }

  ++changeCheckCount_;
  int32_t changed;
  if (lastMountFailed_ && (!engine_ || !engine_->Info())) {
    // The last mount failed before the header could be read: try again once
    // the file looks like a database.
    changed = FileLooksMountable() ? 1 : -35;
  } else {
    changed = engine_ ? engine_->CheckChanged() : -35;
  }
  if (changed > 0) {
    // The engine may have rewritten records in place: cached units whose
    // segment changed must not serve the new mount.
    if (engine_) engine_->InvalidateCache(false);
    busy_.store(true);
    Mount();
    idle = false;
  } else {
    prepared_.reset();
    preparedMounted_ = false;
    statusRefreshTime_.store(DateTime::Now().Value());
    PublishStatus(lastMountResult_ > 0 ? lastMountResult_ : 0, path_, nullptr);
    if (changed == -35) StampMountTime();
  }
  changeCheckRequested_.store(false);
}

void YDB_ASync::ServeReads() {
  auto& queue = shared_.requests;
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
      request.result = -1;
    } else {
      try {
        request.buffer.assign(request.size, 0);
        request.result = engine_ ? engine_->ReadRecord(request.buffer.data(), request.size, request.locator) : -1;
      } catch (const std::exception&) {
        request.result = kMountFailed;
      }
    }
    request.done = true;
    if (engine_) engine_->ConfigureCache(cacheMb_, 0, "");
    try {
      std::lock_guard<OrderedMutex> b(shared_.finishedLock);
      shared_.finished.push_back(request.requestId);
    } catch (const std::exception&) {
      threadState_.store(kStateRecordFailed);
    }
    ++it;
  }
}

bool YDB_ASync::FileLooksMountable() const {
  std::error_code error;
  const auto size = std::filesystem::file_size(path_, error);
  return !error && size >= kYdbHeaderSize;
}

void YDB_ASync::PublishStatus(int32_t mountResult, const std::string& path, const MountTableSlots* slots) {
  YDB_Status next;
  {
    std::lock_guard<OrderedMutex> s(shared_.statusLock);
    next = shared_.status;
  }
  next.Fill(engine_.get(), mountResult, path);
  if (slots) std::copy(slots->begin(), slots->end(), next.tableIndexes.begin());
  std::lock_guard<OrderedMutex> s(shared_.statusLock);
  shared_.status = std::move(next);
}

void YDB_ASync::Mount() {
  ++mountCount_;
  const bool wasMounted = mounted_.load();
  mounted_.store(false);
  busy_.store(true);
  int32_t result = kMountFailed;
  MountOutcome outcome;
  if (prepared_) {
    try {
      if (!engine_) engine_ = std::make_unique<YDB_DataBaseEngine>();
      engine_->SetKeepOpen(keepOpenMode_);
      mountLog_.clear();
      MountOptions options;
      options.applyCommits = commitApply_;
      options.identityLow = identityLow_;
      options.identityHigh = identityHigh_;
      result = MountModel(*engine_, *prepared_, location_, options, mountLog_, outcome);
      if (result > 0) {
        // The feed's window follows the database's last scan.
        const uint32_t modelLatest = prepared_->store.lastScanTimeTag;
        bool widen = false;
        if (feed_) {
          std::lock_guard<OrderedMutex> f(feed_->Mutex());
          widen = !TimeTag::FromRaw(feed_->latestScan).IsSet() || TimeTagBefore(feed_->latestScan, modelLatest);
        }
        if (widen) {
          feed_->SetLatestScan(modelLatest);
          LoadHistory(*feed_, *engine_, prepared_->store.scanHistoryLocator, prepared_->store.scanHistoryWords, 1);
        }
        preparedMounted_ = true;
        mounted_.store(true);
      } else {
        AppendMountLogLine(mountLog_, ". Mount failed with code " + std::to_string(result) +
                                          (wasMounted ? "; the mounted model stays" : ""));
      }

      engine_->ConfigureCache(cacheMb_, 0, "");
      YDB_Status next;
      {
        std::lock_guard<OrderedMutex> s(shared_.statusLock);
        next = shared_.status;
      }
      next.Fill(engine_.get(), result > 0 ? result : 0, path_);
      std::copy(outcome.slots.begin(), outcome.slots.end(), next.tableIndexes.begin());
      if (result > 0) {
        next.newestHistoryLocator = prepared_->store.scanHistoryLocator;
        next.newestHistorySize = prepared_->store.scanHistoryWords;
      }
      next.mountLog = mountLog_;
      {
        std::lock_guard<OrderedMutex> s(shared_.statusLock);
        shared_.status = std::move(next);
      }
      mountLog_ += ". " + MountLogTimeText();
      if (keepOpenMode_ != 2) engine_->CloseFile(true);
    } catch (const std::exception&) {
      mountLog_ += "Mount error at: " + MountLogTimeText();
      result = kMountFailed;
      preparedMounted_ = false;
      mounted_.store(false);
    }
  }
  if (result <= 0) {
    // The prepared model is partial: it is never handed over. A failed
    // re-mount of the mounted database keeps that database mounted.
    prepared_.reset();
    preparedMounted_ = false;
    if (wasMounted) mounted_.store(true);
  }
  lastMountResult_ = result;
  lastMountFailed_ = result <= 0;
  StampMountTime();
  busy_.store(false);
}

}  // namespace qv
