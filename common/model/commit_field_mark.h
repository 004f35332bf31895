// The field mark of a commit record: which fields of a record (or of the
// slice of one that the record carries) the console changed, so that two
// consoles that change different fields of one record both keep their
// change (docs/commit_files.md, "Field marks").
//
// A console that edits a copy of a record sends the whole payload as
// before, followed by its mark: the byte ranges it changed, and for a flag
// word only the bits it changed. The applier takes the marked bytes and
// bits onto the record it holds and leaves every other field at its current
// value; the record then applies as a whole record holding those bytes
// would. Readers that know no marks apply each kind from its fixed payload
// size and never look at the bytes after it, so a marked record reads
// everywhere, and a record without a mark applies whole as it always did.
//
//   mark  := magic:char[4] = "QVFM"  count:uint16  version:uint16 = 1
//            entry[count]
//   entry := offset:uint16  size:uint16  bits:uint32
//
// An entry of 1 to 4 bytes is a little-endian word of which the bits set in
// `bits` are taken (all of them for a whole field); a longer entry is taken
// whole and has all 32 bits set. Entries lie inside the kind's payload, in
// ascending order, without overlapping.
//
// The writer's side computes the mark at field granularity from the field
// layout of each kind (commit_payload_decoder.h): a changed field is taken
// whole, a flag word bit by bit, bytes outside every named field run by
// run. Stateless; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/model/commit_trailer.h"

namespace qv {

inline constexpr char kFieldMarkMagic[4] = {'Q', 'V', 'F', 'M'};
inline constexpr std::uint16_t kFieldMarkVersion = 1;
inline constexpr std::size_t kFieldMarkHeadSize = kCommitTrailerHeadSize;
inline constexpr std::size_t kFieldMarkEntrySize = 8;

struct FieldMarkEntry {
  std::uint16_t offset = 0;  // in the kind's payload
  std::uint16_t size = 0;
  std::uint32_t bits = 0;  // of a word of 1 to 4 bytes; all set for a longer range
  bool operator==(const FieldMarkEntry&) const = default;
};

// An empty mark is a valid one: the console changed nothing of this record,
// and the applier keeps the record as it holds it.
using FieldMark = std::vector<FieldMarkEntry>;

// The bits of a whole field of `size` bytes.
std::uint32_t WholeFieldBits(std::size_t size);

// Whether records of `kind` (compared ignoring ASCII case) carry a mark when
// a console sends a changed copy: the kinds that carry a whole record or a
// slice of one, which the applier merges onto the record it holds.
bool IsMarkableCommitKind(std::string_view kind);

// The mark of the fields of `after` that differ from each of `before` (the
// record as the window read it, and, where the console's model may have
// moved on meanwhile, as the model holds it now): a field that equals any
// of them is the console's no longer. Payloads are cut to the kind's size.
// nullopt when the record goes whole: a kind that is not markable, no
// `before` or one shorter than the payload, or a monitor or response whose
// kind changed (its setup area then means something else).
std::optional<FieldMark> ComputeFieldMark(std::string_view kind, std::span<const std::uint8_t> after,
                                          std::initializer_list<std::span<const std::uint8_t>> before);

// The bytes appended after the payload.
std::vector<std::uint8_t> EncodeFieldMark(const FieldMark& mark);

// What stands after a record's fixed payload.
struct FieldMarkRead {
  enum class State {
    kNone,     // nothing, or bytes that do not begin with the magic: applied whole
    kValid,    // `mark` holds the entries
    kDamaged,  // the magic, then no well-formed mark: applied whole, `reason` says why
  };
  State state = State::kNone;
  FieldMark mark;
  std::string reason;
};
// Reads the bytes after a payload of `payloadSize` bytes; a mark must fill
// them exactly.
FieldMarkRead ReadFieldMark(std::span<const std::uint8_t> trailing, std::size_t payloadSize);

// `into` takes the marked bytes and bits of `from`; both hold the kind's
// payload (entries reaching past either are left out).
void TakeMarkedFields(const FieldMark& mark, std::span<const std::uint8_t> from, std::span<std::uint8_t> into);

// The mark's fields by name, for tools: "warrantyMonths,flags&0x00200000",
// "bytes 20-23" where no field is named, "none" for an empty mark.
std::string FieldMarkText(std::string_view kind, std::span<const std::uint8_t> payload, const FieldMark& mark);

}  // namespace qv
