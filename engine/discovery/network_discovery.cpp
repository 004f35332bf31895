#include "engine/discovery/network_discovery.h"

#include <cstring>
#include <exception>
#include <thread>

#include "common/base/text_tools.h"
#include "common/connectors/net_functions.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "engine/core/engine_log.h"
#include "engine/core/scanning_engine.h"

namespace qv {
namespace {

std::atomic<int> runningThreads{0};

std::string Lower(const std::string& text) { return TextTools::ToLowerAscii(text); }

// The batch size asked for first: as many entries as a 16384-byte buffer of
// the platform's resource records holds.
constexpr std::size_t kFirstBatch = 16384 / 32;

}  // namespace

void DiscoveredNode::SetNameFromRemote(const std::string& remote) {
  deviceName = (remote.size() > 2 && remote[0] == '\\') ? remote.substr(2) : remote;
}

void DiscoveredNode::TakeResourceValues(const DiscoveredNode& from) {
  firstText = from.firstText;
  provider = from.provider;
  comment = from.comment;
  localName = from.localName;
  scope = from.scope;
  resourceType = from.resourceType;
  displayType = from.displayType;
  usage = from.usage;
}

DiscoveredNode* ListScanQueue::Find(const std::string& name) {
  for (DiscoveredNode& node : nodes_) {
    if (TextTools::EqualsIgnoringCaseAscii(node.deviceName, name)) return &node;
  }
  return nullptr;
}

bool ListScanQueue::FindByName(const std::string& name, int16_t& domainId) {
  const DiscoveredNode* node = Find(name);
  if (node == nullptr) return false;
  domainId = node->domainId;
  return true;
}

void ListScanQueue::Update(const std::string& name, std::optional<int16_t> domainId, const DiscoveredNode& result) {
  DiscoveredNode* node = Find(name);
  if (node == nullptr) return;
  if (domainId) node->domainId = *domainId;
  node->TakeResourceValues(result);
}

void ListScanQueue::PushFront(const DiscoveredNode& node) { nodes_.push_front(node); }

int32_t EnumerateNetworkResources(NetworkEnumerator& enumerator, NetFunctions& functions,
                                  std::deque<DiscoveredNode>& found, bool deep, DiscoveryPacket& packet,
                                  const NetworkResource* container, const std::atomic<bool>* stop) {
  packet.result = 1;
  std::unique_ptr<NetworkEnumeration> enumeration;
  if (const NetworkStep opened = enumerator.Open(container, enumeration); !opened.ok()) {
    packet.result = functions.LogError(opened.error, "OpenEnum");
    packet.text += functions.ErrorLog();
    functions.ErrorLog().clear();
    return packet.result;
  }
  bool madeNode = false;
  std::size_t batch = kFirstBatch;
  std::vector<NetworkResource> entries;
  for (;;) {
    if (stop != nullptr && stop->load()) break;
    const NetworkStep next = enumeration->Next(batch, entries);
    if (!next.ok()) {
      packet.result = functions.LogError(next.error, "EnumResource");
      break;
    }
    if (entries.empty()) break;
    batch = entries.size();
    for (const NetworkResource& entry : entries) {
      if (stop != nullptr && stop->load()) break;
      if ((entry.usage & kResourceUsageReserved) == 0) {
        DiscoveredNode node;
        if (entry.displayType == kResourceDisplayDomain) {
          node.domainName = entry.remoteName;
          deep = false;
        } else if (!entry.remoteName.empty()) {
          node.SetNameFromRemote(entry.remoteName);
        }
        node.comment = entry.comment;
        node.provider = entry.provider;
        node.localName = entry.localName;
        node.scope = entry.scope;
        node.resourceType = entry.type;
        node.displayType = entry.displayType;
        node.usage = entry.usage;
        found.push_front(std::move(node));
        madeNode = true;
      }
      // A level that yields nodes ends the descent unless it is deep.
      if ((!madeNode || deep) && (entry.usage & kResourceUsageContainer) != 0) {
        packet.result = EnumerateNetworkResources(enumerator, functions, found, deep, packet, &entry, stop);
      }
    }
  }
  if (const NetworkStep closed = enumeration->Close(); !closed.ok()) {
    packet.result = functions.LogError(closed.error, "CloseEnum");
  }
  packet.text += functions.ErrorLog();
  functions.ErrorLog().clear();
  return packet.result;
}

DiscoveryThread::DiscoveryThread(std::shared_ptr<NetworkEnumerator> enumerator, const DiscoveredNode* node,
                                 bool domainKnown, Clock::TimePoint now)
    : state_(std::make_shared<State>()), deadline_(now + kDiscoveryDeadline) {
  state_->enumerator = std::move(enumerator);
  hasNode_ = node != nullptr;
  if (node == nullptr) {
    label_ = "[Master Domain]";
    state_->resultCode = -32;
    return;
  }
  label_ = Lower(node->domainName);
  if (domainKnown) domainId_ = node->domainId;
  state_->resultCode = -41;
  NetworkResource container;
  container.scope = node->scope;
  container.type = node->resourceType;
  container.displayType = node->displayType;
  container.usage = node->usage;
  container.localName = node->localName;
  container.remoteName = label_;
  container.comment = node->comment;
  container.provider = node->provider;
  state_->container = std::move(container);
  state_->resultCode = -32;
}

DiscoveryThread::~DiscoveryThread() = default;

void DiscoveryThread::Body(State& state) {
  state.resultCode = -31;
  NetFunctions functions;
  state.resultCode = -30;
  DiscoveryPacket packet;
  const NetworkResource* container = state.container ? &*state.container : nullptr;
  std::deque<DiscoveredNode> found;
  const int32_t result =
      EnumerateNetworkResources(*state.enumerator, functions, found, container != nullptr, packet, container, &state.stop);
  state.found = std::move(found);
  state.logText = std::move(packet.text);
  state.resultCode = result;
  state.done.store(true, std::memory_order_release);
}

void DiscoveryThread::Run() { Body(*state_); }

void DiscoveryThread::Start(std::function<void()> whenDone) {
  started_ = true;
  ++runningThreads;
  std::thread([state = state_, whenDone = std::move(whenDone)] {
    try {
      Body(*state);
    } catch (const std::exception&) {
      // Done stays clear: the thread ends by the time-out path.
    }
    if (whenDone) whenDone();
    --runningThreads;
  }).detach();
}

void DiscoveryThread::Abandon() { state_->stop.store(true); }

int DiscoveryThread::RunningThreads() { return runningThreads.load(); }

DomainWorkGroup* MakeDiscoveredDomain(ScanningEngine& engine, const std::string& name, const std::string& suffix) {
  EngineData& model = engine.Model();
  if (DomainWorkGroup* known = model.FindDomainByName(name)) return known;
  int16_t id = 0;
  for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (domain->id > id) id = domain->id;
  }
  DomainWorkGroup* made = model.AppendDomain(std::make_unique<DomainWorkGroup>(name, static_cast<int16_t>(id + 1), nullptr));
  if (!suffix.empty()) made->SetDnsSuffix(suffix);
  return made;
}

