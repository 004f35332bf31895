#include "common/model/monitor_assignment.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <optional>
#include <unordered_map>

#include "common/model/commit_id_delta.h"
#include "common/model/id_list_commits.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/pairings.h"
#include "platform/date_time.h"

namespace qv {
namespace {

// Whether the id stands in the list, read up to and including its first 0.
bool ListHolds(const std::int16_t* list, int capacity, std::int16_t id) {
  if (list == nullptr) return false;
  for (int i = 0; i < capacity; ++i) {
    if (list[i] == id) return true;
    if (list[i] == 0) return false;
  }
  return false;
}

// `now` decides which nodes are obsolete; a pass over the nodes reads the
// clock once (a reading costs a time-zone conversion).
bool IsLiveNode(const DynamicData& node, DateTime now) {
  return (node.flags & (kDdDeleted | kDdIgnore)) == 0 && !node.IsObsoleteAt(now);
}

// What differs between the monitor side and the response side.
struct Side {
  bool monitors;

  std::int16_t* NodeList(DynamicData& n) const { return monitors ? n.monitorIds : n.responseIds; }
  const std::int16_t* NodeList(const DynamicData& n) const { return monitors ? n.monitorIds : n.responseIds; }
  int NodeCapacity() const { return monitors ? kNodeMonitorListSize : kNodeResponseListSize; }
  std::int16_t* DomainList(DomainWorkGroup& d) const { return monitors ? d.monitorIds : d.responseIds; }
  const std::int16_t* DomainList(const DomainWorkGroup& d) const { return monitors ? d.monitorIds : d.responseIds; }
  bool NodeEnabled(const DynamicData& n) const {
    return monitors ? (n.optionsA & kDdOptionMonitors) != 0 : (n.optionsB & kDdOptionBResponses) != 0;
  }
  bool NodeInherits(const DynamicData& n) const {
    return (n.flags & (monitors ? kDdInheritMonitors : kDdInheritResponses)) != 0;
  }
  bool DomainSwitchOn(const DomainWorkGroup& d) const {
    return monitors ? (d.optionsA & kDwgOptionInheritMonitors) != 0 : (d.optionsB & kDwgOptionBInheritResponses) != 0;
  }
  bool AddToNode(DynamicData& n, std::int16_t id) const { return monitors ? n.AddMonitorId(id) : n.AddResponseId(id); }
  bool RemoveFromNode(DynamicData& n, std::int16_t id) const {
    return monitors ? n.RemoveMonitorId(id) : n.RemoveResponseId(id);
  }
  bool AddToDomain(DomainWorkGroup& d, std::int16_t id) const {
    return monitors ? d.AddMonitorId(id) : d.AddResponseId(id);
  }
  bool RemoveFromDomain(DomainWorkGroup& d, std::int16_t id) const {
    return monitors ? d.RemoveMonitorId(id) : d.RemoveResponseId(id);
  }
};

// The delta of one id added to or removed from this side's list: what
// the commit carries, so that another console's change of the same list
// stays.
IdDelta OneIdDelta(Side side, std::int16_t id, bool added) {
  return {{side.monitors ? IdDeltaList::kMonitors : IdDeltaList::kResponses, added, id, {}}};
}

constexpr Side kMonitorSide{true};
constexpr Side kResponseSide{false};

int AddToNode(EngineData& model, Side side, std::uint32_t nodeId, std::int16_t id, bool commit, bool purge) {
  DynamicData* node = model.FindNode(nullptr, nodeId, true);
  if (node == nullptr) return -2;
  if (node->IsObsolete() || !side.NodeEnabled(*node) || ListHolds(side.NodeList(*node), side.NodeCapacity(), id)) {
    return 0;
  }
  if (!side.AddToNode(*node, id)) return -1;
  if (commit) {
    const IdDelta delta = OneIdDelta(side, id, true);
    CommitNodeMonitorChange(model, *node, delta);
  }
  if (purge) PurgeStalePairings(model, commit);
  return 1;
}

// `members`, when given, holds the domain's nodes in walk order (found by a
// caller's walk for several domains at once); else the domain is walked.
int AddToDomain(EngineData& model, Side side, std::int16_t domainId, std::int16_t id, bool force, bool commit,
                const std::vector<DynamicData*>* members = nullptr) {
  DomainWorkGroup* domain = model.FindDomain(domainId);
  if (domain == nullptr) return -1;
  if (domain->IsDeleted() || !side.DomainSwitchOn(*domain)) return 0;
  const bool added = side.AddToDomain(*domain, id);
  if (!added && !force) return 0;
  const IdDelta removed = OneIdDelta(side, id, false);
  const auto takeOff = [&](DynamicData& node) {
    if (side.NodeInherits(node) && side.RemoveFromNode(node, id) && commit) CommitNodeMonitorChange(model, node, removed);
  };
  if (members != nullptr) {
    for (DynamicData* node : *members) takeOff(*node);
  } else {
    for (DynamicData* node = model.NextNodeInDomain(nullptr, domainId); node != nullptr;
         node = model.NextNodeInDomain(node, domainId)) {
      takeOff(*node);
    }
  }
  if (added && commit) {
    const IdDelta delta = OneIdDelta(side, id, true);
    CommitDomainMonitorChange(model, *domain, delta);
  }
  PurgeStalePairings(model, commit);
  return 1;
}

void AddToDomains(EngineData& model, Side side, const std::vector<std::int16_t>& domainIds, std::int16_t id, bool force,
                  bool commit, const std::function<void(int)>& answer) {
  if (domainIds.size() < 2) {
    for (const std::int16_t domainId : domainIds) answer(AddToDomain(model, side, domainId, id, force, commit));
    return;
  }
  // Every node belongs to one domain: one walk finds the members of all.
  std::unordered_map<std::uint16_t, std::vector<DynamicData*>> members;
  for (const std::int16_t domainId : domainIds) members[static_cast<std::uint16_t>(domainId)];
  for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    const auto found = members.find(node->basic.domainId);
    if (found != members.end()) found->second.push_back(node);
  }
  for (const std::int16_t domainId : domainIds) {
    answer(AddToDomain(model, side, domainId, id, force, commit, &members[static_cast<std::uint16_t>(domainId)]));
  }
}

int RemoveEverywhere(EngineData& model, Side side, std::int16_t id, bool commit) {
  int count = 0;
  const IdDelta removed = OneIdDelta(side, id, false);
  for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (node->IsDeleted() || !side.RemoveFromNode(*node, id)) continue;
    ++count;
    if (commit) CommitNodeMonitorChange(model, *node, removed);
  }
  for (DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (domain->IsDeleted() || !side.RemoveFromDomain(*domain, id)) continue;
    ++count;
    if (commit) CommitDomainMonitorChange(model, *domain, removed);
  }
  return count + PurgeStalePairings(model, commit);
}

