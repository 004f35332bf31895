// ComputerFinder: the scan worker of one device. It runs ScanDevice once, on
// a thread of the environment's WorkerPool: ping, server information, login
// and WMI audit, SNMP, the audit intake that folds everything into the
// device's record image, and the device's monitors; its progress is the run
// level, a number that only grows (docs/scan_worker.md has the table).
//
// The worker never touches the model. What it needs beyond its
// WorkerSettings it asks for with a request: it stores the arguments, raises
// exactly one of six request flags, signals the environment's wake-up and
// waits. The service thread sees HasPendingRequest(), reads the arguments,
// answers with one Answer... call (which writes the answer, clears all six
// flags and wakes the worker once), or Resume()s it without an answer. At
// run level 99 the worker waits until it is released or abandoned; it waits
// without a thread: the pool has the thread back before level 99 is set, so
// the next worker the service thread starts reuses it.
//
// Ownership. The worker co-owns its node, its WorkerSettings and its
// interface-library records (std::shared_ptr), and its pool job holds the
// worker itself, so the engine may let a worker go at any moment (Release at
// 99, Abandon otherwise): the job runs to its end on objects that are still
// alive, and nothing it writes afterwards is read.
//
// Exceptions: nothing a device does escapes the thread. A std::exception
// ends the scan with ". Error at Runlevel N: <message>. " in the log, the
// run level in the node's state and the node and records dropped; anything
// else logs ". Unhandled Worker thread exception!".
//
// Thread-safety: the run level, the request protocol, Release, Abandon and
// the stop flag are safe from any thread; the other accessors are for the
// service thread while the worker waits (a request or level 99) or has ended.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/base/time_tag.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "engine/worker/network_devices2.h"
#include "engine/worker/worker_environment.h"
#include "engine/worker/worker_records.h"
#include "engine/worker/worker_settings.h"
#include "platform/date_time.h"

namespace qv {

class NetFunctions;
class SNMPConnector;
struct PK_WMI_Common;

// The six requests, in the order of their flags.
enum class WorkerRequest { kDeviceByName = 0, kDomain, kAuditDue, kCredentials, kLoginName, kUserByName, kNone };

// What a login resolution is for: each use resolves for itself.
enum class LoginUse { kWmi, kSnmp };

// Scan option bits (the record's, or the domain image's, option word).
inline constexpr uint32_t kScanOptionAudit = 1u << 0;
inline constexpr uint32_t kScanOptionSnmp = 1u << 4;

class ComputerFinder : public std::enable_shared_from_this<ComputerFinder> {
 public:
  // A worker that has not started (run level 0); Resume() starts it.
  static std::shared_ptr<ComputerFinder> Create(std::shared_ptr<NetworkDevices2> node, TimeTag scanStamp,
                                                std::shared_ptr<WorkerSettings> settings,
                                                WorkerEnvironment environment = {});
  ~ComputerFinder();
  ComputerFinder(const ComputerFinder&) = delete;
  ComputerFinder& operator=(const ComputerFinder&) = delete;

  // Wakes a worker that waits on a request without an answer (the request
  // then counts as unanswered); otherwise the first call hands the scan to
  // the pool.
  void Resume();
  // At 99: the settings pointer is cleared and the worker has ended.
  void Release();
  // Stop flag set; the worker ends by itself and nothing it writes
  // afterwards is read.
  void Abandon();
  // Tests and qvdiag: waits until the scan has ended (released at 99, or
  // returned without reaching it) and its pool job has let go of it.
  bool WaitUntilEnded(std::chrono::milliseconds timeout);
  // Waits until the worker waits (a pending request or level 99) or ended.
  bool WaitUntilPaused(std::chrono::milliseconds timeout);

  int GetRunLevel() const;
  void SetRunLevel(int level);
  void SetStop(int32_t value);
  int32_t Stop() const { return stop_.load(); }
  bool Ended() const;

  // --- Requests (the worker's side; each waits for its answer).
  const DynamicData* RequestDevice(const std::string& name);
  const DynamicData* RequestUser(const std::string& name, int32_t domainId);
  const DomainWorkGroup* RequestDomain(int32_t id);
  const DomainWorkGroup* RequestDomainByName(const std::string& name);
  bool RequestLoginName(int32_t id);
  bool RequestAuditDue();
  // Fills the user (and, when given, the password) buffer; the answer is
  // the source kind or -1. `record`/`domain`: whose login is the default.
  int RequestCredentials(int32_t id, int32_t purpose, LoginUse use, std::u16string* user, std::u16string* password,
                         const DynamicData* record, const DomainWorkGroup* domain);

