#include "console/domains/domain_information.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "common/base/fixed_text.h"
#include "common/base/format_tools.h"
#include "common/model/commit_id_delta.h"
#include "common/model/id_list_commits.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/model/pairing_edit.h"
#include "common/presentation/graph_engine.h"
#include "common/presentation/monitor_rows.h"
#include "common/presentation/query_evaluation.h"
#include "common/presentation/utilisation_graphs.h"
#include "common/records/dynamic_data.h"
#include "common/records/pairings.h"
#include "console/framework/client_setup_data.h"
#include "console/framework/tree_node_helpers.h"
#include "console/domains/domain_tree.h"
#include "console/lists/domain_statistics.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

namespace {

constexpr uint16_t kMemberGroupFlags = 0x1001;
constexpr uint16_t kOnlineRowFlags = 0x100;
constexpr uint16_t kOfflineRowFlags = 0x400;
constexpr uint32_t kAllMembers = 31;  // users, computers, servers, network devices

bool Online(const DynamicData& node) {
  return node.basic.pingResult != 0 && (node.basic.pingResult & 0x8000) == 0;
}

// The member group of a device type: 0 users, 1 servers, 2 computers, 3
// network devices (the order of the rows is Computers, Network Devices,
// Servers, Users).
int MemberGroup(int type) {
  if (type == 0) return 3;
  if ((type >= 3 && type <= 9) || (type >= 20 && type <= 28)) return 2;
  if (type == 1 || type == 2) return 0;
  return 1;
}

const DomainStatistics& Block(const DomainWorkGroup& d, DomainStatBlock block) {
  switch (block) {
    case DomainStatBlock::kComputers: return d.computerStats;
    case DomainStatBlock::kNetwork: return d.networkStats;
    case DomainStatBlock::kUsers: break;
  }
  return d.userStats;
}

const char* BlockName(DomainStatBlock block) {
  switch (block) {
    case DomainStatBlock::kComputers: return "Computers";
    case DomainStatBlock::kNetwork: return "Network devices";
    case DomainStatBlock::kUsers: break;
  }
  return "Users";
}

std::string DateOrNever(TimeTag tag) { return tag.DateTimeText("Never"); }

// The field mark of what `cut` takes of `after`, against the domain as the
// window read it (when it is the same domain) and as the model holds it.
template <typename Cut>
std::optional<FieldMark> DomainFieldMark(std::string_view kind, Cut cut, const DomainWorkGroup& after,
                                         const DomainWorkGroup& read, const DomainWorkGroup* now) {
  const auto sent = cut(after);
  if (read.id != after.id) {
    if (now == nullptr) return std::nullopt;
    return ComputeFieldMark(kind, sent, {cut(*now)});
  }
  const auto was = cut(read);
  if (now == nullptr) return ComputeFieldMark(kind, sent, {was});
  return ComputeFieldMark(kind, sent, {was, cut(*now)});
}

}  // namespace

DomainInformation::DomainInformation(ClientSetupData& settings) : settings_(settings) {
  // Every byte of the record image zero (padding included), not the
  // image's member defaults.
  std::memset(static_cast<void*>(static_cast<DomainWorkGroupImage*>(&current_)), 0, sizeof(DomainWorkGroupImage));
  Select(kDefaultDeviceDomainId);
}

EngineData* DomainInformation::Model() const { return settings_.Model(); }
bool DomainInformation::ChangesDenied() const { return settings_.IsChangeDenied(); }

bool DomainInformation::Select(int16_t id) {
  const EngineData* model = Model();
  const DomainWorkGroup* found = model != nullptr ? model->FindDomain(id) : nullptr;
  if (found == nullptr) return false;
  current_ = found->Image();
  baseline_ = current_;
  return true;
}

bool DomainInformation::DataChanged() {
  members_.Clear();
  return Select(current_.id);
}

std::string DomainInformation::UpPercentText() const {
  const double up = current_.secondsOnline;
  return FormatTools::PercentText(up, up + current_.secondsOffline, 2);
}

