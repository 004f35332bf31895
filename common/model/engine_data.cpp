#include "common/model/engine_data.h"

#include <utility>

#include "common/records/port_name_table.h"

namespace qv {

EngineData::EngineData() : EngineData(SystemClock()) {}

EngineData::EngineData(const Clock& clock) {
  SetDefaults();
  addressTable_ = std::make_unique<Pairings>(kPairingsKindTexts);
  EnsurePairingChain();
  auto devicesDomain =
      std::make_unique<DomainWorkGroup>(kDefaultDeviceDomainName, kDefaultDeviceDomainId, nullptr, clock);
  devicesDomain->SetNext(
      std::make_unique<DomainWorkGroup>(kDefaultUserDomainName, kDefaultUserDomainId, nullptr, clock));
  domains_ = std::move(devicesDomain);
}

EngineData::~EngineData() { ReleaseContents(); }

void EngineData::SetDefaults() {
  store.SetDefaults();
  usageReportDays = 7;
  conversionPending = 0;
  reservedByte = 0;
  registry_ = CreateRegistrySettings(".");
}

void EngineData::SetRegistrySettings(std::unique_ptr<RegistrySettingsSource> settings) {
  registry_ = settings ? std::move(settings) : CreateRegistrySettings(".");
}

int EngineData::LoadEngineSettings(const std::string& server, bool alsoCommit, std::uint32_t identityLow,
                                   std::uint32_t identityHigh) {
  registry_->SetServer(server);
  registry_->SetIdentity(identityLow, identityHigh);
  return registry_->Run(alsoCommit);
}

void EngineData::ReleaseContents() {
  logins_.clear();
  // Domains are few; chains of nodes free themselves without recursion.
  domains_.reset();
  events_.clear();
  SetNodeChains({}, {});
  spareList_.clear();
  for (auto& table : portTables_) table.reset();
  mergeMap_.reset();
  monitors_.reset();
  responses_.reset();
  addressTable_.reset();
  pairings_.reset();
}

void EngineData::AdoptFrom(EngineData& other) {
  if (&other == this) return;
  store = other.store;
  engineReportText = other.engineReportText;
  commitCounter = other.commitCounter;
  databaseIdentity = other.databaseIdentity;
  openEventCount = other.openEventCount;
  notificationCount = other.notificationCount;
  usageReportDays = other.usageReportDays;
  lastResolvedLoginId = other.lastResolvedLoginId;
  cycleTimeTag = other.cycleTimeTag;
  reservedWord = other.reservedWord;
  secondaryApplied = other.secondaryApplied;
  reservedByte = other.reservedByte;
  conversionPending = other.conversionPending;
  loginCheckBypass = other.loginCheckBypass;

  ReleaseContents();
  EmptyNodeCache();

  registry_ = std::move(other.registry_);
  if (!registry_) registry_ = CreateRegistrySettings(".");
  registry_->SetServer(other.location.server);
  registry_->Run(true);

  domains_ = std::move(other.domains_);
  devices_ = std::move(other.devices_);
  users_ = std::move(other.users_);
  deviceTail_ = std::exchange(other.deviceTail_, nullptr);
  userTail_ = std::exchange(other.userTail_, nullptr);
  deviceCount_ = std::exchange(other.deviceCount_, 0);
  userCount_ = std::exchange(other.userCount_, 0);
  ++nodeChanges_;
  ++other.nodeChanges_;
  deviceIndex_ = std::move(other.deviceIndex_);
  userIndex_ = std::move(other.userIndex_);
  // Built again at the first lookup; the other model's point at nodes it
  // no longer owns.
  other.deviceNames_.Drop();
  other.userNames_.Drop();
  deviceDuplicates_ = std::move(other.deviceDuplicates_);
  userDuplicates_ = std::move(other.userDuplicates_);
  other.deviceDuplicates_.clear();
  other.userDuplicates_.clear();
  other.EmptyNodeCache();
  spareList_ = std::move(other.spareList_);
  other.spareList_.clear();
  for (std::size_t i = 0; i < portTables_.size(); ++i) portTables_[i] = std::move(other.portTables_[i]);
  CopyPortMappings(portTables_[kPortMapTcpPorts].get());
  mergeMap_ = std::move(other.mergeMap_);
  monitors_ = std::move(other.monitors_);
  addressTable_ = std::move(other.addressTable_);
  pairings_ = std::move(other.pairings_);
  logins_ = std::move(other.logins_);
  other.logins_.clear();
  responses_ = std::move(other.responses_);
  events_ = std::move(other.events_);
  other.events_.clear();
}

// --- Domains -----------------------------------------------------------------

DomainWorkGroup* EngineData::AppendDomain(std::unique_ptr<DomainWorkGroup> domain) {
  DomainWorkGroup* added = domain.get();
  if (!domains_) {
    domains_ = std::move(domain);
    return added;
  }
  DomainWorkGroup* last = domains_.get();
  while (last->Next() != nullptr) last = last->Next();
  last->SetNext(std::move(domain));
  return added;
}

// --- Node chains -------------------------------------------------------------

EngineData::NodeChain EngineData::DeviceChain() {
  return {&devices_, &deviceTail_, &deviceIndex_, &deviceNames_, &deviceDuplicates_, &deviceCount_};
}

EngineData::NodeChain EngineData::UserChain() {
  return {&users_, &userTail_, &userIndex_, &userNames_, &userDuplicates_, &userCount_};
}

void EngineData::IndexNode(NodeChain chain, DynamicData* node) {
  if (chain.index->Insert(node->recordId, node) != node) chain.duplicates->insert(node->recordId);
}

DynamicData* EngineData::Append(NodeChain chain, std::unique_ptr<DynamicData> node) {
  if (!node) return nullptr;
  DynamicData* added = node.get();
  // A node may bring records chained after it; they join too.
  DynamicData* last = added;
  std::size_t joined = 1;
  while (last->Next() != nullptr) {
    last = last->Next();
    ++joined;
  }
  DynamicData* tail = *chain.tail;
  if (tail != nullptr) {
    while (tail->Next() != nullptr) tail = tail->Next();
  } else if (*chain.head) {
    tail = chain.head->get();
    while (tail->Next() != nullptr) tail = tail->Next();
  }
  if (tail == nullptr) {
    *chain.head = std::move(node);
  } else {
    tail->SetNext(std::move(node));
  }
  *chain.tail = last;
  *chain.count += joined;
  ++nodeChanges_;
  for (DynamicData* n = added; n != nullptr; n = n->Next()) {
    IndexNode(chain, n);
    chain.names->Add(n);
  }
  return added;
}

DynamicData* EngineData::AppendNode(std::unique_ptr<DynamicData> node) {
  if (!node) return nullptr;
  return node->IsUser() ? AppendUser(std::move(node)) : AppendDevice(std::move(node));
}

DynamicData* EngineData::AppendDevice(std::unique_ptr<DynamicData> node) { return Append(DeviceChain(), std::move(node)); }

DynamicData* EngineData::AppendUser(std::unique_ptr<DynamicData> node) { return Append(UserChain(), std::move(node)); }

void EngineData::RebuildChainIndex(NodeChain chain) {
  ++nodeChanges_;
  chain.index->Clear();
  chain.names->Drop();
  chain.duplicates->clear();
  *chain.count = 0;
  *chain.tail = nullptr;
  for (DynamicData* n = chain.head->get(); n != nullptr; n = n->Next()) {
    IndexNode(chain, n);
    ++*chain.count;
    *chain.tail = n;
  }
}

void EngineData::RebuildNodeIndex() {
  EmptyNodeCache();
  RebuildChainIndex(DeviceChain());
  RebuildChainIndex(UserChain());
}

void EngineData::TakeBuiltChain(NodeChain chain, NodeChainBuilder& built) {
  // The index is built aside, so that running out of memory leaves the
  // chain and its index as they were.
  NodeIdIndex index;
  std::unordered_set<std::uint32_t> duplicates;
  index.Reserve(built.Count());
  // The first node of an id in chain order is the one indexed, as
  // RebuildChainIndex does; the notes run the other way.
  const auto entries = built.Entries();
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (index.Insert(entry->id, entry->node) != entry->node) duplicates.insert(entry->id);
  }
  *chain.index = std::move(index);
  chain.names->Drop();
  *chain.duplicates = std::move(duplicates);
  *chain.count = built.Count();
  *chain.tail = built.Last();
  ++nodeChanges_;
  DynamicData::FreeChain(std::exchange(*chain.head, built.TakeChain()));
}

