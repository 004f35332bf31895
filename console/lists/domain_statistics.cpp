#include "console/lists/domain_statistics.h"

#include <memory>
#include <unordered_map>
#include <vector>

#include "common/base/comma_text.h"
#include "common/base/counted_array.h"
#include "common/base/text_tools.h"
#include "common/model/engine_data.h"
#include "common/presentation/model_event_texts.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "platform/date_time.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {
namespace {

// Users and every device group, online and offline, obsolete included.
constexpr std::uint32_t kAllMembers = 255;
constexpr std::uint32_t kEveryMemberOverview = 0x20FF;
// Online members, and offline ones with events or notifications.
constexpr std::uint32_t kLiveMembersOverview = 0xA0FF;

bool IsComputer(int type) { return type == 1 || type == 2; }

bool IsNotification(const EventObject& event) {
  return event.HasFlag(kEventFlagNotification) || event.Kind() == kEventKindNotification || event.MonitorId() == 0;
}

}  // namespace

int console::DomainStatistics::MemberCount(bool live, bool obsolete) const {
  int count = 0;
  if (live) {
    for (int n : {13, 14, 15, 16, 19, 20, 21, 22}) count += (*this)[n];
  }
  if (obsolete) count += (*this)[24] + (*this)[25];
  return count;
}

namespace {

// Adds one domain's selected members to `stats`; `now` decides obsolescence
// for the whole pass.
void AddDomainMembers(const EngineData& model, const DomainWorkGroup& domain,
                      const std::vector<DynamicData*>& members, DateTime now, console::DomainStatistics& s) {
  const std::uint32_t lastScan = model.store.lastScanTimeTag;
  bool anyOnline = false;
  for (DynamicData* member : members) {
    const DynamicData& m = *member;
    const auto notifications = static_cast<std::int8_t>(m.notificationCount);
    const int monitors = m.MonitorCount(&domain, model.FirstMonitor());
    if (m.IsUser()) {
      if (m.firstSeen.Raw() == lastScan) ++s[12];
      switch (UserStateAt(m, now)) {
        case UserState::kOnline: ++s[17]; break;
        case UserState::kOffline: ++s[22]; break;
        case UserState::kObsolete: ++s[24]; break;
      }
      if (m.basic.openEvents != 0) {
        s[6] += m.basic.openEvents;
        ++s[8];
      }
      s[10] += notifications;
      if (monitors != 0) {
        s[4] += monitors;
        ++s[2];
      }
      continue;
    }
    if (m.firstSeen.Raw() == lastScan) ++s[11];
    if (m.basic.openEvents != 0) {
      s[5] += m.basic.openEvents;
      ++s[7];
    }
    s[9] += notifications;
    if (monitors != 0) {
      s[3] += monitors;
      ++s[1];
    }
    if (m.IsObsoleteAt(now)) {
      ++s[25];
      continue;
    }
    const int type = m.basic.deviceType;
    if (!m.IsOnline()) {
      ++s[IsComputer(type) ? 20 : (IsServerKind(type) ? 19 : 21)];
      continue;
    }
    if (!anyOnline) ++s[18];
    anyOnline = true;
    ++s[IsComputer(type) ? 14 : (IsServerKind(type) ? 13 : 15)];
    if (m.basic.loggedOnUserId != 0) ++s[16];
  }
  // An empty default or user-defined domain is not a domain without devices.
  const bool emptyByDesign = members.empty() && (domain.id < 0 || domain.IsUserDefined());
  if (!anyOnline && !emptyByDesign) ++s[23];
}

// Every node that passes `filter`, in selection order, with the members of
// each domain id beside them; one walk of the node chains for all domains.
class MembersByDomain {
 public:
  MembersByDomain(const EngineData& model, std::uint32_t filter) {
    CountedArray<DynamicData*> selected;
    model.SelectNodes(&selected, 0, filter);
    all_.reserve(selected.Count());
    for (DynamicData* node : selected) {
      all_.push_back(node);
      byDomain_[node->basic.domainId].push_back(node);
    }
  }
  // The members SelectNodes answers for the domain (id 0 selects every
  // domain).
  const std::vector<DynamicData*>& Of(const DomainWorkGroup& domain) const {
    const auto id = static_cast<std::uint16_t>(domain.id);
    if (id == 0) return all_;
    const auto found = byDomain_.find(id);
    return found == byDomain_.end() ? none_ : found->second;
  }

 private:
  std::vector<DynamicData*> all_;
  std::unordered_map<std::uint16_t, std::vector<DynamicData*>> byDomain_;
  std::vector<DynamicData*> none_;
};

}  // namespace

void GatherDomainStatistics(const EngineData& model, const DomainWorkGroup* domain, console::DomainStatistics* stats) {
  if (domain == nullptr || stats == nullptr) return;
  CountedArray<DynamicData*> selected;
  model.SelectNodes(&selected, static_cast<std::uint16_t>(domain->id), kAllMembers);
  std::vector<DynamicData*> members;
  members.reserve(selected.Count());
  for (DynamicData* node : selected) members.push_back(node);
  AddDomainMembers(model, *domain, members, DateTime::Now(), *stats);
}

void GatherAllDomainStatistics(const EngineData& model, console::DomainStatistics* stats) {
  if (stats == nullptr) return;
  const MembersByDomain members(model, kAllMembers);
  const DateTime now = DateTime::Now();
  for (const DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
    if (!d->IsDeleted()) AddDomainMembers(model, *d, members.Of(*d), now, *stats);
  }
}