bool DomainInformation::SeenInLastScan() const {
  const EngineData* model = Model();
  return model != nullptr && current_.lastSeen.Raw() == model->store.lastScanTimeTag;
}

void DomainInformation::FillOverview(RowTree& tree, std::vector<std::string>& lines) const {
  lines.clear();
  tree.HoldUpdates(true);
  tree.Clear();
  EngineData* model = Model();
  console::DomainStatistics stats;
  int online = 0, offline = 0, obsolete = 0;
  if (model != nullptr) {
    GatherDomainStatistics(*model, &current_, &stats);
    CountUsersByState(*model, &online, &offline, &current_, &obsolete);
  }
  const int users = online + offline + obsolete;
  const bool isObsolete = current_.IsObsolete();
  if (isObsolete) AddTreeNodeWithValue(tree, TreeRowTree::kNoRow, "Obsolete", 0x4401, 0);
  VListViewHandler::FillStatisticsTree(tree, stats, current_.id != kDefaultUserDomainId,
                                       current_.id != kDefaultDeviceDomainId, online);
  tree.HoldUpdates(false);
  tree.FullExpand(TreeRowTree::kNoRow);
  lines.push_back(current_.FullName());
  if (isObsolete) lines.push_back("Obsolete");
  // Counters of domain_statistics.h: servers online 13 and offline 19,
  // computers 14 and 20, other devices 15 and 21, obsolete devices 25. The
  // users are counted by state above; 16 (devices with a user logged on),
  // 22 and 24 (users) are no network devices.
  lines.push_back(std::to_string(stats.MemberCount(true, true)) + " members (Servers: " +
                  std::to_string(stats[13] + stats[19]) + ". Computers: " + std::to_string(stats[14] + stats[20]) +
                  ". Network devices: " + std::to_string(stats[15] + stats[21] + stats[25]) +
                  ". Users: " + std::to_string(users) + ")");
}

bool DomainInformation::FillDirectoryInfo(RowTree& tree) {
  tree.HoldUpdates(true);
  tree.Clear();
  const bool shown = (current_.flags & kDwgDirectoryEnabled) != 0 && current_.id >= 0;
  EngineData* model = Model();
  if (shown && model != nullptr) {
    const auto row = [&](TreeRowTree::RowId parent, const std::string& key, const std::string& value) {
      return AddTreeNode(tree, nullptr, parent, key, value, 0, 0, nullptr);
    };
    row(TreeRowTree::kNoRow, "Computers", std::to_string(current_.directoryComputers));
    row(TreeRowTree::kNoRow, "Users", std::to_string(current_.directoryUsers));
    const auto servers = row(TreeRowTree::kNoRow, "Directory servers", "");
    // The record keeps no Exchange or licensing role bit: those two rows stay
    // empty; directory servers are the browser's controller bits.
    row(servers, "Exchange servers", "");
    const auto directory = row(servers, "Directory servers", "");
    row(servers, "Terminal licensing servers", "");
    CountedArray<DynamicData*> nodes;
    model->SelectNodes(&nodes, static_cast<uint16_t>(current_.id), kAllMembers);
    for (uint32_t i = 0; i < nodes.Count(); ++i) {
      const DynamicData& n = *nodes[i];
      const std::string name = Utf16ToUtf8(n.DisplayName(0));
      if ((n.basic.serverTypes & (kSvTypeDomainController | kSvTypeBackupController)) != 0) {
        row(directory, name, "");
      }
    }
    row(TreeRowTree::kNoRow, "Synchronization", current_.lastSync.DateTimeText(""));
  }
  tree.HoldUpdates(false);
  if (shown) tree.FullExpand(TreeRowTree::kNoRow);
  return shown;
}

int DomainInformation::FillMembers() {
  members_.Clear();
  const EngineData* model = Model();
  if (model == nullptr) return 0;
  return model->SelectNodes(&members_, static_cast<uint16_t>(current_.id), kAllMembers);
}

