#include "console/information/device_timeline.h"

#include <optional>
#include <utility>
#include <vector>

#include "common/base/audit_texts.h"
#include "common/base/comma_text.h"
#include "common/base/format_tools.h"
#include "common/base/mac_address.h"
#include "common/base/os_tools.h"
#include "common/model/engine_data.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/ping_result.h"
#include "console/information/date_menu.h"
#include "console/information/device_history.h"
#include "console/information/device_overview.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr uint32_t kVirtualServerRoles = (1u << 24) | (1u << 26);
constexpr uint32_t kPeripheralMask = 0x33F;
constexpr uint32_t kSecurityMask = 0x4C0;
constexpr uint16_t kPingAttemptBits = 0x7000;
constexpr uint16_t kServerAuditSections = 0xE;  // audit section bits 1-3
constexpr uint16_t kRoleTextOptions = 1040;     // quoted, comma-separated

struct NamedBit {
  int bit;
  const char* name;
};
constexpr NamedBit kPeripheralNames[] = {{0, "Floppy drive"}, {1, "USB"},         {2, "Firewire"},
                                         {3, "Infrared adapter"}, {4, "PC Card"}, {5, "Battery"},
                                         {8, "Exchange Server"}, {9, "Terminal License Server"}};
constexpr NamedBit kSecurityNames[] = {{6, "AntiVirus"}, {7, "Firewall"}, {10, "AntiSpyWare"}};

bool IsOnlineHead(const DynamicDataBasic& head) { return PingIsOnline(head.pingResult); }

bool IsVirtualHead(const DynamicDataBasic& head) {
  return (head.serverTypes & kVirtualServerRoles) != 0 || (head.hardwareBits & kHwVirtualMachine) != 0;
}

// One entry of the walk, planned before any row is built: the heads it
// shows and compares, its period, and whether an "Offline" row follows it.
struct PlannedEntry {
  int state = 0;
  int identity = 0;
  int previousState = -1;  // -1: the oldest entry, compared with itself
  int previousIdentity = -1;
  TimeTag from;
  uint32_t toRaw = 0;  // 0 for the open entry
  std::string caption;
  bool offlineAfter = false;
};

// Builds the rows of one entry straight into the tree below its node.
class EntryBuilder {
 public:
  EntryBuilder(const DynamicData& device, EngineData& model, bool differential, TreeRowTree& tree,
               TreeRowTree::RowId node)
      : device_(device), model_(model), differential_(differential), tree_(tree), node_(node) {
    mark_ = differential ? kTimelineDifferentialMark : kTimelineChangeMark;
  }

  // A row below `parent` (-1: the entry node) when the entry lists every
  // row or the value changed; the changed ones carry the mark. -1 when not
  // added.
  int Add(int parent, const std::string& caption, const std::string& value, bool changed, uint16_t flags = 0) {
    if (differential_ && !changed) return -1;
    return Put(parent, caption, value, static_cast<uint16_t>(flags | (changed ? mark_ : 0)));
  }
  // A row with exactly these flags.
  int Put(int parent, const std::string& caption, const std::string& value, uint16_t flags) {
    row_.caption = caption;
    row_.secondText = value;
    row_.flags = flags;
    rows_.push_back(tree_.AppendRow(parent < 0 ? node_ : rows_[static_cast<std::size_t>(parent)], row_));
    return static_cast<int>(rows_.size()) - 1;
  }
  uint16_t Mark() const { return mark_; }
  bool Differential() const { return differential_; }
  const DynamicData& Device() const { return device_; }
  EngineData& Model() const { return model_; }

 private:
  const DynamicData& device_;
  EngineData& model_;
  bool differential_;
  TreeRowTree& tree_;
  TreeRowTree::RowId node_;
  TreeRowRecord row_;
  std::vector<TreeRowTree::RowId> rows_;
  uint16_t mark_ = 0;
};

std::string UserText(EngineData& model, uint32_t userId) {
  const uint32_t id = userId & DeviceHistory::kOwnerMask;
  if (id == 0) return "[No user]";
  const DynamicData* user = FindUserRecord(model, id);
  if (user == nullptr) return "[User deleted]";
  return UserCaption(*user);
}

