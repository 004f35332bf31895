#include "common/mount/ydb_sync.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <utility>

#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/mount/news_list.h"

namespace qv {

YDB_Sync::YDB_Sync(bool commitApply, uint32_t cacheMb, FinishedReadPoster poster, MountThreadOptions options)
    : feed_(std::make_shared<NewsList>()), shared_(std::make_shared<YDB_SyncShared>()), poster_(std::move(poster)) {
  shared_->status.Clear();
  thread_ = std::make_unique<YDB_ASync>(commitApply, shared_, feed_, cacheMb, std::move(options));
}

YDB_Sync::~YDB_Sync() {
  // A thread that does not end within the bound keeps what it co-owns and
  // ends alone when its read returns.
  thread_->Stop(kStopBound);
  thread_.reset();
  feed_.reset();
}

int32_t YDB_Sync::RequestMount(const EngineData& model, uint32_t identityLow, uint32_t identityHigh) {
  return RequestMount(model.location.databasePath, model.senderName, identityLow, identityHigh,
                      model.RegistrySettings().KeepOpenMode());
}

int32_t YDB_Sync::RequestMount(const std::string& path, const std::string& machine, uint32_t identityLow,
                               uint32_t identityHigh, int32_t keepOpenMode) {
  if (mountPending_) return 0;
  machine_ = machine;
  {
    std::lock_guard<OrderedMutex> s(shared_->statusLock);
    pathChanged_ = path != shared_->status.path;
  }
  if (pathChanged_ && mounted_) {
    feed_ = std::make_shared<NewsList>();
    thread_->Unmount(feed_);
    mounted_ = false;
  } else if (pathChanged_) {
    feed_ = std::make_shared<NewsList>();
    thread_->Unmount(feed_);
  }
  mountPending_ = true;
  const int32_t rc = thread_->RequestMount(machine, path, identityLow, identityHigh, keepOpenMode);
  if (rc <= 0) mountPending_ = false;
  return rc;
}

int32_t YDB_Sync::CollectMount(EngineData* model) {
  if (!mountPending_ || thread_->IsBusy()) return 0;
  if (std::unique_ptr<EngineData> taken = thread_->TakeEngineData(); taken && model) {
    // The service settings that the take-over reads are those stored for
    // this database: settings whose "YDB_ID" names another are not read.
    uint64_t identity = 0;
    bool replaced = false;
    {
      std::lock_guard<OrderedMutex> s(shared_->statusLock);
      static_assert(sizeof identity == sizeof shared_->status.databaseIdentity);
      std::memcpy(&identity, &shared_->status.databaseIdentity, sizeof identity);
      replaced = shared_->status.databaseChange == DatabaseFileState::kReplaced;
    }
    taken->RegistrySettings().SetIdentity(static_cast<uint32_t>(identity), static_cast<uint32_t>(identity >> 32));
    // The nodes replaced are freed on the mount thread: this thread shows
    // the new model without waiting for them.
    auto [devices, users] = model->TakeNodeChains();
    model->AdoptFrom(*taken);
    // A database that took the place of the one the user mounted is shown,
    // but takes no change until the user mounts it.
    model->databaseReplaced = replaced;
    thread_->FreeLater(std::move(devices));
    thread_->FreeLater(std::move(users));
    modelTime_ = model->store.lastScan;
  }
  lastCollectedMountTime_ = thread_->MountTime();
  lastCheckRequest_ = lastCollectedMountTime_;
  mounted_ = thread_->Mounted();
  statusChanged_ = true;
  mountPending_ = false;
  ++generation_;
  return 1;
}

int32_t YDB_Sync::Unmount() {
  mountPending_ = true;
  feed_ = std::make_shared<NewsList>();
  const int32_t rc = thread_->Unmount(feed_);
  CollectMount(nullptr);
  std::lock_guard<OrderedMutex> s(shared_->statusLock);
  shared_->status.Clear();
  return rc;
}

int32_t YDB_Sync::Poll(EngineData* model, bool forced) {
  CollectMount(model);
  if (!mounted_) return 0;
  PostFinishedReads();
  if (thread_->MountTime() != lastCollectedMountTime_) {
    // The thread mounted again by itself, or lost the file.
    mountPending_ = true;
    CollectMount(model);
  }
  const double now = thread_->TimeSource().Now().Value();
  // Whole seconds, counted from milliseconds so that a fraction lost in the
  // date-time's representation does not shorten an interval by a second.
  const auto seconds = std::llround((now - lastCheckRequest_) * 86400.0 * 1000.0) / 1000;
  if (!forced && seconds <= pollInterval_) return 1;
  const std::string& machine = model ? model->senderName : machine_;
  thread_->RequestChangeCheck(machine.empty() ? machine_ : machine);
  lastCheckRequest_ = now;
  return 1;
}

void YDB_Sync::PostFinishedReads() {
  if (!poster_) return;
  std::lock_guard<OrderedMutex> b(shared_->finishedLock);
  if (shared_->finished.empty() || !poster_(shared_->finished)) return;
  shared_->finished.clear();
}

int32_t YDB_Sync::ReadRecord(void* destination, uint64_t size, uint64_t locator) {
  if (!mounted_) return kNothingMounted;
  return thread_->ReadRecord(destination, size, locator);
}

bool YDB_Sync::Stop() {
  // One bound for the whole stop: the wait for the thread and for its locks.
  const auto deadline = std::chrono::steady_clock::now() + kStopBound;
  const auto left = [&] {
    return std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                       deadline - std::chrono::steady_clock::now()));
  };
  const bool ended = thread_->Stop(kStopBound);
  {
    std::unique_lock<OrderedMutex> a(shared_->requestLock, std::defer_lock);
    if (a.try_lock_for(left())) shared_->requests.clear();
  }
  thread_->Unmount(nullptr, left());
  mounted_ = false;
  feed_.reset();
  return ended;
}