void DomainInformation::FillMemberTree(RowTree& tree, MemberFilter filter) const {
  tree.HoldUpdates(true);
  tree.Clear();
  // Room for every member row and the four groups at once: no regrowth of
  // the tree's nodes while the rows are added.
  tree.Reserve(members_.Count() + 4);
  if (members_.Count() != 0) {
    static constexpr const char* kCaptions[4] = {"Computers", "Network Devices", "Servers", "Users"};
    static constexpr int16_t kImages[4] = {59, 79, 75, 115};
    TreeRowTree::RowId groups[4];
    int counts[4] = {0, 0, 0, 0};
    for (int g = 0; g < 4; ++g) {
      groups[g] = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, kCaptions[g], "", kMemberGroupFlags, kImages[g],
                              nullptr);
      tree.MutableRow(groups[g])->id = 0;
    }
    for (uint32_t i = 0; i < members_.Count(); ++i) {
      const DynamicData& n = *members_[i];
      const bool online = Online(n);
      const bool obsolete = n.IsObsolete();
      const bool shown = filter == MemberFilter::kAll || (filter == MemberFilter::kOnline && online && !obsolete) ||
                         (filter == MemberFilter::kOffline && !online && !obsolete) ||
                         (filter == MemberFilter::kObsolete && obsolete);
      if (!shown) continue;
      const int g = MemberGroup(n.basic.deviceType);
      const auto row = AddTreeNode(tree, nullptr, groups[g], Utf16ToUtf8(n.DisplayName(1)), "",
                                   online ? kOnlineRowFlags : kOfflineRowFlags,
                                   static_cast<int16_t>(n.ImageIndex(false)), nullptr);
      tree.MutableRow(row)->id = static_cast<int32_t>(n.recordId);
      ++counts[g];
    }
    for (int g = 0; g < 4; ++g) {
      if (counts[g] == 0) {
        tree.RemoveRow(groups[g]);
      } else {
        tree.SetCaption(groups[g], std::string(kCaptions[g]) + " (" + std::to_string(counts[g]) + ")");
      }
    }
  }
  tree.HoldUpdates(false);
  SortByCaption(tree);
  tree.FullExpand(TreeRowTree::kNoRow);
}

DomainMemberTexts DomainInformation::MemberTexts(int currentHour) const {
  (void)currentHour;
  DomainMemberTexts texts;
  texts.scans = "Scans: " + std::to_string(current_.scanCount);
  texts.records = "Records: " + std::to_string(current_.recordCount);
  texts.audits = "Audits: " + std::to_string(current_.auditCount);
  texts.firstSeen = "First seen: " + DateOrNever(current_.firstSeen);
  texts.lastSeen = "Last seen: " + DateOrNever(current_.lastSeen);
  for (int b = 0; b < 3; ++b) {
    const DomainStatistics& s = Block(current_, static_cast<DomainStatBlock>(b));
    texts.today[b] = UtilisationTodayText(s);
    texts.hours[b] = UtilisationHourTexts(s);
  }
  return texts;
}

void DomainInformation::FillMonitorTree(RowTree& tree, bool showPaused) const {
  tree.HoldUpdates(true);
  tree.Clear();
  const auto monitors = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, "Monitors", "", 0x1011, 32, nullptr);
  const auto responses = AddTreeNode(tree, nullptr, TreeRowTree::kNoRow, "Responses", "", 0x1011, 33, nullptr);
  if (EngineData* model = Model()) {
    FillDomainMonitorNodes(tree, monitors, responses, *model, showPaused, true, true, current_);
  }
  for (const auto row : {monitors, responses}) {
    tree.SetCaption(row, tree.Row(row)->caption + " (" + std::to_string(tree.Children(row).size()) + ")");
  }
  tree.HoldUpdates(false);
  tree.FullExpand(TreeRowTree::kNoRow);
}