void AddEntryRows(EntryBuilder& rows, const DynamicDataBasic& current, const DynamicDataBasic& previous,
                  const DynamicDataPlus& currentIdentity, const DynamicDataPlus& previousIdentity) {
  const DynamicData& device = rows.Device();
  EngineData& model = rows.Model();
  const DeviceIdentity& id = currentIdentity.identity;
  const DeviceIdentity& was = previousIdentity.identity;
  const bool differential = rows.Differential();
  const uint16_t mark = rows.Mark();
  const auto markIf = [mark](bool changed) { return static_cast<uint16_t>(changed ? mark : 0); };

  rows.Add(-1, "Device type", DeviceTypeName(current.deviceType), current.deviceType != previous.deviceType);

  // Virtual server: the host the object id names, and the live id's maker.
  if (IsVirtualHead(current)) {
    const bool idsDiffer = !(id.objectId == was.objectId);
    const ObjectId& live = device.plus.identity.objectId;
    const bool liveVirtualMac = live.IsMacAddress() && SystemTools::IsVirtualMachineMac(static_cast<int64_t>(live.Value()));
    std::string value;
    const bool named = id.objectId.IsNumber() || liveVirtualMac;
    if (named) {
      const DynamicData* host = id.objectId.IsNumber() && model.FirstDevice() != nullptr
                                    ? model.FindNode(model.FirstDevice(), id.objectId.Number(), false)
                                    : nullptr;
      value = host != nullptr ? "Host: " + host->Name() : "Host: Unknown";
    }
    const int row = rows.Add(-1, "Virtual server", value, idsDiffer);
    if (row >= 0 && named) {
      const std::string vendor = DeviceVirtualMachineVendor(live);
      if (!vendor.empty()) rows.Put(row, "Provider", vendor, markIf(idsDiffer));
    }
  }

  // Operating system; the sub-row names language, version and build.
  {
    const bool versionChanged = id.osVersion != was.osVersion;
    const bool changed = id.productType != was.productType || versionChanged || id.osLanguage != was.osLanguage ||
                         id.osBuild != was.osBuild;
    if (!differential || changed) {
      const int row = rows.Put(-1, "Operating system", id.OsNameWithServicePack(), markIf(versionChanged));
      if (was.osLanguage != 0 || id.osVersion != 0) {
        rows.Put(row, LanguageName(id.osLanguage),
                 "Version " + std::to_string(id.OsMajorVersion()) + "." + std::to_string(id.OsMinorVersion()) +
                     ", Build " + std::to_string(id.osBuild),
                 markIf(id.osLanguage != was.osLanguage || id.osBuild != was.osBuild));
      }
    }
  }

  rows.Add(-1, "User", UserText(model, current.loggedOnUserId),
           (current.loggedOnUserId & DeviceHistory::kOwnerMask) != (previous.loggedOnUserId & DeviceHistory::kOwnerMask));

  {
    const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(current.domainId));
    rows.Add(-1, "Domain", domain != nullptr ? domain->Name() : "Unknown", current.domainId != previous.domainId);
  }

  // IP address, with the MAC address of a head that is not virtual.
  {
    const bool addressChanged = id.ipv4 != was.ipv4;
    const bool idsDiffer = !(id.objectId == was.objectId);
    const bool virtualChanged = (current.hardwareBits & kHwVirtualMachine) != (previous.hardwareBits & kHwVirtualMachine);
    if (!differential || addressChanged || idsDiffer || virtualChanged) {
      const int row = rows.Put(-1, "IP address", id.IPv4Text(), markIf(addressChanged));
      if (!IsVirtualHead(current) && id.objectId.IsMacAddress()) {
        rows.Put(row, "MAC Address", MACAddressText(id.objectId), markIf(idsDiffer));
      }
    }
  }

  rows.Add(-1, "IPv6 address", id.IPv6Text(), id.IPv6Text() != was.IPv6Text());
  rows.Add(-1, "Ping", PingResultText(current.pingResult, true),
           (current.pingResult & kPingAttemptBits) != (previous.pingResult & kPingAttemptBits));

  const auto counter = [&](const char* caption, int now, int before) {
    if (now == 0) return;
    const bool changed = now != before;
    if (differential && !changed) return;
    rows.Put(-1, caption, std::to_string(now), markIf(changed && before != 0));
  };
  counter("Logical processors", id.logicalProcessors, was.logicalProcessors);
  counter("Processor cores", id.processors, was.processors);

  if ((device.flags & kDdTrackCpuLoad) != 0) {
    const int load = current.CpuLoad();
    rows.Add(-1, "CPU Load", load < 1 ? "unknown" : std::to_string(load) + "%", load != previous.CpuLoad());
  }
  rows.Add(-1, "Memory", FormatTools::ByteSizeText(2, 0, id.memoryMb), id.memoryMb != was.memoryMb);
  rows.Add(-1, "Disc size", FormatTools::ByteSizeText(1, 0, currentIdentity.diskTotalGb),
           currentIdentity.diskTotalGb != previousIdentity.diskTotalGb);
  rows.Add(-1, "Disc count", std::to_string(currentIdentity.diskCount),
           currentIdentity.diskCount != previousIdentity.diskCount);
  if (id.ieVersion != 0 || was.ieVersion != 0) {
    rows.Add(-1, "Internet Explorer", id.InternetExplorerVersion(), id.ieVersion != was.ieVersion);
  }

  // Peripherals and security products: one italic sub-row per named bit
  // that is set, marked where that bit changed; no row without a bit.
  const auto bitRows = [&](const char* caption, uint32_t mask, std::span<const NamedBit> names) {
    const uint32_t now = current.hardwareBits;
    const uint32_t before = previous.hardwareBits;
    if ((now & mask) == 0) return;
    if (differential && (now & mask) == (before & mask)) return;
    const int row = rows.Put(-1, caption, "", markIf(now != before));
    for (const NamedBit& named : names) {
      const uint32_t bit = 1u << named.bit;
      if ((now & bit) == 0) continue;
      rows.Put(row, named.name, "", static_cast<uint16_t>(kTimelineSubRowFlags | markIf((now & bit) != (before & bit))));
    }
  };
  bitRows("Peripherals", kPeripheralMask, kPeripheralNames);
  bitRows("Security products", kSecurityMask, kSecurityNames);

  // Roles: one sub-row per role name; no row without one.
  {
    const bool changed = current.serverTypes != previous.serverTypes;
    if (!differential || changed) {
      const std::vector<std::string> roles =
          ParseCommaText(OsTools::ServerTypeText(current.serverTypes, kRoleTextOptions));
      if (!roles.empty()) {
        const int row = rows.Put(-1, "Device roles (" + std::to_string(roles.size()) + ")", "", markIf(changed));
        for (const std::string& role : roles) rows.Put(row, role, "", 0);
      }
    }
  }

  // Sessions of a device that audits a server section.
  {
    const auto sessions = static_cast<int16_t>(current.devicesUsed);
    const auto before = static_cast<int16_t>(previous.devicesUsed);
    if (sessions != -1 && sessions != 0 && (device.auditSelection & kServerAuditSections) != 0) {
      rows.Add(-1, "User sessions", std::to_string(sessions), sessions != before);
    }
  }
  rows.Add(-1, "Monitor events", std::to_string(current.openEvents), current.openEvents != previous.openEvents);

  // Audit errors: "Error" while one is set, "Error cleared" when it went.
  {
    const bool changed = current.auditError != previous.auditError;
    const uint16_t background = static_cast<uint16_t>(changed ? (mark & 0xF000) : 0);
    if (current.auditError != 0) {
      if (!differential || changed) {
        rows.Put(-1, "Error", DynamicData::AuditErrorText(current.auditError),
                 static_cast<uint16_t>(kTimelineOfflineFlags | background));
      }
    } else if (changed && !differential) {
      rows.Put(-1, "Error cleared", "", static_cast<uint16_t>(kTimelineOfflineFlags | background));
    }
  }
}

}  // namespace