  // --- Requests (the answering side).
  bool HasPendingRequest() const;
  WorkerRequest PendingRequest() const;
  // How many requests were answered or resumed so far: a change tells the
  // answering side that the request it saw is settled.
  uint64_t AnswerCount() const;
  std::string RequestText() const;
  int32_t RequestId() const;
  int32_t RequestPurpose() const;
  LoginUse RequestUse() const;
  const DynamicData* RequestRecord() const;
  const DomainWorkGroup* RequestDomainRecord() const;
  // Null: not found (answer -1).
  void AnswerDevice(const DynamicData* device);
  void AnswerUser(const DynamicData* user);
  void AnswerDomain(const DomainWorkGroup* domain);
  void AnswerAuditDue(bool due);
  void AnswerLoginName(const std::string* name);
  // The resolution's result; the buffers the worker gave are filled from
  // `user` and `password` when those are given.
  void AnswerCredentials(int result, const std::u16string* user, const std::u16string* password);

  // --- Results (read when the worker waits at 99 or has ended).
  std::string WorkerLog() const;
  const std::shared_ptr<NetworkDevices2>& Node() const { return node_; }
  const std::shared_ptr<WorkerSettings>& Settings() const { return settings_; }
  const std::shared_ptr<WorkerAuditRecord>& AuditRecord() const { return audit_; }
  TimeTag ScanStamp() const { return scanStamp_; }
  std::string DomainNameFound() const { return domainName_; }
  std::string UserName() const { return userName_; }
  std::string SystemName() const { return snmpName_; }
  std::string SystemDescription() const { return snmpDescription_; }
  std::string SystemLocation() const { return snmpLocation_; }
  std::string LanManagerDomain() const { return snmpDomain_; }
  std::string MemorySizeText() const { return snmpMemory_; }
  int32_t MonitorsRun() const { return monitorsRun_; }
  bool AuditSent() const { return auditSent_ != 0; }
  uint16_t AuditCode() const { return auditCode_; }
  int32_t WmiResultCode() const { return wmiResult_; }
  int32_t NotificationEvents() const { return notificationEvents_; }
  int32_t BasicChanges() const { return basicChanges_; }
  int32_t IdentityChanges() const { return identityChanges_; }
  bool Aliased() const { return alias_; }
  void SetAlias(bool alias) { alias_ = alias; }
  void SetWmiResultCode(int32_t code) { wmiResult_ = code; }
  // The audit's progress (0-1000) while level 25 lasts; 0 without an audit.
  int32_t AuditProgress() const;

  // --- Steps (public so that tests drive them one at a time).
  void ScanDevice();
  int IntakeAudit();
  int StoreDeviceImage();
  int FindLoggedOnUser();
  void RunMonitor(MonitorObject& monitor);
  void AddEvent(std::unique_ptr<EventObject> event, const MonitorObject& monitor);
  int RunSnmpWalk(const MonitorObject& monitor);
  int RunWmiQuery(const MonitorObject& monitor);
  uint32_t CheckDiskOrMemory(uint32_t conditions, const MonitorObject& monitor, const std::string& driveName,
                             int64_t freeMb, int64_t sizeMb);
  // Probes one TCP port of the node within `timeoutMs`; sets the port
  // connected mark.
  bool ProbePort(uint16_t port, int timeoutMs);
  const std::vector<std::string>& QueryLines() const { return queryLines_; }

  // For tests that drive the steps without running the thread: the audit
  // record and result a step reads, and the SNMP texts.
  void SetAuditRecordForTest(std::shared_ptr<WorkerAuditRecord> record) { audit_ = std::move(record); }
  void SetSnmpTextsForTest(const std::string& description, const std::string& name, const std::string& location,
                           const std::string& domain, const std::string& memory);
  void AppendLog(const std::string& text) { log_ += text; }

  // True when role bit 5 (battery) is set or a memory module has form
  // factor 12 (SODIMM).
  static bool IsLaptop(uint32_t roleBits, const PK_WMI_Common* result);

  // The host the worker of `node` connects to and pings, for the record
  // image `device` (cleared without a record).
  static std::string TargetOf(const NetworkDevices2& node, const DynamicData& device, NameResolver& resolver);
  // The worker's ping of `target` with the ping values it was given; the
  // ping result word.
  static uint16_t Ping(NetFunctions& net, const std::string& target, const WorkerSettings::Values& values);

 private:
  ComputerFinder(std::shared_ptr<NetworkDevices2> node, TimeTag scanStamp, std::shared_ptr<WorkerSettings> settings,
                 WorkerEnvironment environment);

