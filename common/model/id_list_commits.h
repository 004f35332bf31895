// Commits of the id lists as what a console changed against what it read:
// a node's or domain's monitor and response ids ("DD_Monitor",
// "DWG_Monitor") and the approved pairings ("MonResPair"), each record
// followed by its id delta (commit_id_delta.h, docs/commit_files.md "Id
// deltas"). The payload still holds the whole lists, so that a reader that
// knows no deltas applies the record as before; one that knows them adds and
// removes the ids against the lists it holds, and another console's change
// of the same lists stays.
//
// Operations of EngineData, written as free functions over the model; each
// answers as EngineData::AppendCommitRecord. Not thread-safe.
#pragma once

#include <span>
#include <string_view>

#include "common/model/commit_id_delta.h"

namespace qv {

class DomainWorkGroup;
class DynamicData;
class EngineData;

// The payload, then the delta's bytes, as one record of `kind`.
int AppendIdDeltaRecord(EngineData& model, std::string_view kind, std::span<const std::uint8_t> payload,
                        const IdDelta& delta);

int CommitNodeMonitorChange(EngineData& model, const DynamicData& node, const IdDelta& delta);
int CommitDomainMonitorChange(EngineData& model, const DomainWorkGroup& domain, const IdDelta& delta);

// Every pairing block, as one burst (every block or none): the first
// carries the pairings added and removed since `read` (UsedPairings of the
// chain before the caller's change), every other an empty delta. Answers
// the first failure, else the last answer (0 without pairing blocks).
int CommitPairingChange(EngineData& model, std::span<const Pairing> read);
// The same for the blocks of `chain` (a changed copy of the model's chain,
// see PairingEdit) instead of the model's own.
int CommitPairingChange(EngineData& model, const Pairings* chain, std::span<const Pairing> read);

}  // namespace qv
