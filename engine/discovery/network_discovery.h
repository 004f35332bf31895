// Network discovery: one domain search lists the domains of the network
// (NetworkEnumerator, platform/network_enumerator.h), then one discovery
// thread per domain found, at most four at a time, lists its machines.
// Every machine found enters the scanning queue, or lends its domain to a
// queued node of the same name.
//
// The scan phase owns a DiscoveryManager for the cycle and calls
// ManageDiscoveryThreads once with the domain search requested, then every
// 500 ms without, until Complete(); RunningCount() counts against the
// worker limit. A thread that ends calls the manager's wake-up (SetWake),
// so the scan phase reads what it found at once, not a round later.
// Without the engine option "Multithreaded preprocessing" a thread's body
// runs at once on the service thread.
//
// A discovery thread works on what it was given when it was made (its
// enumerator with the copies it needs, its container, its domain's id): it
// never touches the model or the scanning queue. A thread past its deadline
// (two minutes on the manager's clock) is asked to stop and abandoned; it
// keeps (shared) all it uses until it ends, and nothing it finds is read.
//
// The service thread calls everything here.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/network_enumerator.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class NetFunctions;
class ScanningEngine;

inline constexpr int kDiscoveryThreadLimit = 4;
inline constexpr std::chrono::minutes kDiscoveryDeadline{2};
inline constexpr uint8_t kDiscoveryDomainType = 125;
inline constexpr int32_t kDiscoveryQueuedState = 9;

// What an enumeration found, and what discovery puts into the scanning
// queue: the discovery part of a scanning-queue node.
struct DiscoveredNode {
  std::string domainName;
  std::string deviceName;
  std::string description;
  std::string comment;
  std::string firstText;
  std::string localName;
  std::string provider;
  uint8_t deviceType = 0;
  int32_t state = 0;
  uint32_t recordId = 0;
  int16_t domainId = 0;
  uint32_t scope = 0;
  uint32_t resourceType = 0;
  uint32_t displayType = 0;
  uint32_t usage = 0;

  // The device name from a network name: without its first two characters
  // when it starts with "\" and is longer than two characters.
  void SetNameFromRemote(const std::string& remote);
  // The resource values of another node (first text, provider, comment,
  // local name, scope, type, display type, usage).
  void TakeResourceValues(const DiscoveredNode& from);
};

// The scanning queue as discovery sees it.
class ScanQueueAccess {
 public:
  virtual ~ScanQueueAccess() = default;
  // Whether a node of that name (ASCII case ignored) is queued; its domain id.
  virtual bool FindByName(const std::string& name, int16_t& domainId) = 0;
  // The queued node of that name takes the domain id (when given) and the
  // result's resource values.
  virtual void Update(const std::string& name, std::optional<int16_t> domainId, const DiscoveredNode& result) = 0;
  virtual void PushFront(const DiscoveredNode& node) = 0;
};

// A queue of plain nodes (tests, qvdiag).
class ListScanQueue final : public ScanQueueAccess {
 public:
  bool FindByName(const std::string& name, int16_t& domainId) override;
  void Update(const std::string& name, std::optional<int16_t> domainId, const DiscoveredNode& result) override;
  void PushFront(const DiscoveredNode& node) override;
  std::deque<DiscoveredNode>& Nodes() { return nodes_; }

 private:
  DiscoveredNode* Find(const std::string& name);
  std::deque<DiscoveredNode> nodes_;
};

// The working record of one enumeration run, shared by its nesting levels.
struct DiscoveryPacket {
  int32_t result = 1;
  std::string text;
};

// Enumerates the containers below `container` (null: the root) into
// `found` (each new node at the front). A domain entry clears `deep` for
// the rest of this level; a level descends into a container entry while it
// has made no node yet or `deep` is set. Errors end the enumeration with
// the error logging's answer as result; what was found stays. `stop` ends
// it early between entries. Answers the packet's result.
int32_t EnumerateNetworkResources(NetworkEnumerator& enumerator, NetFunctions& functions,
                                  std::deque<DiscoveredNode>& found, bool deep, DiscoveryPacket& packet,
                                  const NetworkResource* container, const std::atomic<bool>* stop = nullptr);