DiscoveryManager::DiscoveryManager(EnumeratorFactory enumerators, ScanQueueAccess& queue, Clock& clock)
    : enumerators_(std::move(enumerators)), queue_(queue), clock_(clock), makeDomain_(MakeDiscoveredDomain) {}

DiscoveryManager::~DiscoveryManager() {
  // Threads still running at the end of the cycle are left to end by themselves.
  for (auto& thread : running_) {
    if (thread && !thread->Done()) thread->Abandon();
  }
}

void DiscoveryManager::Parse(ScanningEngine& engine, const DiscoveryThread& thread, const DiscoveredNode& result) {
  EngineData& model = engine.Model();
  if (!result.domainName.empty() && result.deviceName.empty()) {
    WriteEngineLog(engine, 9, 0, nullptr, false, "Domain found: '" + result.domainName + "'");
    if (thread.HasNode()) return;
    DiscoveredNode node;
    node.deviceType = kDiscoveryDomainType;
    node.domainName = result.domainName;
    const std::string lower = Lower(result.domainName);
    DomainWorkGroup* domain = model.FindDomainByName(lower);
    if (domain == nullptr) {
      const std::string suffix = Lower(result.description.empty() ? result.comment : result.description);
      domain = makeDomain_(engine, lower, suffix);
    }
    if (domain == nullptr) return;
    node.domainId = domain->id;
    node.TakeResourceValues(result);
    if ((model.store.engineOptions & kEngineOptionLimitToOwnDomain) != 0) {
      const std::string own(model.store.engineDomain, strnlen(model.store.engineDomain, sizeof model.store.engineDomain));
      const DomainWorkGroup* machineDomain = own.empty() ? nullptr : model.FindDomainByName(Lower(own));
      if (machineDomain != nullptr && machineDomain->id != domain->id) {
        WriteEngineLog(engine, 4, 0, nullptr, false, result.domainName + ": Ignoring not-local domain");
        return;
      }
    }
    if ((domain->flags & (kDwgIgnore | kDwgDeleted)) != 0) {
      WriteEngineLog(engine, 4, 0, nullptr, false, result.domainName + ": The domain is to be ignored");
      return;
    }
    domains_.push_back(std::move(node));
    return;
  }
  if (result.deviceName.empty()) return;
  int16_t queuedDomain = 0;
  if (queue_.FindByName(result.deviceName, queuedDomain)) {
    WriteEngineLog(engine, 6, 0, nullptr, false,
                   "Device: Assigning domain to known device - '" + result.deviceName +
                       "' - (The device is listed in more than one list)");
    std::optional<int16_t> domainId;
    if (queuedDomain == 0 && thread.DomainId()) domainId = *thread.DomainId();
    queue_.Update(result.deviceName, domainId, result);
    return;
  }
  WriteEngineLog(engine, 6, 0, nullptr, false, "Adding device to scanning query: '" + result.deviceName + "'");
  ++devicesFound_;
  DiscoveredNode node;
  node.deviceType = 1;
  node.deviceName = result.deviceName;
  node.description = Lower(result.description.empty() ? result.comment : result.description);
  node.state = kDiscoveryQueuedState;
  if (const DynamicData* known = model.FindNodeByName(nullptr, result.deviceName, kAnyDomainId, false)) {
    node.recordId = known->recordId;
  }
  if (thread.DomainId()) node.domainId = *thread.DomainId();
  node.TakeResourceValues(result);
  queue_.PushFront(node);
}

