#include "console/editors/save_support.h"

#include <algorithm>

#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/pairings.h"
#include "console/lists/v_list_view_handler.h"

namespace qv {

SaveErrorTap::SaveErrorTap(EngineData& model) : model_(model), previous_(model.GetErrorReporter()) {
  model_.SetErrorReporter(this);
}

SaveErrorTap::~SaveErrorTap() { model_.SetErrorReporter(previous_); }

void SaveErrorTap::ReportError(std::string_view text) {
  if (std::find(texts.begin(), texts.end(), text) == texts.end()) texts.emplace_back(text);
  if (previous_ != nullptr) previous_->ReportError(text);
}

std::string SaveRefusalReason(int result) {
  switch (result) {
    case -1:
      return "the database is mounted read-only";
    case kCommitNotOpened:
      return "the commit file could not be opened";
    case kCommitWriteFailed:
      return "the commit file could not be written";
    case kCommitNotAllowed:
      return "the write-access list of the database does not let this console commit";
    case kCommitDatabaseGone:
      return "the database was moved away, replaced or damaged since it was read";
    default:
      return "the commit was refused (" + std::to_string(result) + ")";
  }
}

std::vector<KeptPairing> TakePairings(const EngineData& model, std::int16_t monitorId, std::int16_t responseId) {
  std::vector<KeptPairing> kept;
  for (const Pairings* block = model.PairingChain(); block != nullptr; block = block->Next()) {
    for (const Pairing& pair : block->Image().pairs) {
      if (pair.IsFree() || pair.target == 0) continue;
      const bool mine = monitorId != 0 ? pair.monitorId == static_cast<std::uint16_t>(monitorId)
                                       : pair.responseId == static_cast<std::uint16_t>(responseId);
      if (mine) {
        kept.push_back({pair.target, static_cast<std::int16_t>(pair.monitorId),
                        static_cast<std::int16_t>(pair.responseId)});
      }
    }
  }
  return kept;
}

int RestorePairings(EngineData& model, const std::vector<KeptPairing>& kept) {
  int restored = 0;
  for (const KeptPairing& triple : kept) {
    const bool domain = (triple.target & kTargetDomainBit) != 0;
    const auto targetId = static_cast<std::int32_t>(domain ? (triple.target & 0xFFFF) : (triple.target & 0x7FFFFFFF));
    bool assigned = false;
    if (domain) {
      const DomainWorkGroup* group = model.FindDomain(static_cast<std::int16_t>(targetId));
      assigned = group != nullptr && IsMonitorResponseAssigned(triple.monitor, triple.response, nullptr,
                                                               group->responseIds, nullptr, group->monitorIds);
    } else {
      const DynamicData* node = model.FindNode(nullptr, static_cast<std::uint32_t>(targetId), true);
      const DomainWorkGroup* group =
          node != nullptr ? model.FindDomain(static_cast<std::int16_t>(node->basic.domainId)) : nullptr;
      assigned = node != nullptr &&
                 IsMonitorResponseAssigned(triple.monitor, triple.response, group ? group->responseIds : nullptr,
                                           node->responseIds, group ? group->monitorIds : nullptr, node->monitorIds);
    }
    if (!assigned || Pairings::Contains(model.PairingChain(), targetId, domain, triple.response, triple.monitor)) {
      continue;
    }
    if (Pairings::Add(model.PairingChain(), targetId, domain, triple.response, triple.monitor) == 1) ++restored;
  }
  return restored;
}

}  // namespace qv