UserState UserStateAt(const DynamicData& user, DateTime now) {
  if (user.IsObsoleteAt(now)) return UserState::kObsolete;
  return user.IsOnline() ? UserState::kOnline : UserState::kOffline;
}

void CountUsersByState(EngineData& model, int* online, int* offline, const DomainWorkGroup* domain, int* obsolete) {
  const DateTime now = DateTime::Now();
  for (DynamicData* user = model.FirstUser(); user != nullptr; user = user->Next()) {
    if (domain != nullptr) {
      const DynamicData* again = FindUserRecord(model, user->recordId);
      if (again == nullptr || static_cast<std::int16_t>(again->basic.domainId) != domain->id) continue;
    }
    const UserState state = UserStateAt(*user, now);
    int* counter = state == UserState::kObsolete ? obsolete : (state == UserState::kOnline ? online : offline);
    if (counter != nullptr) ++*counter;
  }
}

int CountAllUsersByState(EngineData& model, console::UserCounters& counters) {
  counters = {};
  CountUsersByState(model, &counters.online, &counters.offline, nullptr, &counters.obsolete);
  return counters.online;
}

int BuildDomainOverview(const EngineData& model, TreeRowTree& tree, bool all) {
  tree.Clear();
  tree.HoldUpdates(true);
  const std::uint32_t lastScan = model.store.lastScanTimeTag;
  const MembersByDomain selected(model, all ? kEveryMemberOverview : kLiveMembersOverview);
  for (const DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
    if (!all && d->id >= 0 && d->lastSeen.Raw() != lastScan) continue;
    const std::vector<DynamicData*>& members = selected.Of(*d);
    int devices = 0, users = 0, events = 0, notifications = 0;
    for (const DynamicData* m : members) {
      if (m->IsOnline()) ++(m->IsUser() ? users : devices);
      if (m->basic.openEvents != 0) ++events;
      if (m->notificationCount != 0) ++notifications;
    }
    if (devices == 0 && users == 0 && events == 0 && notifications == 0) continue;
    const TreeRowTree::RowId root =
        AddTreeNode(tree, TreeRowTree::kNoRow, TreeRowTree::kNoRow, d->Name(), "", 4097,
                    static_cast<std::int16_t>(d->ImageIndex()), nullptr);
    const auto child = [&](int count, const char* what, std::uint16_t flags, std::int16_t image) {
      if (count != 0) AddTreeNode(tree, TreeRowTree::kNoRow, root, std::to_string(count) + what, "", flags, image, nullptr);
    };
    child(devices, " devices", 0, 59);
    child(users, " users", 0, 115);
    child(events, " events", 1024, 7);
    child(notifications, " notifications", 0, 40);
  }
  tree.SortByHeader();
  tree.HoldUpdates(false);
  return 1;
}

int AddEventNodes(EngineData& model, TreeRowTree& tree, TreeRowTree::RowId parent, bool events) {
  for (const std::unique_ptr<EventObject>& held : model.Events()) {
    const EventObject& event = *held;
    if (event.HasFlag(kEventFlagHandled)) continue;
    const bool notification = IsNotification(event);
    if (events ? (notification || event.HasFlag(kEventFlagDeleted)) : !notification) continue;
    std::unique_ptr<EventMessage> message = ComposeEventMessage(model, event);
    if (message == nullptr) continue;
    message->LineSeparator = "\r\n";
    const DynamicData* source = model.FindNode(nullptr, event.Source() & kEventSourceIdMask, true);
    TreeRowRecord row;
    row.caption = message->Headline();
    row.secondText = message->PlainText();
    row.imageIndex = static_cast<std::int16_t>(message->ImageIndex);
    row.record = source;
    // The row keeps the event's first word (its monitor id) as its value.
    row.id = static_cast<std::int32_t>(event.MonitorId());
    tree.AppendRow(parent, row);
  }
  return 1;
}

int MatchDevices(const EngineData& model, std::string_view filter, std::vector<MatchedDevice>* out, int flags,
                 TreeRowTree* tree, const std::string& workstationName) {
  std::string text;
  for (char c : filter) {
    if (c == ' ') continue;
    text += c == ';' ? ',' : c;
  }
  int count = 0;
  const auto add = [&](const std::string& name, const DynamicData* device) {
    if (out != nullptr) out->emplace_back(name, device);
    ++count;
    if (tree != nullptr) {
      TreeRowRecord row;
      row.caption = name;
      row.imageIndex = 4;
      row.flags = 0x2001;
      row.record = device;
      row.id = device != nullptr ? static_cast<std::int32_t>(device->recordId) : 0;
      tree->AppendRow(TreeRowTree::kNoRow, row);
    }
  };
  for (std::string item : ParseCommaText(text)) {
    if (item.empty()) continue;
    if (item == ".") item = TextTools::ToLowerAscii(workstationName);
    if (item.find_first_of("*?") != std::string::npos) {
      const std::string pattern = TextTools::ToLowerAscii(item);
      for (const DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) {
        if (d->IsDeleted() || (!d->IsOnline() && (flags & 1) == 0)) continue;
        const std::string name = d->Name();
        if (TextTools::MatchWildcard(name, pattern) == 1) add(name, d);
      }
      continue;
    }
    add(item, model.FindNodeByName(nullptr, item, kAnyDomainId, true));
  }
  return count;
}

}  // namespace qv
