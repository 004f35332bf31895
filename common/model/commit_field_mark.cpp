#include "common/model/commit_field_mark.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>

#include "common/model/commit_payload_decoder.h"
#include "common/model/commit_record.h"
#include "common/model/commit_trailer.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"

namespace qv {
namespace {

constexpr std::string_view kMarkableKinds[] = {
    kCommitMonitor,     kCommitResponse, kCommitNodeMonitors, kCommitDomainMonitors, kCommitNodeValues,
    kCommitNodeValues2, kCommitNodeSla,  kCommitEngine,       kCommitEngineB,        kCommitEngineC,
    kCommitDomainValues, kCommitDomainSuffix, kCommitLogin,
};

std::uint32_t WordOf(std::span<const std::uint8_t> bytes, std::size_t offset, std::size_t size) {
  std::uint32_t word = 0;
  std::memcpy(&word, bytes.data() + offset, size);
  return word;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(value >> shift));
}

// A stretch of the payload that a mark takes as one: a named field, or
// overlapping named fields joined (a word and the bits it holds).
struct MarkUnit {
  std::size_t offset;
  std::size_t size;
  bool flagWord;
};

std::vector<MarkUnit> MarkUnits(std::string_view kind, std::span<const std::uint8_t> payload) {
  std::vector<CommitPayloadSpan> spans = CommitPayloadSpans(kind, payload);
  std::stable_sort(spans.begin(), spans.end(),
                   [](const CommitPayloadSpan& a, const CommitPayloadSpan& b) { return a.offset < b.offset; });
  std::vector<MarkUnit> units;
  for (const CommitPayloadSpan& span : spans) {
    if (span.size == 0) continue;
    if (!units.empty() && span.offset < units.back().offset + units.back().size) {
      MarkUnit& last = units.back();
      const std::size_t end = std::max(last.offset + last.size, span.offset + span.size);
      const bool same = span.offset == last.offset && span.size == last.size;
      last.flagWord = same && last.flagWord && span.flagWord;
      last.size = end - last.offset;
      continue;
    }
    units.push_back({span.offset, span.size, span.flagWord});
  }
  return units;
}

// The offset of the kind byte that chooses a record's layout, or none.
std::optional<std::size_t> LayoutByte(std::string_view kind) {
  const CommitKindInfo* info = FindCommitKind(kind);
  if (info == nullptr) return std::nullopt;
  if (info->kind == kCommitMonitor) return offsetof(MonitorImage, kind);
  if (info->kind == kCommitResponse) return offsetof(ResponseImage, kind);
  return std::nullopt;
}

}  // namespace

std::uint32_t WholeFieldBits(std::size_t size) {
  return size >= 4 ? 0xFFFFFFFFu : (std::uint32_t{1} << (8 * size)) - 1;
}

bool IsMarkableCommitKind(std::string_view kind) {
  const CommitKindInfo* info = FindCommitKind(kind);
  return info != nullptr && std::find(std::begin(kMarkableKinds), std::end(kMarkableKinds), info->kind) !=
                                std::end(kMarkableKinds);
}

std::optional<FieldMark> ComputeFieldMark(std::string_view kind, std::span<const std::uint8_t> after,
                                          std::initializer_list<std::span<const std::uint8_t>> before) {
  if (!IsMarkableCommitKind(kind) || before.size() == 0) return std::nullopt;
  const std::size_t size = FindCommitKind(kind)->payloadSize;
  if (after.size() < size) return std::nullopt;
  for (const auto& read : before) {
    if (read.size() < size) return std::nullopt;
  }
  after = after.first(size);
  if (const std::optional<std::size_t> layout = LayoutByte(kind)) {
    for (const auto& read : before) {
      if (read[*layout] != after[*layout]) return std::nullopt;
    }
  }
  FieldMark mark;
  // Bytes of no named field: each run of bytes that differ from every
  // `before` is taken as it stands.
  const auto raw = [&](std::size_t from, std::size_t to) {
    std::size_t runStart = to;
    for (std::size_t i = from; i <= to; ++i) {
      const bool changed = i < to && std::all_of(before.begin(), before.end(),
                                                 [&](const auto& read) { return read[i] != after[i]; });
      if (changed && runStart == to) runStart = i;
      if (!changed && runStart != to) {
        const std::size_t length = i - runStart;
        mark.push_back({static_cast<std::uint16_t>(runStart), static_cast<std::uint16_t>(length),
                        WholeFieldBits(length)});
        runStart = to;
      }
    }
  };
  std::size_t position = 0;
  for (const MarkUnit& unit : MarkUnits(kind, after)) {
    if (unit.offset + unit.size > size) continue;
    raw(position, unit.offset);
    position = unit.offset + unit.size;
    const auto offset = static_cast<std::uint16_t>(unit.offset);
    const auto length = static_cast<std::uint16_t>(unit.size);
    if (unit.flagWord) {
      std::uint32_t changed = WholeFieldBits(unit.size);
      for (const auto& read : before) {
        changed &= WordOf(after, unit.offset, unit.size) ^ WordOf(read, unit.offset, unit.size);
      }
      if (changed != 0) mark.push_back({offset, length, changed});
      continue;
    }
    const bool changed = std::all_of(before.begin(), before.end(), [&](const auto& read) {
      return std::memcmp(read.data() + unit.offset, after.data() + unit.offset, unit.size) != 0;
    });
    if (changed) mark.push_back({offset, length, WholeFieldBits(unit.size)});
  }
  raw(position, size);
  return mark;
}