int32_t ManageDiscoveryThreads(ScanningEngine& engine, DiscoveryManager& manager, bool startDomainSearch) {
  if (!startDomainSearch && manager.running_.empty() && manager.domains_.empty()) {
    if (!manager.completeLogged_) {
      WriteEngineLog(engine, 9, 0, nullptr, false, "Discovery scan completed");
      manager.completeLogged_ = true;
    }
    manager.complete_ = true;
    return 0;
  }
  EngineData& model = engine.Model();
  const bool threaded = (model.store.engineOptions & kEngineOptionMultithreadedPreprocessing) != 0;
  while ((startDomainSearch || !manager.domains_.empty()) && manager.running_.size() < kDiscoveryThreadLimit) {
    std::optional<DiscoveredNode> node;
    if (!startDomainSearch) {
      node = std::move(manager.domains_.front());
      manager.domains_.pop_front();
    }
    const std::string label = node ? Lower(node->domainName) : "[Domain search]";
    WriteEngineLog(engine, 5, 0, nullptr, false, "New discovery thread: '" + label + "'");
    try {
      const bool domainKnown = node && model.FindDomain(node->domainId) != nullptr;
      const DiscoveredNode* given = node ? &*node : nullptr;
      auto thread = std::make_unique<DiscoveryThread>(manager.enumerators_(engine, given), given, domainKnown,
                                                      manager.clock_.Steady());
      if (threaded) {
        thread->Start(manager.wake_);
      } else {
        thread->Run();
      }
      manager.running_.push_back(std::move(thread));
      WriteEngineLog(engine, 9, 0, nullptr, false,
                     "Discovery threads: " + std::to_string(manager.running_.size()) +
                         ". Queue length: " + std::to_string(manager.domains_.size()));
    } catch (const std::exception&) {
      WriteEngineLog(engine, 9, 0, nullptr, false, "Discovery thread failure. Dumping");
    }
    startDomainSearch = false;
  }

  const Clock::TimePoint now = manager.clock_.Steady();
  for (auto& thread : manager.running_) {
    if (thread->Done()) {
      const std::string code = std::to_string(thread->ResultCode());
      if (thread->Found().empty()) {
        WriteEngineLog(engine, 5, 0, nullptr, false,
                       "Discovery thread done (" + code + ") (" + thread->Label() + "). Nothing found");
      } else {
        WriteEngineLog(engine, 5, 0, nullptr, false,
                       "Discovery thread done (" + code + ") (" + thread->Label() + "). Parsing results");
      }
      for (const DiscoveredNode& result : thread->Found()) manager.Parse(engine, *thread, result);
      thread.reset();
    } else if (thread->TimedOut(now)) {
      WriteEngineLog(engine, 5, 0, nullptr, false, "Discovery thread timeout.");
      thread->Abandon();
      thread.reset();  // the thread holds its own state; nothing it finds is read
    }
  }
  std::erase_if(manager.running_, [](const auto& thread) { return thread == nullptr; });
  return static_cast<int32_t>(manager.running_.size());
}

}  // namespace qv
