// The whole-list records an older console sends: a node's or a domain's
// monitor and response lists ("DD_Monitor", "DWG_Monitor") and every
// pairing block ("MonResPair"), each its payload alone, with no ids added
// and removed after it. The applier still takes such records whole; tests,
// fuzzing seeds and benchmarks write them to show it and to time it. Each
// answers as EngineData::AppendCommitRecord; the pairings go as one burst
// (every block or none) and answer the first failure, else the last
// answer (0 without pairing blocks).
#pragma once

#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/pairings.h"

namespace qv::test {

inline int CommitWholeNodeMonitors(EngineData& model, const DynamicData& node) {
  return model.AppendCommitRecord(kCommitNodeMonitors, NodeMonitorsPayload(node));
}

inline int CommitWholeDomainMonitors(EngineData& model, const DomainWorkGroup& domain) {
  return model.AppendCommitRecord(kCommitDomainMonitors, DomainMonitorsPayload(domain));
}

inline int CommitWholePairings(EngineData& model) {
  CommitFileBurst burst = model.CommitBurst();
  int result = 0;
  for (const Pairings* block = model.PairingChain(); block != nullptr; block = block->Next()) {
    result = model.AppendCommitRecord(kCommitPairings, block->ToBytes());
    if (result < 0) {
      (void)burst.Discard();
      return result;
    }
  }
  if (!burst.Finish()) return kCommitWriteFailed;
  return result;
}

}  // namespace qv::test