std::optional<TovaOrderItem> DomainInformation::MemberOrder(uint32_t objectId) const {
  EngineData* model = Model();
  if (objectId == 0 || model == nullptr) return std::nullopt;
  const DynamicData* node = model->FindNode(nullptr, objectId, true);
  if (node == nullptr) return std::nullopt;
  return TovaOrderItem{node->IsUser() ? 2 : 1, 1, static_cast<OrderValue>(objectId), 0, {}};
}

std::pair<std::shared_ptr<GraphEngine>, std::shared_ptr<GraphEngine>> DomainInformation::HourlyGraphs(
    DomainStatBlock block) const {
  const std::string name = current_.FullName();
  return UtilisationGraphs(Block(current_, block), name + ": Min. " + BlockName(block),
                           name + ": Max. " + BlockName(block));
}

int DomainInformation::Commit(std::string_view kind, const void* data, std::size_t length, const FieldMark* mark) {
  const int result = settings_.Commit(std::string(kind), data, static_cast<int>(length), mark);
  if (onCommit) onCommit(kind, length, result);
  return result;
}

DomainChange DomainInformation::Apply(const DomainSettingsForm& typed, const DomainSettingsForm* shown) {
  EngineData* model = Model();
  if (model == nullptr) return {-1, FailureText(-1)};
  // A control the user left as it showed the domain writes the copy's value
  // back: what another console changed meanwhile stays.
  DomainSettingsForm form = typed;
  if (shown != nullptr) FollowDomainSettings(form, *shown, LoadForm(nullptr));
  // A refused value leaves the copy as it was and sends nothing.
  if (std::string refused = ApplyDomainSettings(form, current_); !refused.empty()) return {0, std::move(refused)};
  DomainWorkGroup* record = model->FindDomain(current_.id);
  const std::optional<FieldMark> valuesMark =
      DomainFieldMark(kCommitDomainValues, DomainValuesPayload, current_, baseline_, record);
  const std::optional<FieldMark> suffixMark =
      DomainFieldMark(kCommitDomainSuffix, DomainSuffixPayload, current_, baseline_, record);
  int result = 0;
  {
    // Both records go out with one flush, or neither does: a suffix
    // refused after the values were written would leave the engine half of
    // the change while the console shows none of it.
    CommitFileBurst burst = model->CommitBurst();
    const auto values = DomainValuesPayload(current_);
    result = Commit(kCommitDomainValues, values.data(), values.size(), valuesMark ? &*valuesMark : nullptr);
    if (result > 0) {
      const auto suffix = DomainSuffixPayload(current_);
      result = Commit(kCommitDomainSuffix, suffix.data(), suffix.size(), suffixMark ? &*suffixMark : nullptr);
    }
    if (result <= 0) {
      (void)burst.Discard();
    } else if (!burst.Finish()) {
      // The flush cut both records away; the model's reporter said why.
      result = kCommitWriteFailed;
    }
  }
  if (result <= 0) return {result, FailureText(result)};
  if (record != nullptr) {
    // The model's record takes the fields the form changed, as the engine
    // will; the rest of the record follows the copy, and the copy shows
    // the record then.
    DomainWorkGroup merged(current_);
    TakeDomainFields(kCommitDomainValues, nullptr, *record, merged);
    TakeDomainFields(kCommitDomainValues, valuesMark ? &*valuesMark : nullptr, current_, merged);
    if (suffixMark) {
      auto suffix = DomainSuffixPayload(*record);
      TakeMarkedFields(*suffixMark, DomainSuffixPayload(current_), suffix);
      merged.SetCustomSuffix(ReadFixedText(reinterpret_cast<const char*>(suffix.data() + 4), kDomainTextSize));
    }
    *record = merged.Image();
    current_ = record->Image();
  }
  baseline_ = current_;
  return {result, {}};
}

