// WorkerSettings: what one scan worker needs of the model, copied in by the
// worker management before the worker starts, and what the worker produces
// for the record (the new basic and plus parts of its device image, the
// change counts, its published log and its deadline).
//
// Every operation takes the object's lock; an exception inside one raises
// the exception count, releases the lock and leaves what was written before
// the fault. The service thread reads a worker's settings only through
// CopyFrom into a snapshot of its own: it takes the snapshot's lock first and
// the worker's second, and the snapshot's lock belongs to the service thread
// alone, so the order cannot deadlock.
//
// Thread-safety: safe for concurrent use.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "platform/date_time.h"

namespace qv {

// Option word bits of the settings block that the worker reads.
inline constexpr uint32_t kWorkerOptionRegistryUser = 1u << 3;
inline constexpr uint32_t kWorkerOptionNoSoftwareAudit = 1u << 14;
inline constexpr uint32_t kWorkerOptionIgnoreGhostUsers = 1u << 16;
// Discovery word bit: a device without record is typed by its server bits.
inline constexpr uint32_t kWorkerDiscoveryServerTypes = 1u << 4;

class WorkerSettings {
 public:
  WorkerSettings();
  WorkerSettings(const WorkerSettings&) = delete;
  WorkerSettings& operator=(const WorkerSettings&) = delete;

  // Copies the record into the device image (null: the record defaults),
  // clears its chain link and copies it into the before image.
  void SetDevice(const DynamicData* record);
  // Copies the domain into the domain image (null: the domain defaults).
  void SetDomain(const DomainWorkGroup* domain);
  // The before image over the device image; both change counts and the
  // updated flag cleared.
  void ResetDevice();
  void SetBasic(const DynamicDataBasic& part);
  void SetPlus(const DynamicDataPlus& part);
  // Runs `change` on the device image under the lock.
  void ChangeDevice(const std::function<void(DynamicData&)>& change);
  // Runs `change` on the domain image under the lock.
  void ChangeDomain(const std::function<void(DomainWorkGroup&)>& change);
  // Runs `change` on the device image and on the before image.
  void ChangeImages(const std::function<void(DynamicData&)>& change);

  void SetLogText(const std::string& log);
  std::string LogText() const;
  void SetDeadline(DateTime time);
  DateTime Deadline() const;
  void SetStartTime(DateTime time);
  DateTime StartTime() const;
  void ExtendDeadline(int hours, int minutes, int seconds, int milliseconds);
  // Whole seconds of `now` minus whole seconds of the start time.
  int64_t RunSeconds(DateTime now) const;
  // With deadline and start time set: whether `now` is past the deadline.
  // Otherwise start time := now, deadline := now + 1 minute, and false.
  bool IsTimedOut(DateTime now);
  // Under this object's lock, reading `other` under its lock, copies the
  // counts, words, times, log text and the device and domain images.
  void CopyFrom(const WorkerSettings& other);

  // Copies of the images, taken under the lock.
  DynamicData Device() const;
  DynamicData Before() const;
  DomainWorkGroup Domain() const;

  void SetChangeCounts(int32_t basic, int32_t identity);
  int32_t BasicChanges() const;
  int32_t IdentityChanges() const;
  void SetUpdated(bool updated);
  bool Updated() const;
  int32_t ExceptionCount() const;

  // Values the worker management sets before the worker starts.
  struct Values {
    uint32_t discoveryWord = 0;
    int32_t pingAttempts = 1;
    int32_t pingTimeoutMs = 1000;
    uint32_t ipv6First = 0;
    uint32_t hostVersionCode = 0;
    uint32_t workerTime = 60;
    std::string deviceText;
    uint32_t optionWord = 0;
  };
  void SetValues(const Values& values);
  Values GetValues() const;

 private:
  // Runs `body` under the lock; an exception raises the exception count.
  template <typename Body>
  void Guarded(Body&& body) const;

  mutable std::mutex lock_;
  DynamicData device_;
  DynamicData before_;
  DomainWorkGroup domain_;
  DateTime startTime_;
  DateTime deadline_;
  std::string logText_;
  uint8_t updated_ = 0;
  mutable int32_t exceptionCount_ = 0;
  int32_t basicChanges_ = 0;
  int32_t identityChanges_ = 0;
  Values values_;
};

}  // namespace qv