std::vector<std::uint8_t> EncodeFieldMark(const FieldMark& mark) {
  std::vector<std::uint8_t> out(std::begin(kFieldMarkMagic), std::end(kFieldMarkMagic));
  out.reserve(kFieldMarkHeadSize + mark.size() * kFieldMarkEntrySize);
  PutTrailer16(out, static_cast<std::uint16_t>(mark.size()));
  PutTrailer16(out, kFieldMarkVersion);
  for (const FieldMarkEntry& entry : mark) {
    PutTrailer16(out, entry.offset);
    PutTrailer16(out, entry.size);
    Put32(out, entry.bits);
  }
  return out;
}

FieldMarkRead ReadFieldMark(std::span<const std::uint8_t> trailing, std::size_t payloadSize) {
  FieldMarkRead read;
  if (trailing.size() < sizeof kFieldMarkMagic ||
      std::memcmp(trailing.data(), kFieldMarkMagic, sizeof kFieldMarkMagic) != 0) {
    return read;
  }
  read.state = FieldMarkRead::State::kDamaged;
  const std::optional<std::uint16_t> count =
      ReadTrailerHead(trailing, kFieldMarkVersion, kFieldMarkEntrySize, read.reason);
  if (!count) return read;
  FieldMark mark;
  mark.reserve(*count);
  std::size_t end = 0;
  for (std::size_t i = 0; i < *count; ++i) {
    const std::size_t at = kFieldMarkHeadSize + i * kFieldMarkEntrySize;
    FieldMarkEntry entry{ReadTrailer16(trailing, at), ReadTrailer16(trailing, at + 2), WordOf(trailing, at + 4, 4)};
    const std::size_t from = entry.offset;
    const std::size_t to = from + entry.size;
    if (entry.size == 0) {
      read.reason = fmt::format("entry {} is empty", i);
    } else if (to > payloadSize) {
      read.reason = fmt::format("entry {} (bytes {}-{}) reaches past the {}-byte payload", i, from, to - 1, payloadSize);
    } else if (from < end) {
      read.reason = fmt::format("entry {} (bytes {}-{}) overlaps or precedes the one before it", i, from, to - 1);
    } else if (entry.size <= 4 && (entry.bits == 0 || (entry.bits & ~WholeFieldBits(entry.size)) != 0)) {
      read.reason = fmt::format("entry {} takes bits 0x{:08X} of a {}-byte word", i, entry.bits, entry.size);
    } else if (entry.size > 4 && entry.bits != WholeFieldBits(entry.size)) {
      read.reason = fmt::format("entry {} of {} bytes takes bits 0x{:08X}, not all", i, entry.size, entry.bits);
    }
    if (!read.reason.empty()) return read;
    end = to;
    mark.push_back(entry);
  }
  read.state = FieldMarkRead::State::kValid;
  read.mark = std::move(mark);
  return read;
}

void TakeMarkedFields(const FieldMark& mark, std::span<const std::uint8_t> from, std::span<std::uint8_t> into) {
  for (const FieldMarkEntry& entry : mark) {
    const std::size_t end = std::size_t{entry.offset} + entry.size;
    if (end > from.size() || end > into.size()) continue;
    if (entry.size > 4) {
      std::memcpy(into.data() + entry.offset, from.data() + entry.offset, entry.size);
      continue;
    }
    const std::uint32_t word = (WordOf(into, entry.offset, entry.size) & ~entry.bits) |
                               (WordOf(from, entry.offset, entry.size) & entry.bits);
    std::memcpy(into.data() + entry.offset, &word, entry.size);
  }
}

std::string FieldMarkText(std::string_view kind, std::span<const std::uint8_t> payload, const FieldMark& mark) {
  if (mark.empty()) return "none";
  const std::vector<CommitPayloadSpan> spans = CommitPayloadSpans(kind, payload);
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : ",") + part; };
  for (const FieldMarkEntry& entry : mark) {
    const std::size_t from = entry.offset;
    const std::size_t to = from + entry.size;
    const auto overlaps = [&](const CommitPayloadSpan& span) { return span.offset < to && from < span.offset + span.size; };
    std::vector<std::string> names;
    for (const bool partial : {false, true}) {
      for (const CommitPayloadSpan& span : spans) {
        if (span.partial == partial && overlaps(span)) names.push_back(span.name);
      }
      if (!names.empty()) break;
    }
    if (names.empty()) {
      add(fmt::format("bytes {}-{}", from, to - 1));
      continue;
    }
    const bool someBits = entry.size <= 4 && entry.bits != WholeFieldBits(entry.size);
    for (const std::string& name : names) {
      add(someBits ? fmt::format("{}&0x{:0{}X}", name, entry.bits, 2 * entry.size) : name);
    }
  }
  return text;
}

}  // namespace qv