void ListTargets(const EngineData& model, Side side, std::int16_t id, bool nodes, CountedArray<std::uint32_t>* targets,
                 bool domains) {
  if (targets == nullptr) return;
  if (nodes) {
    const DateTime now = DateTime::Now();
    for (const DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
      if (side.NodeEnabled(*node) && ListHolds(side.NodeList(*node), side.NodeCapacity(), id) &&
          IsLiveNode(*node, now)) {
        targets->Append(node->recordId);
      }
    }
  }
  if (domains) {
    for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
      if (side.DomainSwitchOn(*domain) && ListHolds(side.DomainList(*domain), kDomainListSize, id)) {
        targets->Append(static_cast<std::uint16_t>(domain->id) | kPairingDomainFlag);
      }
    }
  }
}

void CountTargets(const EngineData& model, Side side, std::int16_t id, int& direct, int& domains) {
  direct = 0;
  domains = 0;
  // The domains using the id first (a domain id listed twice counts its
  // members twice), then one walk over the nodes counts both the nodes using
  // the id and the inheriting members of those domains.
  std::vector<std::uint16_t> usingDomains;
  for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (!side.DomainSwitchOn(*domain) || !ListHolds(side.DomainList(*domain), kDomainListSize, id)) continue;
    ++domains;
    usingDomains.push_back(static_cast<std::uint16_t>(domain->id));
  }
  const DateTime now = DateTime::Now();
  for (const DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (!side.NodeEnabled(*node) || !IsLiveNode(*node, now)) continue;
    if (ListHolds(side.NodeList(*node), side.NodeCapacity(), id)) ++direct;
    if (!usingDomains.empty() && side.NodeInherits(*node)) {
      direct += static_cast<int>(std::count(usingDomains.begin(), usingDomains.end(), node->basic.domainId));
    }
  }
}

}  // namespace

