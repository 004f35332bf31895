// BatchThread: the worker that carries out one work item of the batch engine
// (batch_control.h) against one target on its own std::thread: a WQL query
// or a WMI method call through the interface library, a TCP port or ping
// probe list, or an SNMP GET or walk. The login test uses the same class in
// two test modes to check a WMI login or an SNMP community against a host.
//
// Life: created suspended; its creator fills Setup() on its own thread
// (everything the run reads is copied there: host, texts, credentials,
// method arguments), then starts it (Start) or runs it on the calling thread
// (RunInline). The run reports its progress step (1, 10, 20, 30, 50, 99),
// writes its result and only then clears its busy flag. These and the stop
// flag are atomics shared with the creator, which reads busy before result.
//
// Writes into the job happen only while holding BatchLock() and only while
// the stop flag is clear. Abandon() sets the stop flag under that lock and
// detaches the thread: the run keeps its own state through a shared pointer
// and frees it when its blocking call returns, and writes nothing more into
// the job. Destroying a started worker that was not abandoned waits for its
// run to end.
//
// Each run binds the WMI group of the interface library itself (on its own
// thread, where the library keeps its COM state) and releases it before it
// ends. Pings go through NetFunctions, SNMP through SNMPConnector, ports
// through a TcpConnector (TcpProbe).
//
// A probe item may instead run on a NetworkSweep (StartIn): the sweep sends
// its pings or connections together with those of every other target, and
// the run then takes place on one of the sweep's threads once the target's
// answers are in, over the target's recorded answers (so its words are
// those of a run of its own); a stop or an abandon acts on it as on a
// thread of its own.
//
// Thread-safety: the methods are called on the creator's thread; the run
// touches only its own state and, under the batch lock, its job slots.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/connectors/batch_query.h"
#include "common/connectors/interface_binder.h"
#include "common/connectors/interface_boundary.h"
#include "common/connectors/network_sweep.h"
#include "common/connectors/tcp_probe.h"
#include "platform/clock.h"
#include "platform/icmp_echo.h"
#include "platform/name_resolver.h"

namespace qv {

// A work item of the engine: one target of one job.
struct BatchSetup {
  int32_t kind = 0;        // kJobWql .. kJobKeptRequest
  int32_t targetIndex = 0;
  BatchQuery* job = nullptr;
  WMIBrowseObject* resultObject = nullptr;  // kinds 1 and 4
  bool busyPosted = false;                  // the item's set-up posted busy-on
};

// Where a worker finds what it uses; tests point these at their own.
struct BatchWorkerOptions {
  InterfaceLibraryLocation library = InterfaceLibraryLocation::Default();
  IcmpEchoBackend* icmp = nullptr;     // null: the system's
  NameResolver* resolver = nullptr;    // null: the system's
  TcpConnector* tcp = nullptr;         // null: TcpProbe
};

class BatchThread {
 public:
  static constexpr int32_t kModeWorkItem = 0;
  static constexpr int32_t kModeWmiLoginTest = 1;
  static constexpr int32_t kModeSnmpLoginTest = 2;
  static constexpr size_t kCredentialUnits = 255;
  static constexpr size_t kTextUnits = 1023;

  // What a run reads, copied before it starts.
  struct Settings {
    int32_t mode = kModeWorkItem;
    BatchSetup item;
    int32_t jobNumber = 0;
    std::string host;
    std::u16string user;      // at most kCredentialUnits
    std::u16string password;  // at most kCredentialUnits
    std::u16string namespaceText = u"\\root\\cimv2";  // SNMP items: the community
    // SNMP items: the device login that lent the community, by its
    // description; empty when the job's community is used.
    std::string loginLabel;
    std::u16string query;     // WQL query or SNMP OID
    int32_t entryCount = 0;   // probe entries to run
    std::vector<uint32_t> entries;
    int32_t pingTimeToLive = 0;
    int32_t pingDataSize = 0;
    int32_t pingTimeoutMs = 0;
    int probeTimeoutMs = 1000;  // TCP connects
    size_t resultWordBase = 0;  // this target's first result word
    int32_t argumentCount = 0;  // method items: arguments; SNMP: kSnmpWalk or kSnmpGet
    int32_t operation = 0;      // method items: the library operation (20)
    std::vector<Variant> arguments;  // method items: copies, cleared with the worker
    std::string className;      // method items: the second argument's text
    uint16_t versionWord = 0;
    bool preferIPv6 = false;
  };

  explicit BatchThread(BatchWorkerOptions options = {});
  ~BatchThread();
  BatchThread(const BatchThread&) = delete;
  BatchThread& operator=(const BatchThread&) = delete;

  // Filled before Start or RunInline.
  Settings& Setup();
  // Copies the credential, cut to kCredentialUnits characters.
  void SetCredentials(std::u16string_view user, std::u16string_view password);

  // Runs the work on a new thread; once only.
  void Start();
  // A probe item: runs the work on the sweep, as above; once only, in place
  // of Start.
  void StartIn(NetworkSweep& sweep);
  // Runs the work on the calling thread, then sets RanInline.
  void RunInline();
  bool Started() const;
  bool RanInline() const;

  int32_t Progress() const;
  int32_t Result() const;
  bool Busy() const;
  // For a worker whose set-up failed: it is collected with result -1.
  void MarkNotBusy();
  void RequestStop();
  bool StopRequested() const;
  // Sets the stop flag under the batch lock and lets the run end alone.
  void Abandon();
  // Waits for a started run to end (not for an abandoned one).
  void Join();

  // Login tests: the outcome text, read once Busy() is false.
  std::string Message() const;
  // The worker's WMI request record, or null when none was made.
  WMI_Interface* Request() const;

  // The engine's own fields.
  DateTime startTime;
  Clock::TimePoint deadline{};

  struct State;

 private:
  std::shared_ptr<State> state_;
  std::thread thread_;
  bool abandoned_ = false;
  bool swept_ = false;
};

}  // namespace qv
