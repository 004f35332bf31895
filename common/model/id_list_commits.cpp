#include "common/model/id_list_commits.h"

#include <vector>

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"

namespace qv {

int AppendIdDeltaRecord(EngineData& model, std::string_view kind, std::span<const std::uint8_t> payload,
                        const IdDelta& delta) {
  std::vector<std::uint8_t> bytes(payload.begin(), payload.end());
  const std::vector<std::uint8_t> trailer = EncodeIdDelta(delta);
  bytes.insert(bytes.end(), trailer.begin(), trailer.end());
  return model.AppendCommitRecord(kind, bytes.data(), bytes.size());
}

int CommitNodeMonitorChange(EngineData& model, const DynamicData& node, const IdDelta& delta) {
  return AppendIdDeltaRecord(model, kCommitNodeMonitors, NodeMonitorsPayload(node), delta);
}

int CommitDomainMonitorChange(EngineData& model, const DomainWorkGroup& domain, const IdDelta& delta) {
  return AppendIdDeltaRecord(model, kCommitDomainMonitors, DomainMonitorsPayload(domain), delta);
}

int CommitPairingChange(EngineData& model, std::span<const Pairing> read) {
  return CommitPairingChange(model, model.PairingChain(), read);
}

int CommitPairingChange(EngineData& model, const Pairings* chain, std::span<const Pairing> read) {
  const IdDelta delta = PairingDelta(read, UsedPairings(chain));
  CommitFileBurst burst = model.CommitBurst();
  int result = 0;
  for (const Pairings* block = chain; block != nullptr; block = block->Next()) {
    result = AppendIdDeltaRecord(model, kCommitPairings, block->ToBytes(), block == chain ? delta : IdDelta{});
    if (result < 0) {
      (void)burst.Discard();
      return result;
    }
  }
  // The flush failed and cut the blocks away; the model's reporter was told why.
  if (!burst.Finish()) return kCommitWriteFailed;
  return result;
}

}  // namespace qv
