// Monitor and response assignment over the model: adding and removing
// monitor and response ids on devices, users ("nodes") and domains with the
// domain inheritance of their members, keeping the approved monitor-response
// pairings consistent with the assignments, collecting a node's effective
// lists and listing or counting the targets of a monitor or response.
//
// A node inherits its domain's monitors when its flag bit 17 is set and its
// domain's responses with bit 18. A node counts as live here when it is
// neither deleted (flag bit 31) nor ignored (bit 0) nor obsolete. Every
// change is committed ("DD_Monitor", "DWG_Monitor", "MonResPair") when the
// caller asks.
//
// These are operations of EngineData, written as free functions over the
// model. Like the model they are not thread-safe: one thread at a time.
#pragma once

#include <functional>
#include <unordered_map>
#include <utility>

#include <cstdint>
#include <vector>

#include "common/base/counted_array.h"
#include "common/model/commit_id_delta.h"
#include "common/records/monitor_response_item.h"

namespace qv {

class DynamicData;
class EngineData;
class Pairings;

// Capacities of the id lists.
inline constexpr int kNodeMonitorListSize = 64;
inline constexpr int kNodeResponseListSize = 32;
inline constexpr int kDomainListSize = 16;

// Whether the monitor id is in the own monitor list or, failing that, the
// domain's, and the response id in the own response list or, failing that,
// the domain's. Each list may be null; a list is read from its first entry up
// to and including its first 0 entry or to its end (own: 64 monitors and 32
// responses; domain: 16 each).
bool IsMonitorResponseAssigned(std::int16_t monitorId, std::int16_t responseId, const std::int16_t* domainResponses,
                               const std::int16_t* ownResponses, const std::int16_t* domainMonitors,
                               const std::int16_t* ownMonitors);

// Empties the vector and fills it with the node's own ids (own) and the ids
// of its domain (inherited); answers the number of items. Inherited monitors
// are only those that exist, are not templates and fit the node's kind;
// inherited responses are taken as the domain lists them.
int CollectNodeMonitors(const EngineData& model, const DynamicData& node, bool own,
                        std::vector<MonitorResponseItem>& items, bool inherited);
int CollectNodeResponses(const EngineData& model, const DynamicData& node, bool own,
                         std::vector<MonitorResponseItem>& items, bool inherited);

// 1 added; 0 refused (obsolete node, monitors or responses disabled on it)
// or already there; -1 list full; -2 no such node.
int AddMonitorToNode(EngineData& model, std::uint32_t nodeId, std::int16_t monitorId, bool commit);
int AddResponseToNode(EngineData& model, std::uint32_t nodeId, std::int16_t responseId, bool commit);
// The same without the pairing purge that follows the add. Adding an id
// never makes a pairing stale, so a caller adding to many nodes purges once
// after the last (PurgeStalePairings) instead of once per node.
int AddMonitorToNodeOnly(EngineData& model, std::uint32_t nodeId, std::int16_t monitorId, bool commit);
int AddResponseToNodeOnly(EngineData& model, std::uint32_t nodeId, std::int16_t responseId, bool commit);

// 1 done; 0 refused (deleted domain, switch off, or not added without force);
// -1 no such domain. Removes the id from the own lists of the members that
// inherit the domain's list.
int AddMonitorToDomain(EngineData& model, std::int16_t domainId, std::int16_t monitorId, bool force, bool commit);
int AddResponseToDomain(EngineData& model, std::int16_t domainId, std::int16_t responseId, bool force, bool commit);
// The same for each domain id in turn, the members of all of them found in
// one walk of the nodes; `answer` hears each domain's answer as soon as that
// domain is done (before the next one starts).
void AddMonitorToDomains(EngineData& model, const std::vector<std::int16_t>& domainIds, std::int16_t monitorId,
                         bool force, bool commit, const std::function<void(int)>& answer);
void AddResponseToDomains(EngineData& model, const std::vector<std::int16_t>& domainIds, std::int16_t responseId,
                          bool force, bool commit, const std::function<void(int)>& answer);

// What AddMonitorToDomain (AddResponseToDomain) with force would take off
// the domain's members for every id of the domain's monitor (response)
// list, worked out without changing anything: a member that takes the
// domain's list needs no own copy of its ids. One entry per member that
// holds such ids, with the ids as removals; none for an unknown or deleted
// domain or one whose switch is off. The caller commits each member's
// lists without them ("DD_Monitor" with the delta) and only then applies
// the delta to the member (ApplyListDelta).
struct MemberTakeOff {
  std::uint32_t nodeId = 0;
  IdDelta removed;
};
std::vector<MemberTakeOff> DomainTakeOffs(const EngineData& model, std::int16_t domainId, bool monitors);

// Runs the two operations above with force for every id of the domain's
// lists; answers how many answered 1 (0 for an unknown domain).
int ReapplyDomainMonitorsAndResponses(EngineData& model, std::int16_t domainId, bool commit);

// Removes the id from every node and domain that is not deleted; answers the
// removals plus the pairing triples cleared.
int RemoveMonitorEverywhere(EngineData& model, std::int16_t monitorId, bool commit);
int RemoveResponseEverywhere(EngineData& model, std::int16_t responseId, bool commit);

// Clears every pairing triple whose target no longer has both the monitor
// and the response (own or through its domain); answers how many. A triple
// for every target (target word 0) is kept. With commit, every pairing block
// is committed once when anything was cleared.
int PurgeStalePairings(EngineData& model, bool commit);
// The same rule over `chain` (the model's or a copy of it), judged by the
// model's assignments; nothing is committed. Answers how many.
int ClearStalePairings(EngineData& model, Pairings* chain);

// Appends to `targets` the live nodes (nodes) whose enabled list holds the
// id, by record id, and the domains (domains; deleted ones included) whose
// switched-on list holds it, as the domain id with bit 31 set.
void ListMonitorTargets(const EngineData& model, std::int16_t monitorId, bool nodes, CountedArray<std::uint32_t>* targets,
                        bool domains);
void ListResponseTargets(const EngineData& model, std::int16_t responseId, bool nodes,
                         CountedArray<std::uint32_t>* targets, bool domains);

// direct: live nodes using the id plus the inheriting members of every
// domain using it; domains: the domains using it. Both start at 0.
void CountMonitorTargets(const EngineData& model, std::int16_t monitorId, int& direct, int& domains);
void CountResponseTargets(const EngineData& model, std::int16_t responseId, int& direct, int& domains);

// CountMonitorTargets for every monitor id at once, in one pass over the
// nodes and domains: id -> {direct, domains}. Ids without a target are
// absent.
std::unordered_map<std::int16_t, std::pair<int, int>> CountAllMonitorTargets(const EngineData& model);

// The live members of the domain (devices and/or users) whose monitors
// (forMonitors) or responses are enabled and which inherit the domain's list.
int CountInheritingMembers(const EngineData& model, std::int16_t domainId, bool forMonitors, bool users,
                           bool devices);

}  // namespace qv