TimeTag TimelineFilterStart(TimeTag picked, TimeTag firstScan) {
  return firstScan.IsSet() && TagAfter(firstScan, picked) ? firstScan : picked;
}

TimelineResult BuildTimeline(DeviceHistory& history, const DynamicData& device, EngineData& model,
                             const TimelineRequest& request, TreeRowTree& tree, DateMenu& dates) {
  TimelineResult result;
  // The walk, oldest first: which periods become entries.
  std::vector<PlannedEntry> entries;
  history.ResetCursor();
  const auto& states = history.States();
  const auto& identities = history.Identities();
  int previousState = -1;
  int previousIdentity = -1;
  std::optional<TimeTag> keptEnd;  // the end of the last entry added
  TimeTag from;
  TimeTag to;
  const std::size_t stepLimit = states.size() + identities.size() + 1;
  for (std::size_t step = 0; step < stepLimit; ++step) {
    const int answer = history.NextStep(from, to);
    if (answer < 0) break;
    const double start = from.Decode().Value();
    if (result.count != 0 && (start <= request.filterStart.Decode().Value() ||
                              (request.filterEnd && start >= request.filterEnd->Decode().Value()))) {
      continue;
    }
    // The heads of a first scan cycle carry no start yet: the device's
    // first-seen date stands in, and without one the entry has no start.
    const TimeTag entryStart = from.IsSet() ? from : device.firstSeen;
    if (result.boxCaption.empty()) {
      result.boxCaption = entryStart.IsSet() ? "Timeline - From " + entryStart.DateTimeText() : std::string("Timeline");
    }
    const bool open = answer == 0;
    const int state = history.StateIndex();
    const int identity = history.IdentityIndex();
    const DynamicDataBasic& current = states[static_cast<std::size_t>(state)];
    if (result.count != 0 && !IsOnlineHead(current)) {
      // An offline period adds no entry; its heads become the previous ones.
      previousState = state;
      previousIdentity = identity;
      ++result.count;
      continue;
    }
    PlannedEntry entry;
    entry.state = state;
    entry.identity = identity;
    entry.previousState = previousState;
    entry.previousIdentity = previousIdentity;
    entry.from = entryStart;
    entry.toRaw = open ? 0 : to.Raw();
    const bool now = open && IsOnlineHead(current);
    const std::string end = now ? std::string() : open ? device.lastSeen.DateTimeText() : to.DateTimeText();
    if (entryStart.IsSet()) {
      entry.caption = entryStart.DateTimeText() + " to " + (now ? std::string("now") : end);
    } else {
      // Only the end is known: "Now", or the end's date.
      entry.caption = now ? std::string("Now") : end.empty() ? std::string("No date") : "Until " + end;
    }
    if (entryStart.IsSet() && entryStart == device.firstSeen) entry.caption += " [First record]";
    // Online after a gap: the device was away between the two entries.
    entry.offlineAfter = IsOnlineHead(current) && keptEnd.has_value() && !(*keptEnd == from) &&
                         previousState >= 0 && (previousState != state || previousIdentity != identity);
    keptEnd = open ? TimeTag() : to;
    entries.push_back(std::move(entry));
    previousState = state;
    previousIdentity = identity;
    ++result.count;
  }

  // The tree, newest on top, the live state's "Offline" above all. An entry
  // lists up to some twenty rows (a few where only changes show).
  tree.Reserve(entries.size() * (request.differential ? 6 : 20));
  TreeRowRecord offline;
  offline.caption = "Offline";
  offline.flags = kTimelineOfflineFlags;
  if (!PingIsOnline(device.basic.pingResult)) tree.AppendRow(TreeRowTree::kNoRow, offline);
  std::vector<TreeRowTree::RowId> nodes(entries.size(), TreeRowTree::kNoRow);
  TreeRowRecord node;
  node.flags = kTimelineEntryFlags;
  for (std::size_t i = entries.size(); i-- > 0;) {
    const PlannedEntry& entry = entries[i];
    node.caption = entry.caption;
    nodes[i] = tree.AppendRow(TreeRowTree::kNoRow, node);
    const bool havePrevious = entry.previousState >= 0;
    const DynamicDataBasic& current = states[static_cast<std::size_t>(entry.state)];
    const DynamicDataPlus& currentIdentity = identities[static_cast<std::size_t>(entry.identity)];
    EntryBuilder rows(device, model, request.differential && havePrevious, tree, nodes[i]);
    AddEntryRows(rows, current, havePrevious ? states[static_cast<std::size_t>(entry.previousState)] : current,
                 currentIdentity,
                 havePrevious ? identities[static_cast<std::size_t>(entry.previousIdentity)] : currentIdentity);
    if (entry.offlineAfter) tree.AppendRow(TreeRowTree::kNoRow, offline);
  }
  for (std::size_t i = 0; i < entries.size(); ++i) dates.Add(nodes[i], entries[i].from, entries[i].toRaw);
  result.statusText = result.count == 0 ? "No data to show" : std::to_string(result.count) + " entries shown";
  return result;
}

}  // namespace qv
