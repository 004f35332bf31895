// The fill of the main window's device and user lists: which records a list
// shows (type, state, domain kind and the three text filters), the group
// heads they go under (domain, device type, operating system, online state,
// or none), and the refill that keeps rows, their selection and expansion,
// removes what is no longer shown and sorts the rest.
//
// A refill looks rows up through an id-to-row map and heads through a
// key-to-head map, and computes one sort key per row, so a fill of 100,000
// devices stays linear but for the sort.
//
// User-interface thread only, like the model and the tree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "common/presentation/tree_rows.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;
class RowTree;

// Bits of the filter word (the type bits are the device type code mod 32;
// users use bit 0).
inline constexpr std::uint32_t kShowOnline = 1u << 16;
inline constexpr std::uint32_t kShowOffline = 1u << 17;
inline constexpr std::uint32_t kShowObsolete = 1u << 18;
inline constexpr std::uint32_t kShowDirectoryUsers = 1u << 20;
inline constexpr std::uint32_t kShowLocalUsers = 1u << 21;
inline constexpr std::uint32_t kShowUserDefinedDomains = 1u << 25;
inline constexpr std::uint32_t kShowDirectoryDomains = 1u << 26;
inline constexpr std::uint32_t kShowWorkgroups = 1u << 27;
inline constexpr std::uint32_t kShowDefaultDomains = 1u << 28;

// Kind mask bits: computers and servers, network devices.
inline constexpr int kKindComputers = 1 << 0;
inline constexpr int kKindNetworkDevices = 1 << 1;

// Grouping modes.
inline constexpr int kGroupByDomain = 0;
inline constexpr int kGroupByType = 1;
inline constexpr int kGroupByOs = 2;
inline constexpr int kGroupByState = 3;
inline constexpr int kNoGrouping = 99;

// Refresh states of a row (its flag word).
inline constexpr std::uint16_t kRowNotRefreshed = 0;
inline constexpr std::uint16_t kRowRefreshed = 1;
inline constexpr std::uint16_t kRowGroupHead = 2;

// What one fill reads again and again: the domains by id and the lower-cased
// filters.
struct VListViewHandler::FillContext {
  EngineData* model = nullptr;
  DateTime now;  // one moment for every obsolete test of the fill
  std::array<bool, 128> namedType{};  // types below 128 that have a name
  std::unordered_map<std::int16_t, DomainWorkGroup*> domains;
  std::string domainFilter, deviceFilter, userFilter;

  const DomainWorkGroup* Domain(const DynamicData& record) const;
};

// What a fill of one tree showed, for the refill a typed key causes: the
// settings it filled with and its record rows in chain order, each with the
// lower-cased name and the domain its record had then. A typed key tests
// these, side by side in memory, and never reads a record: the list stays
// what that fill saw of the records until the next refresh.
struct VListViewHandler::FillMemory {
  struct Shown {
    const void* record = nullptr;  // only compared with the row's
    TreeRowTree::RowId row = TreeRowTree::kNoRow;
    TreeRowTree::RowId head = TreeRowTree::kNoRow;  // kNoRow in a list without groups
    std::string name;  // lower-cased
    std::int16_t domainId = 0;
  };
  const RowTree* tree = nullptr;
  const DynamicData* chain = nullptr;
  std::uint64_t nodeChanges = 0;  // the model's: a record added or gone since is a whole fill
  int kindMask = 0;
  std::uint32_t filterWord = 0;
  ListSort sort;
  int mode = kGroupByDomain;
  std::string domainFilter, deviceFilter, userFilter;  // lower-cased
  std::vector<Shown> shown;
};

}  // namespace qv
