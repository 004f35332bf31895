#include "engine/worker/computer_finder.h"

#include <exception>
#include <utility>

#include "common/records/audit_records.h"

namespace qv {

std::shared_ptr<ComputerFinder> ComputerFinder::Create(std::shared_ptr<NetworkDevices2> node, TimeTag scanStamp,
                                                       std::shared_ptr<WorkerSettings> settings,
                                                       WorkerEnvironment environment) {
  return std::shared_ptr<ComputerFinder>(
      new ComputerFinder(std::move(node), scanStamp, std::move(settings), std::move(environment)));
}

ComputerFinder::ComputerFinder(std::shared_ptr<NetworkDevices2> node, TimeTag scanStamp,
                               std::shared_ptr<WorkerSettings> settings, WorkerEnvironment environment)
    : node_(std::move(node)), settings_(std::move(settings)), env_(std::move(environment)), scanStamp_(scanStamp) {
  domainAtIntake_.SetDefaults();
  requestedDomain_.SetDefaults();
}

ComputerFinder::~ComputerFinder() {
  queryLines_.clear();
  // Only a worker that finished hands its records back itself; one that
  // stopped early leaves them to their other owners (a record is freed
  // when its last owner lets go, never under a call in flight).
  if (GetRunLevel() == 99) {
    if (audit_ != nullptr && audit_.use_count() == 1) audit_->Clean();
  }
}

void ComputerFinder::Resume() {
  std::unique_lock guard(pauseLock_);
  if (!started_ && !waiting_) {
    started_ = true;
    // The job holds the worker: whoever lets it go, it ends on live data.
    const std::shared_ptr<WorkerPool>& pool = env_.pool != nullptr ? env_.pool : WorkerPool::Shared();
    pool->Run([self = shared_from_this()] { self->Execute(); },
              [self = shared_from_this(), jobEnd = jobEnd_]() mutable {
                self->Finish();
                self.reset();  // the last owner may be this job: the worker ends here then
                {
                  std::lock_guard done(jobEnd->lock);
                  jobEnd->done = true;
                }
                jobEnd->wake.notify_all();
              });
    return;
  }
  ++resumeCount_;
  waiting_ = false;
  pauseWake_.notify_all();
}

void ComputerFinder::Release() {
  std::unique_lock guard(pauseLock_);
  released_ = true;
  waiting_ = false;
  settings_.reset();
  if (parked_) {
    parked_ = false;
    ended_ = true;
  }
  pauseWake_.notify_all();
}

void ComputerFinder::Abandon() {
  stop_.store(1);
  std::unique_lock guard(pauseLock_);
  abandoned_ = true;
  if (parked_) {
    parked_ = false;
    waiting_ = false;
    ended_ = true;
  }
  pauseWake_.notify_all();
}

bool ComputerFinder::WaitUntilEnded(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  {
    std::unique_lock guard(pauseLock_);
    if (!started_) return true;
    if (!pauseWake_.wait_until(guard, end, [&] { return ended_; })) return false;
  }
  std::unique_lock guard(jobEnd_->lock);
  return jobEnd_->wake.wait_until(guard, end, [&] { return jobEnd_->done; });
}

bool ComputerFinder::WaitUntilPaused(std::chrono::milliseconds timeout) {
  std::unique_lock guard(pauseLock_);
  return pauseWake_.wait_for(guard, timeout, [&] { return waiting_ || ended_; });
}

bool ComputerFinder::Ended() const {
  std::lock_guard guard(pauseLock_);
  return ended_;
}

int ComputerFinder::GetRunLevel() const {
  std::lock_guard guard(levelLock_);
  return runLevel_;
}

void ComputerFinder::SetRunLevel(int level) {
  {
    std::lock_guard guard(levelLock_);
    runLevel_ = level;
  }
  if (env_.onRunLevel) env_.onRunLevel(level);
}

void ComputerFinder::SetStop(int32_t value) {
  stop_.store(value);
  std::lock_guard guard(pauseLock_);
  pauseWake_.notify_all();
}

void ComputerFinder::Signal() {
  if (env_.wake) env_.wake();
}

template <typename Step>
bool ComputerFinder::Guarded(Step step) {
  try {
    step();
    return true;
  } catch (const std::exception& e) {
    const int level = GetRunLevel();
    if (node_ != nullptr) node_->SetState(level);
    log_ += ". Error at Runlevel " + std::to_string(level) + ": " + e.what() + ". ";
    wmi_.reset();
    audit_.reset();
    node_.reset();
  } catch (...) {
    log_ += ". Unhandled Worker thread exception!";
  }
  return false;
}

void ComputerFinder::Execute() {
  if (!Guarded([this] { ScanDevice(); })) scanEnd_ = ScanEnd::kEnd;
}

void ComputerFinder::Finish() {
  // The thread is the pool's again: whoever sees level 99 and starts the
  // next worker finds it idle.
  bool park = scanEnd_ == ScanEnd::kPark;
  if (scanEnd_ == ScanEnd::kReachLevel99) park = Guarded([this] { SetRunLevel(99); });
  {
    std::lock_guard guard(pauseLock_);
    if (park && !released_ && !abandoned_) {
      parked_ = true;
      waiting_ = true;
    } else {
      waiting_ = false;
      ended_ = true;
    }
  }
  pauseWake_.notify_all();
  Signal();
}

bool ComputerFinder::WaitForAnswer(WorkerRequest request) {
  std::unique_lock guard(pauseLock_);
  requestFlags_.fill(0);
  requestFlags_[static_cast<size_t>(request)] = 1;
  requestAnswer_ = -1;
  const uint64_t seen = resumeCount_;
  waiting_ = true;
  guard.unlock();
  pauseWake_.notify_all();
  Signal();
  guard.lock();
  pauseWake_.wait(guard, [&] { return resumeCount_ != seen || abandoned_ || stop_.load() > 0; });
  waiting_ = false;
  bool pending = false;
  for (uint8_t flag : requestFlags_) pending = pending || flag != 0;
  lastRequestUnanswered_ = pending;
  requestFlags_.fill(0);
  requestUser_ = nullptr;
  requestPassword_ = nullptr;
  requestRecord_ = nullptr;
  requestDomainRecord_ = nullptr;
  if (pending) requestAnswer_ = -1;
  return !pending && requestAnswer_ >= 0;
}

// ---------------------------------------------------------------------------
// The worker's requests.

const DynamicData* ComputerFinder::RequestDevice(const std::string& name) {
  {
    std::lock_guard guard(pauseLock_);
    requestText_ = name;
  }
  return WaitForAnswer(WorkerRequest::kDeviceByName) ? &requestedDevice_ : nullptr;
}

const DynamicData* ComputerFinder::RequestUser(const std::string& name, int32_t domainId) {
  {
    std::lock_guard guard(pauseLock_);
    requestText_ = name;
    requestId_ = domainId;
  }
  return WaitForAnswer(WorkerRequest::kUserByName) ? &requestedUser_ : nullptr;
}

const DomainWorkGroup* ComputerFinder::RequestDomain(int32_t id) {
  lastRequestUnanswered_ = false;
  if (settings_ != nullptr) {
    const DomainWorkGroup own = settings_->Domain();
    if (own.id != 0 && own.id == id) {
      requestedDomain_ = own;
      return &requestedDomain_;
    }
  }
  {
    std::lock_guard guard(pauseLock_);
    requestId_ = id;
    requestText_.clear();
  }
  return WaitForAnswer(WorkerRequest::kDomain) ? &requestedDomain_ : nullptr;
}

const DomainWorkGroup* ComputerFinder::RequestDomainByName(const std::string& name) {
  if (settings_ != nullptr) {
    const DomainWorkGroup own = settings_->Domain();
    if (own.id != 0 && own.Name() == name) {
      requestedDomain_ = own;
      return &requestedDomain_;
    }
  }
  {
    std::lock_guard guard(pauseLock_);
    requestId_ = 0;
    requestText_ = name;
  }
  return WaitForAnswer(WorkerRequest::kDomain) ? &requestedDomain_ : nullptr;
}

bool ComputerFinder::RequestLoginName(int32_t id) {
  {
    std::lock_guard guard(pauseLock_);
    requestId_ = id;
  }
  return WaitForAnswer(WorkerRequest::kLoginName);
}

bool ComputerFinder::RequestAuditDue() { return WaitForAnswer(WorkerRequest::kAuditDue); }

int ComputerFinder::RequestCredentials(int32_t id, int32_t purpose, LoginUse use, std::u16string* user,
                                       std::u16string* password, const DynamicData* record,
                                       const DomainWorkGroup* domain) {
  {
    std::lock_guard guard(pauseLock_);
    requestId_ = id;
    requestPurpose_ = purpose;
    requestUse_ = use;
    requestUser_ = user;
    requestPassword_ = password;
    requestRecord_ = record;
    requestDomainRecord_ = domain;
  }
  WaitForAnswer(WorkerRequest::kCredentials);
  std::lock_guard guard(pauseLock_);
  return requestAnswer_;
}

// ---------------------------------------------------------------------------
// The answering side.

bool ComputerFinder::HasPendingRequest() const { return PendingRequest() != WorkerRequest::kNone; }

uint64_t ComputerFinder::AnswerCount() const {
  std::lock_guard guard(pauseLock_);
  return resumeCount_;
}

WorkerRequest ComputerFinder::PendingRequest() const {
  std::lock_guard guard(pauseLock_);
  for (size_t i = 0; i < requestFlags_.size(); ++i) {
    if (requestFlags_[i] != 0) return static_cast<WorkerRequest>(i);
  }
  return WorkerRequest::kNone;
}

std::string ComputerFinder::RequestText() const {
  std::lock_guard guard(pauseLock_);
  return requestText_;
}

int32_t ComputerFinder::RequestId() const {
  std::lock_guard guard(pauseLock_);
  return requestId_;
}

int32_t ComputerFinder::RequestPurpose() const {
  std::lock_guard guard(pauseLock_);
  return requestPurpose_;
}

LoginUse ComputerFinder::RequestUse() const {
  std::lock_guard guard(pauseLock_);
  return requestUse_;
}

const DynamicData* ComputerFinder::RequestRecord() const {
  std::lock_guard guard(pauseLock_);
  return requestRecord_;
}

const DomainWorkGroup* ComputerFinder::RequestDomainRecord() const {
  std::lock_guard guard(pauseLock_);
  return requestDomainRecord_;
}

namespace {

template <typename Write>
void Answer(std::mutex& lock, std::condition_variable& wake, std::array<uint8_t, 6>& flags, uint64_t& resumeCount,
            bool& waiting, Write&& write) {
  {
    std::lock_guard guard(lock);
    bool pending = false;
    for (uint8_t flag : flags) pending = pending || flag != 0;
    if (!pending) return;  // answered once: a second answer changes nothing
    write();
    flags.fill(0);
    ++resumeCount;
    waiting = false;
  }
  wake.notify_all();
}

}  // namespace

void ComputerFinder::AnswerDevice(const DynamicData* device) {
  Answer(pauseLock_, pauseWake_, requestFlags_, resumeCount_, waiting_, [&] {
    if (device != nullptr) requestedDevice_ = *device;
    requestedDevice_.nextSlot = 0;
    requestAnswer_ = device != nullptr ? 1 : -1;
  });
}

void ComputerFinder::AnswerUser(const DynamicData* user) {
  Answer(pauseLock_, pauseWake_, requestFlags_, resumeCount_, waiting_, [&] {
    if (user != nullptr) requestedUser_ = *user;
    requestedUser_.nextSlot = 0;
    requestAnswer_ = user != nullptr ? 1 : -1;
  });
}

void ComputerFinder::AnswerDomain(const DomainWorkGroup* domain) {
  Answer(pauseLock_, pauseWake_, requestFlags_, resumeCount_, waiting_, [&] {
    if (domain != nullptr) requestedDomain_ = *domain;
    requestedDomain_.nextSlot = 0;
    requestAnswer_ = domain != nullptr ? 1 : -1;
  });
}

void ComputerFinder::AnswerAuditDue(bool due) {
  Answer(pauseLock_, pauseWake_, requestFlags_, resumeCount_, waiting_, [&] { requestAnswer_ = due ? 1 : -1; });
}

void ComputerFinder::AnswerLoginName(const std::string* name) {
  Answer(pauseLock_, pauseWake_, requestFlags_, resumeCount_, waiting_, [&] {
    if (name != nullptr) requestText_ = *name;
    requestAnswer_ = name != nullptr ? 1 : -1;
  });
}

void ComputerFinder::AnswerCredentials(int result, const std::u16string* user, const std::u16string* password) {
  Answer(pauseLock_, pauseWake_, requestFlags_, resumeCount_, waiting_, [&] {
    if (user != nullptr && requestUser_ != nullptr) *requestUser_ = *user;
    if (password != nullptr && requestPassword_ != nullptr) *requestPassword_ = *password;
    requestAnswer_ = result;
  });
}

// ---------------------------------------------------------------------------
// Results.

std::string ComputerFinder::WorkerLog() const { return log_; }

int32_t ComputerFinder::AuditProgress() const {
  const std::shared_ptr<WorkerAuditRecord> audit = audit_;
  if (audit == nullptr || audit->record.result == nullptr) return 0;
  return std::atomic_ref<int32_t>(audit->record.result->progress).load(std::memory_order_relaxed);
}

void ComputerFinder::SetSnmpTextsForTest(const std::string& description, const std::string& name,
                                         const std::string& location, const std::string& domain,
                                         const std::string& memory) {
  snmpDescription_ = description;
  snmpName_ = name;
  snmpLocation_ = location;
  snmpDomain_ = domain;
  snmpMemory_ = memory;
}

void ComputerFinder::PublishLog() {
  if (settings_ != nullptr) settings_->SetLogText(log_);
}

bool ComputerFinder::HasRecord() const { return settings_ != nullptr && settings_->Before().recordId != 0; }

const PK_WMI_Common* ComputerFinder::AuditResult() const { return audit_ == nullptr ? nullptr : audit_->record.result; }

bool ComputerFinder::IsLaptop(uint32_t roleBits, const PK_WMI_Common* result) {
  if ((roleBits & (1u << 5)) != 0) return true;
  if (result == nullptr) return false;
  for (const PK_WMI_MemoryBlocks* module = result->memoryBlocks; module != nullptr; module = module->next) {
    if (module->formFactor == 12) return true;
  }
  return false;
}

}  // namespace qv
