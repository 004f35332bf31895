// BatchQuery: one remote-query job of the batch engine (batch_control.h),
// and WMIBrowseObject, the result of one target of a WQL or SNMP job.
//
// A window creates a job, fills its targets, texts, arguments and flags and
// posts it to the engine (group 99, the job kind as the command, the job as
// the order's extra value). The engine numbers it, sizes its arrays, queues
// one work item per target and runs each on a worker (batch_thread.h); the
// window polls the job on its own timer and reads the results once
// JobStatus is 99, after which the engine no longer touches the job.
//
// Ownership: the poster owns the job and everything hanging from it; the
// destructor frees the browse chain (with each target's SNMP tree and row
// list), the arguments, the results and the texts.
//
// Thread-safety: the counters, JobStatus, TargetStates and the browse chain's
// links are written on the user-interface thread only. Workers write only
// their own target's slots (result words, result text, the contents of their
// own WMIBrowseObject) and append to ConnectionLog, always while holding
// BatchLock() and only while their stop flag is clear, so a worker the engine
// has abandoned never touches the job again. A browse object's State is
// atomic: a window may read it while the worker runs; everything else of the
// object is read once State is final (or the job is finished).
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "common/connectors/interface_boundary.h"
#include "common/connectors/snmp_entry.h"
#include "platform/date_time.h"

namespace qv {

// JobFlags bits.
inline constexpr uint8_t kJobAbortRequested = 1u << 0;  // set by the poster
inline constexpr uint8_t kJobOwnDeadline = 1u << 1;     // DeadlineMinutes holds
inline constexpr uint8_t kJobResultTexts = 1u << 2;     // set by the engine for method jobs

// PreferIPv6 of a job that leaves the choice to the model's setting.
inline constexpr uint8_t kJobPreferModel = 0xFF;

// Job kinds: the command of the posting order and of each work item.
inline constexpr int32_t kJobWql = 1;
inline constexpr int32_t kJobProbe = 2;
inline constexpr int32_t kJobMethod = 3;
inline constexpr int32_t kJobSnmp = 4;
inline constexpr int32_t kJobExtraData = 5;
inline constexpr int32_t kJobKeptRequest = 100;

// Job and target status values that have names here.
inline constexpr int32_t kJobPreparing = 10;
inline constexpr int32_t kJobQueued = 19;
inline constexpr int32_t kJobProcessing = 20;
inline constexpr int32_t kJobFinished = 99;
inline constexpr int32_t kJobRejected = -1;
inline constexpr int32_t kJobAborted = -2;
inline constexpr int32_t kJobCompletionError = -3;
inline constexpr int32_t kJobUnbalanced = -10;
// A method target whose call failed before the method answered (its text
// says why).
inline constexpr int32_t kMethodFailed = -10;

// Probe lists: the first entry after the count word tells a ping from ports.
inline constexpr uint32_t kProbePingMarker = 0x1FFFF;
inline constexpr uint32_t kProbePingWords = 6;  // result words per pinged target
inline constexpr uint32_t kProbePortConnected = 1;
inline constexpr uint32_t kProbePortClosed = 3;

// SNMP jobs' Operation.
inline constexpr int32_t kSnmpWalk = 1;
inline constexpr int32_t kSnmpGet = 2;

// The batch lock: one mutex for the whole process, which outlives every job
// and every worker. Workers hold it for each write into a job; the engine
// holds it while it sets the stop flag of a worker it abandons.
std::mutex& BatchLock();

struct WMIBrowseObject {
  WMIBrowseObject() = default;
  WMIBrowseObject(const WMIBrowseObject&) = delete;
  WMIBrowseObject& operator=(const WMIBrowseObject&) = delete;

  // 0 until the worker starts; -2 while the request runs; 1 rows or an SNMP
  // answer arrived; -1 failure; otherwise the WMI request's result (0: the
  // query matched nothing). Written last by the worker.
  std::atomic<int32_t> State{0};
  // SNMP jobs: the answer's root entry. A window that takes the tree
  // releases it from here; otherwise it goes with the job.
  std::unique_ptr<SNMP_Entry> SnmpResult;
  // WQL jobs: one object text per row, in the order of the library's list.
  std::vector<std::string> ResultLines;
  std::string TargetName;
  // The user the query ran as; empty for the program's own account. SNMP
  // jobs: the device login whose user name served as the community, by its
  // description (the community itself is never shown); empty for the job's.
  std::string LoginUser;
  // SNMP jobs: why the target failed (State -1), as the job's log says it.
  std::string FailText;
  std::unique_ptr<WMIBrowseObject> next;
};

class BatchQuery {
 public:
  BatchQuery() = default;
  ~BatchQuery();
  BatchQuery(const BatchQuery&) = delete;
  BatchQuery& operator=(const BatchQuery&) = delete;

  uint8_t RunInline = 0;          // read only for job kind 5
  uint8_t UseDeviceSecurity = 0;  // per target, the device's own login first
  // Names that resolve to both: 1 ping IPv6 first, 0 IPv4 first,
  // kJobPreferModel the model's "Prefer IPv6 over IPv4".
  uint8_t PreferIPv6 = kJobPreferModel;
  // Port probe jobs: each connect's time-out in milliseconds (at most
  // 600000); 0 the model's probe time-out (1000 ms when it has none).
  uint32_t ProbeTimeoutMs = 0;
  DateTime LastChange;            // set each time one of the items completes
  int32_t JobNumber = 0;          // given by the engine: 1, 2, 3, ...
  uint8_t JobFlags = 0;           // kJob... bits
  uint8_t DeadlineMinutes = 0;    // with kJobOwnDeadline; otherwise 3
  // Method jobs: the number of arguments; SNMP jobs: kSnmpWalk or kSnmpGet.
  int32_t Operation = 0;
  // Probe jobs: word 0 the count c of result words per target, then c port
  // numbers, or kProbePingMarker, time-out (ms), time to live and data size.
  std::vector<uint32_t> ProbeList;
  // Method jobs: method name, class name, object path, an entry the library
  // does not read, then name and value pairs. Owned (and cleared) by the job.
  std::vector<Variant> MethodArguments;
  // Probe jobs: c words per target, target i at i x c. Empty until the
  // engine accepts the job; a poster that posts the job again empties it.
  std::vector<uint32_t> Results;
  // Method jobs: one text per target; none when the call left no text.
  // Probe jobs: one slot per target, holding why its name did not resolve
  // ("could not resolve <name>: ..."); none for a name that resolved.
  std::vector<std::optional<std::string>> ResultTexts;
  std::vector<int32_t> TargetStates;  // one per target
  int32_t TargetsDone = 0;
  int32_t TargetCount = 0;
  int32_t JobStatus = 0;
  int32_t ThreadsRunning = 0;
  // WQL and SNMP jobs: one object per target, the last target first.
  std::unique_ptr<WMIBrowseObject> BrowseResults;
  std::vector<std::string> Targets;
  std::u16string ConnectUser;      // WMI jobs without a device login
  std::u16string ConnectPassword;
  std::u16string ConnectionLog;    // appended to by the workers (WQL and SNMP jobs)
  std::u16string Namespace;        // WMI: "\root\cimv2"; SNMP: the community
  std::u16string QueryText;        // WQL query; SNMP OID; method: the operation number as text

  // The browse object of `target` (its TargetName), or null.
  WMIBrowseObject* FindBrowseObject(const std::string& target) const;
};

}  // namespace qv