void EngineData::SetNodeChains(NodeChainBuilder devices, NodeChainBuilder users) {
  EmptyNodeCache();
  TakeBuiltChain(DeviceChain(), devices);
  TakeBuiltChain(UserChain(), users);
}

std::pair<std::unique_ptr<DynamicData>, std::unique_ptr<DynamicData>> EngineData::TakeNodeChains() {
  auto chains = std::make_pair(std::move(devices_), std::move(users_));
  SetNodeChains({}, {});
  return chains;
}

std::unique_ptr<DynamicData> EngineData::RemoveNode(DynamicData* node) {
  if (node == nullptr) return nullptr;
  for (NodeChain chain : {DeviceChain(), UserChain()}) {
    DynamicData* before = nullptr;
    DynamicData* at = chain.head->get();
    while (at != nullptr && at != node) {
      before = at;
      at = at->Next();
    }
    if (at == nullptr) continue;
    std::unique_ptr<DynamicData> taken;
    if (before == nullptr) {
      taken = std::move(*chain.head);
      *chain.head = taken->DetachNext();
    } else {
      taken = before->DetachNext();
      before->SetNext(taken->DetachNext());
    }
    EmptyNodeCache();
    ++nodeChanges_;
    chain.names->Remove(taken.get());
    const std::uint32_t id = taken->recordId;
    if (chain.duplicates->count(id) != 0) {
      RebuildChainIndex(chain);
    } else {
      chain.index->Erase(id);
      --*chain.count;
      if (*chain.tail == taken.get()) *chain.tail = before;
    }
    return taken;
  }
  return nullptr;
}