bool IsMonitorResponseAssigned(std::int16_t monitorId, std::int16_t responseId, const std::int16_t* domainResponses,
                               const std::int16_t* ownResponses, const std::int16_t* domainMonitors,
                               const std::int16_t* ownMonitors) {
  const bool monitor = ListHolds(ownMonitors, kNodeMonitorListSize, monitorId) ||
                       ListHolds(domainMonitors, kDomainListSize, monitorId);
  const bool response = ListHolds(ownResponses, kNodeResponseListSize, responseId) ||
                        ListHolds(domainResponses, kDomainListSize, responseId);
  return monitor && response;
}

int CollectNodeMonitors(const EngineData& model, const DynamicData& node, bool own,
                        std::vector<MonitorResponseItem>& items, bool inherited) {
  items.clear();
  if (own) {
    for (int i = 0; i < kNodeMonitorListSize && node.monitorIds[i] != 0; ++i) {
      items.push_back({static_cast<std::uint32_t>(node.monitorIds[i]), false});
    }
  }
  if (inherited) {
    if (const DomainWorkGroup* domain = model.FindDomain(static_cast<std::int16_t>(node.basic.domainId))) {
      for (int i = 0; i < kDomainListSize && domain->monitorIds[i] != 0; ++i) {
        const std::int16_t id = domain->monitorIds[i];
        if (model.FindMonitor(id, node.IsUser(), !node.IsUser(), false) == nullptr) continue;
        items.push_back({static_cast<std::uint32_t>(id), true});
      }
    }
  }
  return static_cast<int>(items.size());
}

int CollectNodeResponses(const EngineData& model, const DynamicData& node, bool own,
                         std::vector<MonitorResponseItem>& items, bool inherited) {
  items.clear();
  if (own) {
    for (int i = 0; i < kNodeResponseListSize && node.responseIds[i] != 0; ++i) {
      items.push_back({static_cast<std::uint32_t>(node.responseIds[i]), false});
    }
  }
  if (inherited) {
    if (const DomainWorkGroup* domain = model.FindDomain(static_cast<std::int16_t>(node.basic.domainId))) {
      for (int i = 0; i < kDomainListSize && domain->responseIds[i] != 0; ++i) {
        items.push_back({static_cast<std::uint32_t>(domain->responseIds[i]), true});
      }
    }
  }
  return static_cast<int>(items.size());
}

int AddMonitorToNode(EngineData& model, std::uint32_t nodeId, std::int16_t monitorId, bool commit) {
  return AddToNode(model, kMonitorSide, nodeId, monitorId, commit, true);
}

int AddMonitorToNodeOnly(EngineData& model, std::uint32_t nodeId, std::int16_t monitorId, bool commit) {
  return AddToNode(model, kMonitorSide, nodeId, monitorId, commit, false);
}

int AddResponseToNode(EngineData& model, std::uint32_t nodeId, std::int16_t responseId, bool commit) {
  return AddToNode(model, kResponseSide, nodeId, responseId, commit, true);
}

int AddResponseToNodeOnly(EngineData& model, std::uint32_t nodeId, std::int16_t responseId, bool commit) {
  return AddToNode(model, kResponseSide, nodeId, responseId, commit, false);
}

int AddMonitorToDomain(EngineData& model, std::int16_t domainId, std::int16_t monitorId, bool force, bool commit) {
  return AddToDomain(model, kMonitorSide, domainId, monitorId, force, commit);
}

int AddResponseToDomain(EngineData& model, std::int16_t domainId, std::int16_t responseId, bool force, bool commit) {
  return AddToDomain(model, kResponseSide, domainId, responseId, force, commit);
}

void AddMonitorToDomains(EngineData& model, const std::vector<std::int16_t>& domainIds, std::int16_t monitorId,
                         bool force, bool commit, const std::function<void(int)>& answer) {
  AddToDomains(model, kMonitorSide, domainIds, monitorId, force, commit, answer);
}