  // The pool job: Execute runs the scan; Finish, once the thread counts as
  // idle again, sets level 99 and waits for the release without a thread,
  // or ends the worker.
  void Execute();
  void Finish();
  // Runs a step of the scan; a std::exception ends the scan as described
  // above. False when the step threw.
  template <typename Step>
  bool Guarded(Step step);
  // Stores the arguments' flag, wakes the service side and waits; false
  // when the worker was resumed without an answer or stopped.
  bool WaitForAnswer(WorkerRequest request);
  void Signal();
  void PublishLog();
  bool Stopped() const { return stop_.load() > 0; }
  bool HasRecord() const;
  std::string Target() const;
  const PK_WMI_Common* AuditResult() const;

  // ScanDevice's stages.
  void PingStage(NetFunctions& net, bool& online);
  void ServerInfoStage(NetFunctions& net);
  void AuditStage();
  void SnmpStage(bool online, bool scanOffline);
  void MonitorStage(bool online);
  uint16_t ChooseAuditCode(const DynamicData& record, bool hasRecord);
  void RunPortMonitor(MonitorObject& monitor, std::unique_ptr<EventObject>& event, bool& outOfTime);
  void RunDiskMemoryMonitor(const MonitorObject& monitor);

  std::shared_ptr<NetworkDevices2> node_;
  std::shared_ptr<WorkerSettings> settings_;
  std::shared_ptr<WorkerAuditRecord> audit_;
  std::shared_ptr<WorkerWmiRecord> wmi_;
  WorkerEnvironment env_;
  TimeTag scanStamp_;

  mutable std::mutex levelLock_;
  int runLevel_ = 0;

  // The pause: request flags, answer and wake-ups.
  mutable std::mutex pauseLock_;
  std::condition_variable pauseWake_;
  std::array<uint8_t, 6> requestFlags_{};
  uint64_t resumeCount_ = 0;
  bool waiting_ = false;
  bool released_ = false;
  bool abandoned_ = false;
  bool ended_ = false;
  bool started_ = false;
  bool lastRequestUnanswered_ = false;
  // At 99 without a thread, until Release or Abandon.
  bool parked_ = false;
  // Set once the pool job has let go of the worker; outlives the worker, so
  // that WaitUntilEnded leaves the last reference (and the destruction) to
  // its caller rather than to a pool thread racing the program's exit.
  struct JobEnd {
    std::mutex lock;
    std::condition_variable wake;
    bool done = false;
  };
  std::shared_ptr<JobEnd> jobEnd_ = std::make_shared<JobEnd>();
  // How the scan ended (worker thread only): kEnd, kPark at a level 99 set
  // already, kReachLevel99 to set it in Finish and then park.
  enum class ScanEnd { kEnd, kPark, kReachLevel99 };
  ScanEnd scanEnd_ = ScanEnd::kEnd;
  std::atomic<int32_t> stop_{0};

  int32_t requestAnswer_ = 0;
  int32_t requestId_ = 0;
  int32_t requestPurpose_ = 0;
  LoginUse requestUse_ = LoginUse::kWmi;
  std::string requestText_;
  std::u16string* requestUser_ = nullptr;
  std::u16string* requestPassword_ = nullptr;
  const DynamicData* requestRecord_ = nullptr;
  const DomainWorkGroup* requestDomainRecord_ = nullptr;
  DomainWorkGroup requestedDomain_;
  DynamicData requestedDevice_;
  DynamicData requestedUser_;

  uint8_t domainSwapped_ = 0;
  uint8_t portConnected_ = 0;
  uint8_t auditSent_ = 0;
  bool alias_ = false;
  int32_t basicChanges_ = 0;
  int32_t identityChanges_ = 0;
  std::string log_;
  uint32_t scanOptions_ = 0;
  std::vector<std::string> queryLines_;
  int32_t notificationEvents_ = 0;
  uint16_t auditCode_ = 0;
  int32_t wmiResult_ = 0;
  int32_t monitorsRun_ = 0;
  DateTime monitorStart_;
  DateTime monitorEnd_;
  std::string domainName_;
  std::string userName_;
  std::string snmpDomain_;
  std::string snmpMemory_;
  std::string snmpDescription_;
  std::string snmpName_;
  std::string snmpLocation_;
  DomainWorkGroup domainAtIntake_;
  DynamicDataBasic newBasic_;
  DynamicDataPlus newPlus_;
  uint32_t pingResolvedIPv4_ = 0;
  std::string pingIPv6_;
};

}  // namespace qv