int EngineData::DropDeletedNodes() {
  int dropped = 0;
  for (NodeChain chain : {DeviceChain(), UserChain()}) {
    // Relink the live nodes into a new chain; deleted ones are freed on the way.
    std::unique_ptr<DynamicData> rest = std::move(*chain.head);
    std::unique_ptr<DynamicData> kept;
    DynamicData* keptTail = nullptr;
    while (rest) {
      std::unique_ptr<DynamicData> next = rest->DetachNext();
      if (rest->IsDeleted()) {
        ++dropped;
      } else if (keptTail == nullptr) {
        kept = std::move(rest);
        keptTail = kept.get();
      } else {
        DynamicData* added = rest.get();
        keptTail->SetNext(std::move(rest));
        keptTail = added;
      }
      rest = std::move(next);
    }
    *chain.head = std::move(kept);
  }
  RebuildNodeIndex();
  return dropped;
}

DynamicData* EngineData::DeviceTail() const {
  if (deviceTail_ == nullptr) {
    if (!devices_) return nullptr;
    deviceTail_ = devices_.get();
  }
  while (deviceTail_->Next() != nullptr) deviceTail_ = deviceTail_->Next();
  return deviceTail_;
}

void EngineData::EmptyNodeCache() {
  nodeCache_.fill(nullptr);
  counters_.cachePosition = 0;
}

// --- Monitors, responses, port tables, logins ---------------------------------

MonitorObject* EngineData::InsertMonitorAtHead(std::unique_ptr<MonitorObject> monitor) {
  MonitorObject* added = monitor.get();
  monitor->SetNext(std::move(monitors_));
  monitors_ = std::move(monitor);
  return added;
}

ResponseObject* EngineData::InsertResponseAtHead(std::unique_ptr<ResponseObject> response) {
  ResponseObject* added = response.get();
  response->SetNext(std::move(responses_));
  responses_ = std::move(response);
  return added;
}

PortMappings* EngineData::PortTable(std::uint8_t kind) const {
  return kind < portTables_.size() ? portTables_[kind].get() : nullptr;
}

PortMappings& EngineData::EnsurePortTable(std::uint8_t kind) {
  auto& table = portTables_.at(kind);
  if (!table) table = std::make_unique<PortMappings>(kind);
  return *table;
}

Pairings& EngineData::EnsurePairingChain() {
  if (!pairings_) pairings_ = std::make_unique<Pairings>(kPairingsKindPairs);
  return *pairings_;
}

void EngineData::SetPortTable(std::uint8_t kind, std::unique_ptr<PortMappings> table) {
  portTables_.at(kind) = std::move(table);
}

SecurityObject* EngineData::AddLogin(std::unique_ptr<SecurityObject> login) {
  logins_.push_back(std::move(login));
  return logins_.back().get();
}

std::unique_ptr<SecurityObject> EngineData::TakeLogin(std::int32_t id) {
  for (auto it = logins_.begin(); it != logins_.end(); ++it) {
    if ((*it)->id == id) {
      std::unique_ptr<SecurityObject> taken = std::move(*it);
      logins_.erase(it);
      return taken;
    }
  }
  return nullptr;
}

SecurityObject* EngineData::FindSecurityObject(std::int32_t id) const {
  for (const auto& login : logins_) {
    if (login->id == id) return login.get();
  }
  return nullptr;
}

}  // namespace qv
