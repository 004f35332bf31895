// EngineData: node walks, the find operations with their cache and index,
// node selection, and the domain, monitor and response lookups.
#include <string>

#include "common/base/format_tools.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/engine_data.h"
#include "platform/date_time.h"

namespace qv {

namespace {

bool IsUserKind(int kind) { return kind >= 64 && kind <= 190; }

}  // namespace

// --- Walks -------------------------------------------------------------------

DynamicData* EngineData::NextNode(const DynamicData* node) const {
  if (node == nullptr) return devices_ ? devices_.get() : users_.get();
  if (node->Next() != nullptr) return node->Next();
  // The end of a chain: the device chain goes on with the users. Membership
  // decides, not the type byte, so a user record left in the device chain
  // does not end the walk early and a device record in the user chain
  // cannot start it over.
  if (node == DeviceTail()) return users_.get();
  return nullptr;
}

DynamicData* EngineData::NextNodeInDomain(const DynamicData* node, std::int16_t domainId) const {
  const auto wanted = static_cast<std::uint16_t>(domainId);
  for (DynamicData* n = NextNode(node); n != nullptr; n = NextNode(n)) {
    if (n->basic.domainId == wanted) return n;
  }
  return nullptr;
}

// --- FindNode ----------------------------------------------------------------

void EngineData::RememberInCache(DynamicData* node) {
  nodeCache_[counters_.cachePosition % kNodeCacheSlots] = node;
  ++counters_.cachePosition;
}

DynamicData* EngineData::WalkFind(const DynamicData* from, std::uint32_t id) {
  for (const DynamicData* n = from; n != nullptr; n = n->Next()) {
    ++counters_.nodesVisited;
    if (n->recordId == id && !n->IsDeleted()) {
      ++counters_.chainHits;
      auto* found = const_cast<DynamicData*>(n);
      RememberInCache(found);
      return found;
    }
  }
  return nullptr;
}

DynamicData* EngineData::FindIndexed(const DynamicData* head, const NodeIdIndex& index,
                                     const std::unordered_set<std::uint32_t>& duplicates, std::uint32_t id) {
  if (head == nullptr) return nullptr;
  // Several nodes of the chain carry the id: the first live one in chain
  // order answers, as a walk finds it.
  if (duplicates.count(id) != 0) return WalkFind(head, id);
  DynamicData* node = index.Find(id);
  if (node == nullptr) return nullptr;
  if (node->recordId != id) return WalkFind(head, id);  // renumbered by hand
  if (node->IsDeleted()) return nullptr;
  // An index hit counts as one cache hit and one node visited.
  ++counters_.cacheHits;
  ++counters_.nodesVisited;
  return node;
}

DynamicData* EngineData::FindNode(const DynamicData* start, std::uint32_t recordId, bool alsoUsers) {
  if (start != nullptr) {
    // The cache holds only nodes still in the model; a node that was deleted
    // since, or renumbered, is not an answer.
    for (DynamicData* cached : nodeCache_) {
      if (cached != nullptr && cached->recordId == recordId && !cached->IsDeleted()) {
        ++counters_.cacheHits;
        return cached;
      }
    }
    return WalkFind(start, recordId);
  }
  if (DynamicData* found = FindIndexed(devices_.get(), deviceIndex_, deviceDuplicates_, recordId)) return found;
  if (alsoUsers) return FindIndexed(users_.get(), userIndex_, userDuplicates_, recordId);
  return nullptr;
}

DynamicData* EngineData::FindNodeByName(const DynamicData* start, std::string_view name, std::uint16_t domainId,
                                        bool alsoUsers) const {
  const auto accept = [domainId](const DynamicData& n) {
    return !n.IsDeleted() && (domainId == kAnyDomainId || n.basic.domainId == domainId);
  };
  const auto walk = [&](const DynamicData* from) -> DynamicData* {
    for (const DynamicData* n = from; n != nullptr; n = n->Next()) {
      if (accept(*n) && TextTools::EqualsIgnoringCaseAscii(NodeNameIndex::NameOf(*n), name)) {
        return const_cast<DynamicData*>(n);
      }
    }
    return nullptr;
  };
  // A whole chain: its name index answers as the walk would, once built
  // (the walk stands in when there is no memory for it).
  const auto chain = [&](const DynamicData* head, NodeNameIndex& names, std::size_t count) {
    if (names.Built() || names.Build(head, count)) return names.FindFirst(name, accept);
    return walk(head);
  };
  if (start == nullptr) {
    if (DynamicData* found = chain(devices_.get(), deviceNames_, deviceCount_)) return found;
    return alsoUsers ? chain(users_.get(), userNames_, userCount_) : nullptr;
  }
  if (start == devices_.get()) return chain(start, deviceNames_, deviceCount_);
  if (start == users_.get()) return chain(start, userNames_, userCount_);
  return walk(start);  // from the middle of a chain: the nodes from there on
}

std::string EngineData::FindStatisticsText() const {
  const std::uint32_t total = counters_.cacheHits + counters_.chainHits;
  std::string text = "Find, Total: " + std::to_string(total);
  text += "\nFind, Hit: " + std::to_string(counters_.cacheHits);
  text += "\nFind, Miss: " + std::to_string(counters_.chainHits);
  text += "\nFind, Hit%: " + FormatTools::PercentText(counters_.cacheHits, total, 2);
  text += "\nSearches: " + std::to_string(counters_.nodesVisited);
  if (counters_.chainHits > 0) {
    text += "\nSearches, avg pr find.: " + std::to_string(counters_.nodesVisited / counters_.chainHits);
  }
  return text;
}

// --- Selection ---------------------------------------------------------------

namespace {

// Whether a node of the device chain (asDevice) or of the user chain passes
// SelectNodes' filter, its domain aside.
bool NodePassesFilter(const DynamicData& n, bool asDevice, std::uint32_t filter, DateTime now) {
  if (n.IsDeleted()) return false;
  if (!asDevice && n.basic.deviceType != 0) return false;
  if (asDevice) {
    const int type = n.basic.deviceType;
    const bool typeFits = (type >= 10 && type <= 19 && (filter & kSelectNetworkDevices) != 0) ||
                          ((type == 1 || type == 2) && (filter & kSelectComputers) != 0) ||
                          (((type >= 3 && type <= 9) || (type >= 20 && type <= 28)) && (filter & kSelectServers) != 0);
    if (!typeFits) return false;
  }
  if ((filter & kSelectNotObsolete) != 0 && n.IsObsoleteAt(now)) return false;
  if ((filter & kSelectAnswering) != 0) {
    const bool answering = n.basic.pingResult != 0 && (n.basic.pingResult & 0x8000) == 0;
    const bool open = (filter & kSelectWithOpenEvents) != 0 && (n.notificationCount != 0 || n.basic.openEvents != 0);
    if (!answering && !open) return false;
  }
  return true;
}

}  // namespace

int EngineData::SelectNodes(CountedArray<DynamicData*>* list, std::uint16_t domainId, std::uint32_t filter) const {
  int count = 0;
  // One reading of the clock for the whole selection.
  const DateTime now = (filter & kSelectNotObsolete) != 0 ? DateTime::Now() : DateTime();
  auto take = [&](DynamicData* n, bool asDevice) {
    if (domainId != 0 && n->basic.domainId != domainId) return;
    if (!NodePassesFilter(*n, asDevice, filter, now)) return;
    if (list != nullptr) list->Append(n);
    ++count;
  };
  if ((filter & ~kSelectUsers) != 0) {
    for (DynamicData* n = devices_.get(); n != nullptr; n = n->Next()) take(n, true);
  }
  if ((filter & kSelectUsers) != 0) {
    for (DynamicData* n = users_.get(); n != nullptr; n = n->Next()) take(n, false);
  }
  return count;
}

std::unordered_map<std::uint16_t, int> EngineData::CountSelectedByDomain(std::uint32_t filter) const {
  std::unordered_map<std::uint16_t, int> counts;
  const DateTime now = (filter & kSelectNotObsolete) != 0 ? DateTime::Now() : DateTime();
  auto count = [&](const DynamicData& n, bool asDevice) {
    if (NodePassesFilter(n, asDevice, filter, now)) ++counts[n.basic.domainId];
  };
  if ((filter & ~kSelectUsers) != 0) {
    for (const DynamicData* n = devices_.get(); n != nullptr; n = n->Next()) count(*n, true);
  }
  if ((filter & kSelectUsers) != 0) {
    for (const DynamicData* n = users_.get(); n != nullptr; n = n->Next()) count(*n, false);
  }
  return counts;
}

// --- Domains -----------------------------------------------------------------

DomainWorkGroup* EngineData::FindDomain(std::int16_t id) const {
  for (DomainWorkGroup* d = domains_.get(); d != nullptr; d = d->Next()) {
    if (d->id == id && !d->IsDeleted()) return d;
  }
  return nullptr;
}

DomainWorkGroup* EngineData::FindDomainByName(const std::string& name) const {
  const std::string lower = TextTools::ToLowerAscii(name);
  for (DomainWorkGroup* d = domains_.get(); d != nullptr; d = d->Next()) {
    if (!d->IsDeleted() && d->MatchName(lower) == 1) return d;
  }
  return nullptr;
}

int EngineData::CountOnlineDomains() const {
  int count = 0;
  for (const DomainWorkGroup* d = domains_.get(); d != nullptr; d = d->Next()) {
    if (!d->IsDeleted() && d->lastSeen.Raw() == store.lastScanTimeTag) ++count;
  }
  return count;
}

// --- Monitors and responses --------------------------------------------------

MonitorObject* EngineData::FindMonitor(std::int16_t id, bool onlyUserKinds, bool refuseUserKinds, bool alsoTemplates,
                                       bool* userKindMark) const {
  if (userKindMark != nullptr) *userKindMark = false;
  if (id == 0) return nullptr;
  for (MonitorObject* m = monitors_.get(); m != nullptr; m = m->Next()) {
    if (m->Id() != id || m->HasOption(kMonitorDeleted)) continue;
    if (onlyUserKinds && m->Kind() < 64) return nullptr;
    if (refuseUserKinds && IsUserKind(m->Kind())) {
      if (userKindMark != nullptr) *userKindMark = true;
      return nullptr;
    }
    if (m->HasOption(kMonitorTemplate) && !alsoTemplates) return nullptr;
    return m;
  }
  return nullptr;
}

MonitorObject* EngineData::FindMonitorByName(std::string_view name, bool onlyUserKinds, bool refuseUserKinds,
                                             bool alsoTemplates) const {
  for (MonitorObject* m = monitors_.get(); m != nullptr; m = m->Next()) {
    if (m->HasOption(kMonitorDeleted)) continue;
    if (!TextTools::EqualsIgnoringCaseAscii(m->GetName(), name)) continue;
    const bool fits = (onlyUserKinds && refuseUserKinds && alsoTemplates) ||
                      ((!onlyUserKinds || m->Kind() >= 64) && (!refuseUserKinds || !IsUserKind(m->Kind())));
    if (!fits) continue;
    if (m->HasOption(kMonitorTemplate) && !alsoTemplates) continue;
    return m;
  }
  return nullptr;
}

ResponseObject* EngineData::FindResponse(std::int16_t id, bool alsoTemplates) const {
  for (ResponseObject* r = responses_.get(); r != nullptr; r = r->Next()) {
    if (r->Id() != id || r->HasOption(kResponseDeleted)) continue;
    if (r->HasOption(kResponseTemplate) && !alsoTemplates) return nullptr;
    return r;
  }
  return nullptr;
}

ResponseObject* EngineData::FindResponseByName(std::string_view name, bool alsoTemplates) const {
  for (ResponseObject* r = responses_.get(); r != nullptr; r = r->Next()) {
    if (r->HasOption(kResponseDeleted) || !TextTools::EqualsIgnoringCaseAscii(r->GetName(), name)) continue;
    if (r->HasOption(kResponseTemplate) && !alsoTemplates) continue;
    return r;
  }
  return nullptr;
}

// --- Other -------------------------------------------------------------------

bool EngineData::NaggingMailsSentToday(DateTime now) const {
  return store.remindersSentDay >= TimeTag::Pack(DateTime(static_cast<double>(now.DayNumber())));
}

}  // namespace qv