DomainChange DomainInformation::Assign(bool responses, const MonitorChoice& choice) {
  EngineData* model = Model();
  if (model == nullptr) return {-1, FailureText(-1)};
  const int16_t id = current_.id;
  // The pairings: the model's for this domain when choosing monitors, the
  // dialog's when choosing responses; a 16-bit count first.
  std::vector<uint16_t> pairList(1, 0);
  if (!responses) {
    Pairings::CollectPairs(model->PairingChain(), id, true, pairList);
  } else {
    for (const auto& [monitor, response] : choice.pairs) {
      pairList.push_back(monitor);
      pairList.push_back(response);
    }
  }
  pairList[0] = static_cast<uint16_t>((pairList.size() - 1) / 2);
  // The chosen ids are the domain's own: marked as domain items, which are
  // what the selection keeps for a domain target.
  std::vector<MonitorResponseItem> chosen;
  for (const int16_t item : choice.ids) {
    const MonitorResponseItem entry{static_cast<uint16_t>(item), true};
    if (item != 0 && std::find(chosen.begin(), chosen.end(), entry) == chosen.end()) chosen.push_back(entry);
  }
  std::vector<MonitorResponseItem> monitorItems, responseItems;
  if (responses) {
    current_.MonitorItems(monitorItems);
    responseItems = chosen;
  } else {
    current_.ResponseItems(responseItems);
    monitorItems = chosen;
  }
  // The lists first, without touching the pairings: the model changes only
  // once the lists are on the disk.
  DomainWorkGroup copy(current_);
  ApplyMonitorResponseSelection(true, id, nullptr, responseItems, monitorItems, pairList.data(), copy.responseIds,
                                copy.monitorIds);
  const auto payload = DomainMonitorsPayload(copy);
  DomainWorkGroup* record = model->FindDomain(id);
  // The ids the user added and removed against the lists the window read:
  // another console's change of the same lists stays.
  // (A window whose read is another domain's takes the model's lists as read.)
  const DomainWorkGroup* read = baseline_.id == copy.id ? &baseline_ : record;
  std::optional<IdDelta> delta;
  if (read != nullptr) {
    delta.emplace();
    AppendListDelta(*delta, IdDeltaList::kMonitors, read->monitorIds, copy.monitorIds);
    AppendListDelta(*delta, IdDeltaList::kResponses, read->responseIds, copy.responseIds);
  }
  int result = 0;
  {
    CommitFileBurst lists = model->CommitBurst();
    if (delta) {
      result = settings_.Mount().StateCode() == YDB_Status::kStateReadOnly
                   ? -1
                   : AppendIdDeltaRecord(*model, kCommitDomainMonitors, payload, *delta);
      if (onCommit) onCommit(kCommitDomainMonitors, payload.size(), result);
    } else {
      result = Commit(kCommitDomainMonitors, payload.data(), payload.size(), nullptr);
    }
    if (result <= 0) return {result, FailureText(result)};
    // The record reached the disk only now: a failed flush cut it away, and
    // the model, the window and the pairings stay as they were.
    if (!lists.Finish()) return {kCommitWriteFailed, FailureText(kCommitWriteFailed)};
  }
  if (record != nullptr) {
    if (delta) {
      ApplyListDelta(*delta, record->monitorIds, record->responseIds);
    } else {
      TakeDomainFields(kCommitDomainMonitors, nullptr, copy, *record);
    }
    TakeDomainFields(kCommitDomainMonitors, nullptr, *record, current_);
  } else {
    TakeDomainFields(kCommitDomainMonitors, nullptr, copy, current_);
  }
  TakeDomainFields(kCommitDomainMonitors, nullptr, current_, baseline_);
  // The monitor lists of every window and the main window are stale now.
  settings_.refreshMonitors = true;
  // What the lists bring beside them, worked out before anything changes:
  // the members that take the domain's list give up their own copies of
  // its ids, and the pairings follow the choice (on a copy of the model's
  // table, made when the database holds none yet). All of it goes out as
  // one burst (one open, one lock and one flush of the commit file), and
  // the model takes it only once that was flushed: a failure leaves the
  // members and the pairings as they were, as the engine has them.
  const std::vector<MemberTakeOff> takeOffs = DomainTakeOffs(*model, id, !responses);
  PairingEdit pairings(*model);
  DomainWorkGroup scratch(copy);
  ApplyMonitorResponseSelection(true, id, pairings.Chain(), responseItems, monitorItems, pairList.data(),
                                scratch.responseIds, scratch.monitorIds);
  // A pairing of a member that took a dropped id from the domain goes too.
  pairings.ClearStale();
  int failed = 0;
  {
    CommitFileBurst burst = model->CommitBurst();
    for (const MemberTakeOff& takeOff : takeOffs) {
      const DynamicData* member = model->FindNode(nullptr, takeOff.nodeId, true);
      if (member == nullptr) continue;
      DynamicData after(*member);
      ApplyListDelta(takeOff.removed, after.monitorIds, after.responseIds);
      const int answer = CommitNodeMonitorChange(*model, after, takeOff.removed);
      if (onCommit) onCommit(kCommitNodeMonitors, kNodeMonitorsPayloadSize, answer);
      if (answer <= 0) {
        failed = answer < 0 ? answer : kCommitWriteFailed;
        break;
      }
    }
    if (failed == 0) {
      const int answer = pairings.Commit();
      if (answer < 0) failed = answer;
    }
    if (failed != 0) {
      (void)burst.Discard();
    } else if (!burst.Finish()) {
      // The flush cut every record away; the model's reporter said why.
      failed = kCommitWriteFailed;
    }
  }
  if (failed != 0) return {failed, FailureText(failed)};
  for (const MemberTakeOff& takeOff : takeOffs) {
    if (DynamicData* member = model->FindNode(nullptr, takeOff.nodeId, true)) {
      ApplyListDelta(takeOff.removed, member->monitorIds, member->responseIds);
    }
  }
  pairings.Adopt();
  Select(id);
  return {result, {}};
}

