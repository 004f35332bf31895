// Id deltas: what a console changed in an id list, sent after the payload
// of a "DD_Monitor", "DWG_Monitor" or "MonResPair" record
// (docs/commit_files.md, "Id deltas").
//
// Those records carry whole lists: a node's or domain's monitor and
// response ids, a block of approved pairings. A console that read a list
// before another console committed it would send its stale copy and undo the
// other's change. So the record carries, after its payload, the ids this
// console added and removed against what it read; the applier adds and
// removes them against the list it holds and keeps every other id. Readers
// that know no deltas apply the payload whole, as before.
//
//   delta := magic:char[4] = "QVID"  count:uint16  version:uint16 = 1
//            entry[count]
//   entry := list:uint8  change:uint8  reserved:uint16 = 0  value:byte[8]
//
// list 0 the monitor ids, 1 the response ids (value: the id as int16, six
// zero bytes), 2 the pairings (value: the pairing as a block stores it);
// change 1 added, 2 removed; an id is 1 to 32767, a pairing's monitor and
// response ids no higher. Stateless; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/model/commit_field_mark.h"
#include "common/model/commit_trailer.h"
#include "common/records/pairings.h"

namespace qv {

inline constexpr char kIdDeltaMagic[4] = {'Q', 'V', 'I', 'D'};
inline constexpr std::uint16_t kIdDeltaVersion = 1;
inline constexpr std::size_t kIdDeltaHeadSize = kCommitTrailerHeadSize;
inline constexpr std::size_t kIdDeltaEntrySize = 12;

enum class IdDeltaList : std::uint8_t { kMonitors = 0, kResponses = 1, kPairings = 2 };

struct IdDeltaEntry {
  IdDeltaList list = IdDeltaList::kMonitors;
  bool added = true;          // false: removed
  std::int16_t id = 0;        // lists kMonitors and kResponses
  Pairing pairing{};          // list kPairings
};

// An empty delta is a valid one: the console changed nothing of the lists,
// and the applier keeps them as it holds them.
using IdDelta = std::vector<IdDeltaEntry>;

// Whether records of `kind` (compared ignoring ASCII case) may carry a
// delta: "DD_Monitor" and "DWG_Monitor" (lists 0 and 1), "MonResPair"
// (list 2).
bool IsIdDeltaCommitKind(std::string_view kind);

// The ids of `after` missing from `before` (added, in the order of `after`)
// and those of `before` missing from `after` (removed); each list is read
// up to its first 0. Removals come first.
void AppendListDelta(IdDelta& delta, IdDeltaList list, std::span<const std::int16_t> before,
                     std::span<const std::int16_t> after);
// The used pairings of a chain (null: none), in chain order.
std::vector<Pairing> UsedPairings(const Pairings* chain);
// The pairings of `after` that `before` does not hold (added) and those of
// `before` that `after` does not hold (removed).
IdDelta PairingDelta(std::span<const Pairing> before, std::span<const Pairing> after);

// The bytes appended after the payload.
std::vector<std::uint8_t> EncodeIdDelta(const IdDelta& delta);

// Whether the bytes after a payload begin with the delta's magic.
bool HoldsIdDelta(std::span<const std::uint8_t> trailing);

struct IdDeltaRead {
  bool valid = false;  // false: damaged, `reason` says why (not applied)
  IdDelta delta;
  std::string reason;
};
// Reads a delta of a record of `kind` from the bytes after its payload (they
// begin with the magic); it must fill them exactly.
IdDeltaRead ReadIdDelta(std::string_view kind, std::span<const std::uint8_t> trailing);

// What stands after the payload of a record of a delta kind, as the
// applier takes it: nothing (a list sent whole, as before deltas), a delta,
// a field mark ("DD_Monitor" and "DWG_Monitor" only), or damage. Damage is
// any other bytes: a delta that does not read, a field mark that does not
// read, and bytes that are neither, such as a delta whose magic itself is
// damaged. A damaged trailer is never applied, not even the payload whole:
// its lists are the sender's stale copy and would undo what other consoles
// changed meanwhile.
struct IdListTrailer {
  enum class State { kNone, kDelta, kFieldMark, kDamaged };
  State state = State::kNone;
  IdDelta delta;       // kDelta
  FieldMark mark;      // kFieldMark
  std::string reason;  // kDamaged
};
// Reads the bytes after a payload of `payloadSize` bytes of a record of
// `kind`, which IsIdDeltaCommitKind accepts.
IdListTrailer ReadIdListTrailer(std::string_view kind, std::span<const std::uint8_t> trailing,
                                std::size_t payloadSize);

// Applies the list entries to the two lists (monitors, responses) in order:
// a removed id leaves the list, the ids behind it move up; an added id that
// the list does not hold goes after its last id. Answers the added ids that
// did not fit.
std::vector<std::int16_t> ApplyListDelta(const IdDelta& delta, std::span<std::int16_t> monitors,
                                         std::span<std::int16_t> responses);
// Applies the pairing entries to a chain: a removed pairing is cleared
// wherever it stands, an added one that the chain does not hold takes the
// first free slot (a new block when all are used). `chain` may be null when
// the delta adds nothing; answers false when an addition needs a chain and
// there is none.
bool ApplyPairingDelta(const IdDelta& delta, Pairings* chain);

// The delta for tools, one line a list and change: "monitorIds.added" ->
// "5,7"; a pairing as monitor/response/target ("4/2/7", a domain "d3", any
// target "0").
std::vector<std::pair<std::string, std::string>> IdDeltaFields(const IdDelta& delta);

}  // namespace qv
