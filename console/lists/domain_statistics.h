// The console's computations over its model that several windows share:
// the per-domain member statistics behind the dashboard and the domains
// window, the user counts by state, the domain overview tree, the event and
// notification rows of the monitor list, and the device filter with which
// the tool windows name their targets. The console's settings object
// answers them over its mounted model; qvdiag over a model of its own.
//
// DomainStatistics lives in qv::console because qv::DomainStatistics names
// the hourly block of the domain record.
//
// They read the model and never change it. User-interface thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/presentation/tree_rows.h"

namespace qv {

class DateTime;
class DomainWorkGroup;
class DynamicData;
class EngineData;

namespace console {

// 25 counters in this order (numbered from 1 as c1..c25): devices and users
// with monitors, their monitor sums, their open-event sums, devices and
// users with events, notification sums, devices and users first seen in the
// last scan, servers, computers and other devices online, online devices
// with a logged-on user, users online, domains with an online device,
// servers, computers and other devices offline, users offline, domains
// without an online device, obsolete users, obsolete devices. Every user
// counts in one of users online, offline and obsolete (UserStateAt), as
// CountUsersByState counts them. The caller zeroes it; several domains may add into it.
struct DomainStatistics {
  std::array<std::int32_t, 25> counters{};

  // Counter n (1 to 25).
  std::int32_t& operator[](int n) { return counters[static_cast<std::size_t>(n - 1)]; }
  std::int32_t operator[](int n) const { return counters[static_cast<std::size_t>(n - 1)]; }

  // live: counters 13-16 and 19-22; obsolete: 24 and 25; 0 with neither.
  int MemberCount(bool live, bool obsolete) const;
};

// The user counters of the settings object.
struct UserCounters {
  int online = 0;
  int offline = 0;
  int obsolete = 0;
};

}  // namespace console

// Adds one domain's members to `stats`.
void GatherDomainStatistics(const EngineData& model, const DomainWorkGroup* domain, console::DomainStatistics* stats);
// Every domain that is not deleted, in chain order.
void GatherAllDomainStatistics(const EngineData& model, console::DomainStatistics* stats);
enum class UserState { kOnline, kOffline, kObsolete };

// A user's state for the counts: obsolete at `now`, else online or offline
// by its ping (the state its rows show).
UserState UserStateAt(const DynamicData& user, DateTime now);

// Adds the users (of `domain` when given) to the counters by state: obsolete,
// else online or offline.
void CountUsersByState(EngineData& model, int* online, int* offline, const DomainWorkGroup* domain, int* obsolete);
// Zeroes `counters`, counts every user into them, answers the online count.
int CountAllUsersByState(EngineData& model, console::UserCounters& counters);

// Rebuilds the domain overview: a bold row per domain with its counts of
// online devices and users, events and notifications below. Answers 1.
int BuildDomainOverview(const EngineData& model, TreeRowTree& tree, bool all);

// Adds the model's events (events true) or notifications as rows under
// `parent`: caption the headline, second text the message, value the
// event's monitor id, record the source device or user (null when gone).
// Answers 1.
int AddEventNodes(EngineData& model, TreeRowTree& tree, TreeRowTree::RowId parent, bool events);

// One entry of a device filter: the name and the device (null when no
// device has that name).
using MatchedDevice = std::pair<std::string, const DynamicData*>;

// Resolves a device filter text ("name; other, lab-*"): names are looked up,
// patterns ("*", "?") match the online devices (any device with bit 0 of
// flags); "." is this workstation. Adds the entries to `out` (and rows to
// the tree when given) and answers their number.
int MatchDevices(const EngineData& model, std::string_view filter, std::vector<MatchedDevice>* out, int flags,
                 TreeRowTree* tree, const std::string& workstationName);

}  // namespace qv
