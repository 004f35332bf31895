// PairingEdit: one change of the approved monitor-response pairings, made
// on a copy of the model's chain and taken by the model only once it was
// sent.
//
// The copy is of the chain EngineData::EnsurePairingChain gives, so a
// change always has a table to go into, also on a database that never held
// a pairing. The caller changes Chain() (ApplyMonitorResponseSelection,
// Pairings::Add), may clear the pairings the model's assignments no longer
// back (ClearStale), then Commit sends every block of the copy with the
// pairings added and removed against the model's (CommitPairingChange), and
// Adopt makes the copy the model's chain. A caller that sends other records
// in the same burst adopts only after its burst was flushed; on any failure
// it does not adopt, and the model keeps the pairings it had, as the engine
// does.
//
// Not thread-safe, like the model; the model outlives the edit.
#pragma once

#include <memory>
#include <vector>

#include "common/records/pairings.h"

namespace qv {

class EngineData;

class PairingEdit {
 public:
  explicit PairingEdit(EngineData& model);
  PairingEdit(const PairingEdit&) = delete;
  PairingEdit& operator=(const PairingEdit&) = delete;

  // The copy to change (null after Adopt).
  Pairings* Chain() { return chain_.get(); }
  // Clears in the copy every pairing whose target no longer has both its
  // monitor and its response (ClearStalePairings, judged by the model's
  // assignments); answers how many.
  int ClearStale();
  // Whether the copy's pairings differ from the model's as the edit began.
  bool Changed() const;
  // Unchanged: nothing is sent, 0. Else every block of the copy, as one
  // burst (joined to the caller's when one is open), the first carrying
  // the pairings added and removed: CommitPairingChange's answer (above 0
  // when written; a joined burst is written only when the caller's is).
  int Commit();
  // The copy becomes the model's chain (when it changed); the edit then
  // holds nothing more.
  void Adopt();

 private:
  EngineData& model_;
  std::vector<Pairing> read_;
  std::unique_ptr<Pairings> chain_;
};

}  // namespace qv
