#include "common/model/pairing_edit.h"

#include <utility>

#include "common/model/commit_id_delta.h"
#include "common/model/engine_data.h"
#include "common/model/id_list_commits.h"
#include "common/model/monitor_assignment.h"

namespace qv {

PairingEdit::PairingEdit(EngineData& model)
    : model_(model), read_(UsedPairings(model.PairingChain())), chain_(model.EnsurePairingChain().CloneChain()) {}

int PairingEdit::ClearStale() { return ClearStalePairings(model_, chain_.get()); }

bool PairingEdit::Changed() const { return chain_ != nullptr && !PairingDelta(read_, UsedPairings(chain_.get())).empty(); }

int PairingEdit::Commit() {
  if (!Changed()) return 0;
  return CommitPairingChange(model_, chain_.get(), read_);
}

void PairingEdit::Adopt() {
  if (Changed()) model_.SetPairingChain(std::move(chain_));
  chain_.reset();
}

}  // namespace qv