DomainChange DomainInformation::Delete() {
  static const std::string kRefused = "The domain could not be deleted";
  EngineData* model = Model();
  const int16_t id = current_.id;
  if (std::string refusal = DeleteRefusal(); !refusal.empty()) return {-1, std::move(refusal)};
  const DomainWorkGroup* record = model != nullptr ? model->FindDomain(id) : nullptr;
  if (record == nullptr) return {-2, kRefused};
  DomainWorkGroup deleted(*record);
  deleted.flags |= kDwgDeleted;
  const auto payload = DomainValuesPayload(deleted);
  // The deleted bit alone: what another console changed meanwhile stays.
  const std::optional<FieldMark> mark = ComputeFieldMark(kCommitDomainValues, payload, {DomainValuesPayload(*record)});
  const int result = Commit(kCommitDomainValues, payload.data(), payload.size(), mark ? &*mark : nullptr);
  if (result <= 0) return {result, FailureText(result)};
  const int removed = model->DeleteDomain(id, false);
  if (removed <= 0) return {removed, kRefused};
  members_.Clear();
  // The main window's device and user lists are stale now.
  settings_.refreshNodes = true;
  return {result, {}};
}

std::string DomainInformation::DeleteRefusal() const {
  if (current_.id > 0) return {};
  return "The domain could not be deleted\n\nThe default domains hold every device and user that no other domain "
         "holds; they cannot be deleted.";
}

DomainChange DomainInformation::Merge(int16_t target) {
  if (target == 0) return {0, {}};
  const auto payload = MergePayload(1, static_cast<uint32_t>(static_cast<int32_t>(current_.id)),
                                    static_cast<uint32_t>(static_cast<int32_t>(target)));
  const int result = Commit(kCommitMerge, payload.data(), payload.size());
  if (result <= 0) return {result, FailureText(result)};
  return {result, {}};
}

}  // namespace qv