void YDB_Sync::QueueRead(uint64_t locator, uint32_t size, int32_t requestId) {
  auto request = std::make_unique<ReadRequest>();
  request->locator = locator;
  request->size = size;
  request->requestId = requestId;
  {
    std::lock_guard<OrderedMutex> a(shared_->requestLock);
    shared_->requests.push_back(std::move(request));
  }
  thread_->Wake();
}

std::optional<ReadRequest> YDB_Sync::TakeRead(int32_t requestId) {
  std::lock_guard<OrderedMutex> a(shared_->requestLock);
  for (auto it = shared_->requests.begin(); it != shared_->requests.end(); ++it) {
    if ((*it)->requestId == requestId && (*it)->done) {
      ReadRequest taken = std::move(**it);
      shared_->requests.erase(it);
      return taken;
    }
  }
  return std::nullopt;
}

void YDB_Sync::CancelRead(int32_t requestId) {
  std::lock_guard<OrderedMutex> a(shared_->requestLock);
  for (auto it = shared_->requests.begin(); it != shared_->requests.end();) {
    if ((*it)->requestId == requestId) {
      it = shared_->requests.erase(it);
    } else {
      ++it;
    }
  }
}

std::optional<std::vector<uint64_t>> YDB_Sync::GetMountInfo(DB_Info& destination) {
  return thread_->GetMountInfo(destination);
}

YDB_Status YDB_Sync::Status() const {
  std::lock_guard<OrderedMutex> s(shared_->statusLock);
  return shared_->status;
}

int32_t YDB_Sync::StateImageIndex() const { return Status().StateImageIndex(MountState()); }

bool YDB_Sync::TakeStatusChanged() {
  if (thread_->TakeStatusRefreshTime() != 0.0) return true;
  return statusChanged_;
}

uint32_t YDB_Sync::StateCode() const { return Status().StateCode(MountState()); }

bool YDB_Sync::HasWarning() const { return Status().HasWarning(MountState()); }

std::string YDB_Sync::StateText(std::string_view separator) const {
  return Status().StateText(separator, MountState());
}

bool YDB_Sync::CommitFilePending() const { return Status().CommitFilePending(MountState()); }

}  // namespace qv