void AddResponseToDomains(EngineData& model, const std::vector<std::int16_t>& domainIds, std::int16_t responseId,
                          bool force, bool commit, const std::function<void(int)>& answer) {
  AddToDomains(model, kResponseSide, domainIds, responseId, force, commit, answer);
}

std::vector<MemberTakeOff> DomainTakeOffs(const EngineData& model, std::int16_t domainId, bool monitors) {
  const Side side{monitors};
  std::vector<MemberTakeOff> takeOffs;
  const DomainWorkGroup* domain = model.FindDomain(domainId);
  if (domain == nullptr || domain->IsDeleted() || !side.DomainSwitchOn(*domain)) return takeOffs;
  const std::int16_t* list = side.DomainList(*domain);
  for (const DynamicData* node = model.NextNodeInDomain(nullptr, domainId); node != nullptr;
       node = model.NextNodeInDomain(node, domainId)) {
    if (!side.NodeInherits(*node)) continue;
    MemberTakeOff takeOff{node->recordId, {}};
    for (int i = 0; i < kDomainListSize && list[i] != 0; ++i) {
      const bool listed = std::any_of(takeOff.removed.begin(), takeOff.removed.end(),
                                      [id = list[i]](const IdDeltaEntry& entry) { return entry.id == id; });
      if (!listed && ListHolds(side.NodeList(*node), side.NodeCapacity(), list[i])) {
        takeOff.removed.push_back(OneIdDelta(side, list[i], false).front());
      }
    }
    if (!takeOff.removed.empty()) takeOffs.push_back(std::move(takeOff));
  }
  return takeOffs;
}

int ReapplyDomainMonitorsAndResponses(EngineData& model, std::int16_t domainId, bool commit) {
  const DomainWorkGroup* domain = model.FindDomain(domainId);
  if (domain == nullptr) return 0;
  // Copies: the calls below may change the domain's lists.
  std::int16_t monitors[kDomainListSize];
  std::int16_t responses[kDomainListSize];
  std::copy(std::begin(domain->monitorIds), std::end(domain->monitorIds), monitors);
  std::copy(std::begin(domain->responseIds), std::end(domain->responseIds), responses);
  int count = 0;
  for (int i = 0; i < kDomainListSize && monitors[i] != 0; ++i) {
    if (AddMonitorToDomain(model, domainId, monitors[i], true, commit) == 1) ++count;
  }
  for (int i = 0; i < kDomainListSize && responses[i] != 0; ++i) {
    if (AddResponseToDomain(model, domainId, responses[i], true, commit) == 1) ++count;
  }
  return count;
}

int RemoveMonitorEverywhere(EngineData& model, std::int16_t monitorId, bool commit) {
  return RemoveEverywhere(model, kMonitorSide, monitorId, commit);
}

int RemoveResponseEverywhere(EngineData& model, std::int16_t responseId, bool commit) {
  return RemoveEverywhere(model, kResponseSide, responseId, commit);
}

int ClearStalePairings(EngineData& model, Pairings* chain) {
  int cleared = 0;
  for (Pairings* block = chain; block != nullptr; block = block->Next()) {
    for (Pairing& pair : block->Image().pairs) {
      if (pair.IsFree() || pair.target == 0) continue;
      const auto monitorId = static_cast<std::int16_t>(pair.monitorId);
      const auto responseId = static_cast<std::int16_t>(pair.responseId);
      bool keep = false;
      if ((pair.target & kPairingDomainFlag) != 0) {
        const DomainWorkGroup* domain = model.FindDomain(static_cast<std::int16_t>(pair.target & 0xFFFF));
        keep = domain != nullptr && ListHolds(domain->monitorIds, kDomainListSize, monitorId) &&
               ListHolds(domain->responseIds, kDomainListSize, responseId);
      } else {
        const DynamicData* node = model.FindNode(nullptr, pair.target & kPairingIdMask, true);
        const DomainWorkGroup* domain =
            node != nullptr ? model.FindDomain(static_cast<std::int16_t>(node->basic.domainId)) : nullptr;
        keep = domain != nullptr && IsMonitorResponseAssigned(monitorId, responseId, domain->responseIds,
                                                              node->responseIds, domain->monitorIds, node->monitorIds);
      }
      if (keep) continue;
      pair = Pairing{};
      ++cleared;
    }
  }
  return cleared;
}

