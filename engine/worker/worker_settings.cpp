#include "engine/worker/worker_settings.h"

#include <cmath>
#include <exception>

namespace qv {
namespace {

constexpr double kSecondsPerDay = 86400.0;

int64_t WholeSeconds(DateTime time) { return static_cast<int64_t>(std::floor(time.Value() * kSecondsPerDay + 1e-6)); }

}  // namespace

WorkerSettings::WorkerSettings() { domain_.SetDefaults(); }

template <typename Body>
void WorkerSettings::Guarded(Body&& body) const {
  std::lock_guard guard(lock_);
  try {
    body();
  } catch (const std::exception&) {
    ++exceptionCount_;
  }
}

void WorkerSettings::SetDevice(const DynamicData* record) {
  Guarded([&] {
    if (record != nullptr) {
      device_ = *record;
    } else {
      device_.SetDefaults();
    }
    device_.nextSlot = 0;
    before_ = device_;
  });
}

void WorkerSettings::SetDomain(const DomainWorkGroup* domain) {
  Guarded([&] {
    if (domain != nullptr) {
      domain_ = *domain;
    } else {
      domain_.SetDefaults();
    }
    domain_.nextSlot = 0;
  });
}

void WorkerSettings::ResetDevice() {
  Guarded([&] {
    device_ = before_;
    basicChanges_ = 0;
    identityChanges_ = 0;
    updated_ = 0;
  });
}

void WorkerSettings::SetBasic(const DynamicDataBasic& part) {
  Guarded([&] { device_.basic = part; });
}

void WorkerSettings::SetPlus(const DynamicDataPlus& part) {
  Guarded([&] { device_.plus = part; });
}

void WorkerSettings::ChangeDevice(const std::function<void(DynamicData&)>& change) {
  Guarded([&] { change(device_); });
}

void WorkerSettings::ChangeDomain(const std::function<void(DomainWorkGroup&)>& change) {
  Guarded([&] { change(domain_); });
}

void WorkerSettings::ChangeImages(const std::function<void(DynamicData&)>& change) {
  Guarded([&] {
    change(device_);
    change(before_);
  });
}

void WorkerSettings::SetLogText(const std::string& log) {
  Guarded([&] { logText_ = log; });
}

std::string WorkerSettings::LogText() const {
  std::string copy;
  Guarded([&] { copy = logText_; });
  return copy;
}

void WorkerSettings::SetDeadline(DateTime time) {
  Guarded([&] { deadline_ = time; });
}

DateTime WorkerSettings::Deadline() const {
  DateTime copy;
  Guarded([&] { copy = deadline_; });
  return copy;
}

void WorkerSettings::SetStartTime(DateTime time) {
  Guarded([&] { startTime_ = time; });
}

DateTime WorkerSettings::StartTime() const {
  DateTime copy;
  Guarded([&] { copy = startTime_; });
  return copy;
}

void WorkerSettings::ExtendDeadline(int hours, int minutes, int seconds, int milliseconds) {
  const double span = ((hours * 60.0 + minutes) * 60.0 + seconds + milliseconds / 1000.0) / kSecondsPerDay;
  Guarded([&] { deadline_ = DateTime(deadline_.Value() + span); });
}

int64_t WorkerSettings::RunSeconds(DateTime now) const {
  int64_t seconds = 0;
  Guarded([&] { seconds = WholeSeconds(now) - WholeSeconds(startTime_); });
  return seconds;
}

bool WorkerSettings::IsTimedOut(DateTime now) {
  bool timedOut = false;
  Guarded([&] {
    if (deadline_.Value() != 0 && startTime_.Value() != 0) {
      timedOut = deadline_ < now;
      return;
    }
    startTime_ = now;
    deadline_ = DateTime(now.Value() + 60.0 / kSecondsPerDay);
  });
  return timedOut;
}

void WorkerSettings::CopyFrom(const WorkerSettings& other) {
  if (&other == this) return;
  Guarded([&] {
    std::lock_guard otherGuard(other.lock_);
    basicChanges_ = other.basicChanges_;
    identityChanges_ = other.identityChanges_;
    updated_ = other.updated_;
    values_ = other.values_;
    deadline_ = other.deadline_;
    startTime_ = other.startTime_;
    logText_ = other.logText_;
    device_ = other.device_;
    device_.nextSlot = 0;
    before_ = device_;
    domain_ = other.domain_;
    domain_.nextSlot = 0;
  });
}

DynamicData WorkerSettings::Device() const {
  std::lock_guard guard(lock_);
  return DynamicData(device_);
}

DynamicData WorkerSettings::Before() const {
  std::lock_guard guard(lock_);
  return DynamicData(before_);
}

DomainWorkGroup WorkerSettings::Domain() const {
  std::lock_guard guard(lock_);
  return DomainWorkGroup(domain_);
}

void WorkerSettings::SetChangeCounts(int32_t basic, int32_t identity) {
  Guarded([&] {
    basicChanges_ = basic;
    identityChanges_ = identity;
  });
}

int32_t WorkerSettings::BasicChanges() const {
  std::lock_guard guard(lock_);
  return basicChanges_;
}

int32_t WorkerSettings::IdentityChanges() const {
  std::lock_guard guard(lock_);
  return identityChanges_;
}

void WorkerSettings::SetUpdated(bool updated) {
  Guarded([&] { updated_ = updated ? 1 : 0; });
}

bool WorkerSettings::Updated() const {
  std::lock_guard guard(lock_);
  return updated_ != 0;
}

int32_t WorkerSettings::ExceptionCount() const {
  std::lock_guard guard(lock_);
  return exceptionCount_;
}

void WorkerSettings::SetValues(const Values& values) {
  Guarded([&] { values_ = values; });
}

WorkerSettings::Values WorkerSettings::GetValues() const {
  std::lock_guard guard(lock_);
  return values_;
}

}  // namespace qv