// One discovery thread: the domain search (no node) or one domain.
class DiscoveryThread {
 public:
  // Made on the service thread: the label, the container copy from the
  // node (its resource values, the lower-cased domain name as remote
  // name), the domain id when the model has that domain, the deadline.
  DiscoveryThread(std::shared_ptr<NetworkEnumerator> enumerator, const DiscoveredNode* node, bool domainKnown,
                  Clock::TimePoint now);
  ~DiscoveryThread();
  DiscoveryThread(const DiscoveryThread&) = delete;
  DiscoveryThread& operator=(const DiscoveryThread&) = delete;

  // The body, on the calling thread.
  void Run();
  // Runs the body on a thread of its own; `whenDone` is called on that
  // thread once the body has ended (Done() is true by then).
  void Start(std::function<void()> whenDone = {});
  bool Done() const { return state_->done.load(std::memory_order_acquire); }
  bool TimedOut(Clock::TimePoint now) const { return now > deadline_; }
  // Asks the thread to stop and leaves it to end by itself.
  void Abandon();
  // Read only after Done().
  int32_t ResultCode() const { return state_->resultCode.load(); }
  const std::deque<DiscoveredNode>& Found() const { return state_->found; }
  const std::string& Label() const { return label_; }
  bool HasNode() const { return hasNode_; }
  std::optional<int16_t> DomainId() const { return domainId_; }
  const std::string& LogText() const { return state_->logText; }

  // Discovery threads of the process still running (abandoned ones too).
  static int RunningThreads();

 private:
  // What the thread uses; shared with the thread, so an abandoned thread
  // keeps it alive.
  struct State {
    std::shared_ptr<NetworkEnumerator> enumerator;
    std::optional<NetworkResource> container;
    std::atomic<bool> done{false};
    std::atomic<bool> stop{false};
    std::atomic<int32_t> resultCode{-41};
    std::deque<DiscoveredNode> found;
    std::string logText;
  };
  static void Body(State& state);

  std::shared_ptr<State> state_;
  std::string label_;
  bool hasNode_ = false;
  std::optional<int16_t> domainId_;
  Clock::TimePoint deadline_;
  bool started_ = false;
};

// Makes the enumerator a new thread uses, on the service thread (copies of
// what it needs of the model are taken now).
using EnumeratorFactory =
    std::function<std::shared_ptr<NetworkEnumerator>(ScanningEngine& engine, const DiscoveredNode* node)>;
// FindOrCreateDomain of the scan phase: the domain of that lower-case name,
// made with the suffix when missing.
using DomainMaker =
    std::function<DomainWorkGroup*(ScanningEngine& engine, const std::string& name, const std::string& suffix)>;

// The engine's discovery state of one cycle.
class DiscoveryManager {
 public:
  DiscoveryManager(EnumeratorFactory enumerators, ScanQueueAccess& queue, Clock& clock = SystemClock());
  ~DiscoveryManager();

  int RunningCount() const { return static_cast<int>(running_.size()); }
  std::size_t QueueLength() const { return domains_.size(); }
  bool Complete() const { return complete_; }
  void SetComplete(bool on) { complete_ = on; }
  uint32_t DevicesFound() const { return devicesFound_; }
  // Replaces the default (a new domain with the next free id).
  void SetDomainMaker(DomainMaker maker) { makeDomain_ = std::move(maker); }
  // Called on a discovery thread as it ends; it may outlive the manager
  // (an abandoned thread ends when it can).
  void SetWake(std::function<void()> wake) { wake_ = std::move(wake); }

 private:
  friend int32_t ManageDiscoveryThreads(ScanningEngine& engine, DiscoveryManager& manager, bool startDomainSearch);
  void Parse(ScanningEngine& engine, const DiscoveryThread& thread, const DiscoveredNode& result);

  EnumeratorFactory enumerators_;
  ScanQueueAccess& queue_;
  Clock& clock_;
  DomainMaker makeDomain_;
  std::function<void()> wake_;
  std::vector<std::unique_ptr<DiscoveryThread>> running_;
  std::deque<DiscoveredNode> domains_;
  bool complete_ = false;
  bool completeLogged_ = false;
  uint32_t devicesFound_ = 0;
};

// One pass of start, collect and parse; answers the number of running
// threads afterwards.
int32_t ManageDiscoveryThreads(ScanningEngine& engine, DiscoveryManager& manager, bool startDomainSearch);

// The default DomainMaker: a new domain of that name and suffix with the
// next free positive id, appended to the model.
DomainWorkGroup* MakeDiscoveredDomain(ScanningEngine& engine, const std::string& name, const std::string& suffix);

}  // namespace qv