int PurgeStalePairings(EngineData& model, bool commit) {
  const std::vector<Pairing> read = commit ? UsedPairings(model.PairingChain()) : std::vector<Pairing>{};
  const int cleared = ClearStalePairings(model, model.PairingChain());
  // The pairings cleared, as a delta: one another console made meanwhile
  // stays.
  if (cleared > 0 && commit) CommitPairingChange(model, read);
  return cleared;
}

void ListMonitorTargets(const EngineData& model, std::int16_t monitorId, bool nodes, CountedArray<std::uint32_t>* targets,
                        bool domains) {
  ListTargets(model, kMonitorSide, monitorId, nodes, targets, domains);
}

void ListResponseTargets(const EngineData& model, std::int16_t responseId, bool nodes,
                         CountedArray<std::uint32_t>* targets, bool domains) {
  ListTargets(model, kResponseSide, responseId, nodes, targets, domains);
}

void CountMonitorTargets(const EngineData& model, std::int16_t monitorId, int& direct, int& domains) {
  CountTargets(model, kMonitorSide, monitorId, direct, domains);
}

void CountResponseTargets(const EngineData& model, std::int16_t responseId, int& direct, int& domains) {
  CountTargets(model, kResponseSide, responseId, direct, domains);
}

std::unordered_map<std::int16_t, std::pair<int, int>> CountAllMonitorTargets(const EngineData& model) {
  const Side side = kMonitorSide;
  std::unordered_map<std::int16_t, std::pair<int, int>> counts;
  std::vector<std::int16_t> seen;
  const auto eachId = [&seen](const std::int16_t* list, int capacity, auto&& use) {
    seen.clear();
    for (int i = 0; i < capacity && list[i] != 0; ++i) {
      if (std::find(seen.begin(), seen.end(), list[i]) != seen.end()) continue;
      seen.push_back(list[i]);
      use(list[i]);
    }
  };
  const DateTime now = DateTime::Now();
  for (const DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    if (!side.NodeEnabled(*node) || side.NodeList(*node)[0] == 0 || !IsLiveNode(*node, now)) continue;
    eachId(side.NodeList(*node), side.NodeCapacity(), [&counts](std::int16_t id) { ++counts[id].first; });
  }
  // The inheriting members of every domain id, counted in one walk of the
  // chains when some domain hands its monitors down.
  std::optional<std::unordered_map<std::uint16_t, int>> inheriting;
  const auto membersOf = [&](std::int16_t domainId) {
    if (!inheriting) {
      inheriting.emplace();
      for (const DynamicData* first : {model.FirstDevice(), model.FirstUser()}) {
        for (const DynamicData* node = first; node != nullptr; node = node->Next()) {
          if (IsLiveNode(*node, now) && side.NodeEnabled(*node) && side.NodeInherits(*node)) {
            ++(*inheriting)[node->basic.domainId];
          }
        }
      }
    }
    const auto found = inheriting->find(static_cast<std::uint16_t>(domainId));
    return found == inheriting->end() ? 0 : found->second;
  };
  for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (!side.DomainSwitchOn(*domain) || side.DomainList(*domain)[0] == 0) continue;
    const int members = membersOf(domain->id);
    eachId(side.DomainList(*domain), kDomainListSize, [&counts, members](std::int16_t id) {
      ++counts[id].second;
      counts[id].first += members;
    });
  }
  return counts;
}

int CountInheritingMembers(const EngineData& model, std::int16_t domainId, bool forMonitors, bool users,
                           bool devices) {
  const Side side{forMonitors};
  const auto wanted = static_cast<std::uint16_t>(domainId);
  int count = 0;
  const DateTime now = DateTime::Now();
  const auto countChain = [&](const DynamicData* first) {
    for (const DynamicData* node = first; node != nullptr; node = node->Next()) {
      if (node->basic.domainId == wanted && IsLiveNode(*node, now) && side.NodeEnabled(*node) && side.NodeInherits(*node)) {
        ++count;
      }
    }
  };
  if (devices) countChain(model.FirstDevice());
  if (users) countChain(model.FirstUser());
  return count;
}

}  // namespace qv
