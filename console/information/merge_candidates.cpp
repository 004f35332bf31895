#include "console/information/merge_candidates.h"

#include "common/base/fixed_text.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"

namespace qv {

namespace {

constexpr int16_t kAllDevicesDomain = -1;
constexpr int16_t kLocalUsersDomain = -2;

std::string SeenText(const char* first, const TimeTag& from, const TimeTag& last, bool firstAsStamp) {
  return std::string(first) + (firstAsStamp ? from.StampText() : from.DateTimeText("never")) + ". Last seen: " +
         last.DateTimeText("never");
}

std::string NodeName(const DynamicData& node) { return Utf16ToUtf8(node.DisplayName(1)); }

}  // namespace

std::string MergeChoices::BoxCaption() const {
  if (candidates.empty()) return "Merge with";
  return "Merge with (" + std::to_string(candidates.size()) + " possible items)";
}

MergeChoices MergeCandidates(EngineData& model, int32_t id, bool domainMode) {
  MergeChoices choices;
  choices.domainMode = domainMode;
  choices.masterId = id;
  if (domainMode) {
    const DomainWorkGroup* master = model.FindDomain(static_cast<int16_t>(id));
    if (master == nullptr) return choices;
    choices.hasMaster = true;
    choices.dialogCaption = "Merge domains";
    choices.name = master->FullName();
    choices.type = master->KindText();
    choices.image = master->ImageIndex();
    choices.details = SeenText("Created: ", master->firstSeen, master->lastSeen, true);
    for (const DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
      if (domain == master || domain->id == kAllDevicesDomain || domain->id == kLocalUsersDomain) continue;
      if (!master->CanMerge(*domain)) continue;
      choices.candidates.push_back({domain->id, kMergeRowDomain, domain->ImageIndex(), domain->FullName(),
                                    SeenText("Created: ", domain->firstSeen, domain->lastSeen, false)});
    }
    return choices;
  }
  const DynamicData* master = model.FindNode(nullptr, static_cast<uint32_t>(id), true);
  if (master == nullptr) return choices;
  choices.hasMaster = true;
  const bool device = master->basic.deviceType != 0;
  choices.dialogCaption = std::string("Merge ") + (device ? "Device" : "User") + "s";
  choices.name = NodeName(*master);
  choices.type = master->TypeName();
  choices.image = master->ImageIndex(true);
  choices.details = SeenText("First seen: ", master->firstSeen, master->lastSeen, true);
  choices.candidates.reserve(device ? model.DeviceCount() : model.UserCount());
  for (const DynamicData* node = device ? model.FirstDevice() : model.FirstUser(); node != nullptr; node = node->Next()) {
    if (node == master || node->recordId == master->recordId || !master->CanMerge(*node)) continue;
    choices.candidates.push_back({static_cast<int32_t>(node->recordId), kMergeRowRecord, node->ImageIndex(true),
                                  NodeName(*node), SeenText("Created: ", node->firstSeen, node->lastSeen, false)});
  }
  return choices;
}

std::string MergeQuestion(EngineData& model, const MergeChoices& choices, const MergeCandidate& candidate) {
  std::string picked;
  if ((candidate.flags & kMergeRowDomain) != 0) {
    const DomainWorkGroup* domain = model.FindDomain(static_cast<int16_t>(candidate.id));
    if (domain == nullptr) return {};
    picked = domain->FullName();
  } else {
    const DynamicData* node = model.FindNode(nullptr, static_cast<uint32_t>(candidate.id), true);
    if (node == nullptr) return {};
    picked = NodeName(*node);
  }
  return "Please confirm that you want to merge:\n\n'" + picked + "' into '" + choices.name + "'";
}

}  // namespace qv
