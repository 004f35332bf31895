#include "common/model/commit_record.h"

#include <algorithm>
#include <cstring>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_file_reader.h"

namespace qv {

namespace {

constexpr CommitKindInfo kKinds[] = {
    {kCommitMonitor, 1536},
    {kCommitResponse, 1536},
    {kCommitNodeMonitors, kNodeMonitorsPayloadSize},
    {kCommitDomainMonitors, kDomainMonitorsPayloadSize},
    {kCommitNodeValues, kNodeValuesPayloadSize},
    {kCommitNodeValues2, kNodeValues2PayloadSize},
    {kCommitNodeSla, kNodeSlaPayloadSize},
    {kCommitEngine, 64},
    {kCommitEngineB, 2},
    {kCommitEngineC, 16},
    {kCommitDomainValues, kDomainValuesPayloadSize},
    {kCommitDomainSuffix, kDomainSuffixPayloadSize},
    {kCommitMerge, kMergePayloadSize},
    {kCommitEventState, kEventStatePayloadSize},
    {kCommitPortMap0, kPortMappingPayloadSize},
    {kCommitPortMap1, kPortMappingPayloadSize},
    {kCommitPortMap2, kPortMappingPayloadSize},
    {kCommitPairings, kPairingsBlockSize},
    {kCommitEmail, kEmailPayloadSize},
    {kCommitLogin, 1024},
};

template <std::size_t N>
void Put(std::array<std::uint8_t, N>& out, std::size_t at, const void* from, std::size_t size) {
  std::memcpy(out.data() + at, from, size);
}

template <std::size_t N>
void PutWord(std::array<std::uint8_t, N>& out, std::size_t at, std::uint32_t word) {
  std::memcpy(out.data() + at, &word, sizeof(word));
}

const std::uint8_t* Bytes(const void* record) { return static_cast<const std::uint8_t*>(record); }

// A stretch of a node or domain record that a payload carries.
struct RecordSlice {
  std::size_t payloadOffset;
  std::size_t recordOffset;
  std::size_t size;
};
// Node byte 136 is the record id, domain bytes 8-11 the id and the sync spread.
constexpr RecordSlice kNodeMonitorsSlices[] = {{0, 136, 4}, {4, 628, 192}};
constexpr RecordSlice kNodeValuesSlices[] = {{0, 136, 44}, {44, 308, 320}};
constexpr RecordSlice kNodeValues2Slices[] = {{0, 136, 4}, {4, 876, 32}};
constexpr RecordSlice kNodeSlaSlices[] = {{0, 136, 4}, {4, 916, 60}};
constexpr RecordSlice kDomainMonitorsSlices[] = {{0, 8, 4}, {4, 88, 64}};
constexpr RecordSlice kDomainValuesSlices[] = {{0, 8, 80}};

template <std::size_t N>
std::array<std::uint8_t, N> Cut(std::span<const RecordSlice> slices, const void* record) {
  std::array<std::uint8_t, N> out{};
  for (const RecordSlice& slice : slices) Put(out, slice.payloadOffset, Bytes(record) + slice.recordOffset, slice.size);
  return out;
}

std::span<const RecordSlice> NodeSlices(std::string_view kind) {
  const CommitKindInfo* info = FindCommitKind(kind);
  if (info == nullptr) return {};
  if (info->kind == kCommitNodeMonitors) return kNodeMonitorsSlices;
  if (info->kind == kCommitNodeValues) return kNodeValuesSlices;
  if (info->kind == kCommitNodeValues2) return kNodeValues2Slices;
  if (info->kind == kCommitNodeSla) return kNodeSlaSlices;
  return {};
}

std::span<const RecordSlice> DomainSlices(std::string_view kind) {
  const CommitKindInfo* info = FindCommitKind(kind);
  if (info == nullptr) return {};
  if (info->kind == kCommitDomainMonitors) return kDomainMonitorsSlices;
  if (info->kind == kCommitDomainValues) return kDomainValuesSlices;
  return {};
}

bool PutSlices(std::span<const RecordSlice> slices, std::span<const std::uint8_t> payload, void* record) {
  if (slices.empty()) return false;
  const RecordSlice& last = slices.back();
  if (payload.size() < last.payloadOffset + last.size) return false;
  for (const RecordSlice& slice : slices) {
    std::memcpy(static_cast<std::uint8_t*>(record) + slice.recordOffset, payload.data() + slice.payloadOffset,
                slice.size);
  }
  return true;
}

}  // namespace

std::string CommitRecordHead::Kind() const { return ReadFixedText(kind); }

std::string CommitRecordHead::Sender() const { return ReadFixedText(sender); }

namespace {

// Nothing but zeros from the first zero on.
bool ZeroPadded(const char* field, std::size_t size) {
  const char* end = field + size;
  const char* zero = std::find(field, end, '\0');
  return std::all_of(zero, end, [](char c) { return c == '\0'; });
}

}  // namespace

bool CommitRecordHead::IsWellFormed() const {
  const char* end = kind + kCommitKindSize;
  const char* nameEnd = std::find(kind, end, '\0');
  if (nameEnd == kind) return false;
  const bool printable = std::all_of(kind, nameEnd, [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte < 0x7F;
  });
  return printable && ZeroPadded(kind, kCommitKindSize) && ZeroPadded(sender, kCommitSenderSize);
}

std::span<const CommitKindInfo> CommitKinds() { return kKinds; }

const CommitKindInfo* FindCommitKind(std::string_view kind) {
  for (const CommitKindInfo& info : kKinds) {
    if (TextTools::EqualsIgnoringCaseAscii(info.kind, kind)) return &info;
  }
  return nullptr;
}

std::vector<std::uint8_t> BuildCommitRecord(std::string_view kind, std::string_view sender,
                                            std::span<const std::uint8_t> payload) {
  CommitRecordHead head{};
  head.payloadLength = static_cast<std::int32_t>(payload.size());
  StoreFixedText(head.kind, kind);
  StoreFixedText(head.sender, sender);
  std::vector<std::uint8_t> record(kCommitHeadSize + payload.size());
  std::memcpy(record.data(), &head, kCommitHeadSize);
  if (!payload.empty()) std::memcpy(record.data() + kCommitHeadSize, payload.data(), payload.size());
  return record;
}

CommitFileScan ScanCommitImage(std::span<const std::uint8_t> image) {
  CommitFileScan scan;
  CommitFileReader reader(image);
  CommitRecordView view;
  // An image in memory has no read that could fail.
  for (auto next = reader.Next(view); next.IsOk() && *next; next = reader.Next(view)) scan.records.push_back(view);
  scan.damagedAt = static_cast<std::size_t>(reader.Offset());
  return scan;
}

std::array<std::uint8_t, kNodeMonitorsPayloadSize> NodeMonitorsPayload(const DynamicDataImage& node) {
  return Cut<kNodeMonitorsPayloadSize>(kNodeMonitorsSlices, &node);
}

std::array<std::uint8_t, kDomainMonitorsPayloadSize> DomainMonitorsPayload(const DomainWorkGroupImage& domain) {
  return Cut<kDomainMonitorsPayloadSize>(kDomainMonitorsSlices, &domain);
}

std::array<std::uint8_t, kNodeValuesPayloadSize> NodeValuesPayload(const DynamicDataImage& node) {
  return Cut<kNodeValuesPayloadSize>(kNodeValuesSlices, &node);
}

std::array<std::uint8_t, kNodeValues2PayloadSize> NodeValues2Payload(const DynamicDataImage& node) {
  return Cut<kNodeValues2PayloadSize>(kNodeValues2Slices, &node);
}

std::array<std::uint8_t, kNodeSlaPayloadSize> NodeSlaPayload(const DynamicDataImage& node) {
  return Cut<kNodeSlaPayloadSize>(kNodeSlaSlices, &node);
}

std::array<std::uint8_t, kDomainValuesPayloadSize> DomainValuesPayload(const DomainWorkGroupImage& domain) {
  return Cut<kDomainValuesPayloadSize>(kDomainValuesSlices, &domain);
}

bool PutNodePayload(std::string_view kind, std::span<const std::uint8_t> payload, DynamicDataImage& node) {
  return PutSlices(NodeSlices(kind), payload, &node);
}

bool PutDomainPayload(std::string_view kind, std::span<const std::uint8_t> payload, DomainWorkGroupImage& domain) {
  return PutSlices(DomainSlices(kind), payload, &domain);
}

namespace {

void TakeSliceFields(std::span<const RecordSlice> slices, const FieldMark* mark, const void* from, void* into) {
  if (slices.empty()) return;
  const std::size_t size = slices.back().payloadOffset + slices.back().size;
  std::vector<std::uint8_t> sent(size);
  std::vector<std::uint8_t> kept(size);
  for (const RecordSlice& slice : slices) {
    std::memcpy(sent.data() + slice.payloadOffset, Bytes(from) + slice.recordOffset, slice.size);
    std::memcpy(kept.data() + slice.payloadOffset, Bytes(into) + slice.recordOffset, slice.size);
  }
  if (mark == nullptr) {
    kept = sent;
  } else {
    TakeMarkedFields(*mark, sent, kept);
  }
  PutSlices(slices, kept, into);
}

}  // namespace

void TakeNodeFields(std::string_view kind, const FieldMark* mark, const DynamicDataImage& from, DynamicDataImage& into) {
  TakeSliceFields(NodeSlices(kind), mark, &from, &into);
}

void TakeDomainFields(std::string_view kind, const FieldMark* mark, const DomainWorkGroupImage& from,
                      DomainWorkGroupImage& into) {
  TakeSliceFields(DomainSlices(kind), mark, &from, &into);
}

std::array<std::uint8_t, kDomainSuffixPayloadSize> DomainSuffixPayload(const DomainWorkGroup& domain) {
  std::array<std::uint8_t, kDomainSuffixPayloadSize> out{};
  Put(out, 0, Bytes(&domain.Image()) + 8, 4);
  char text[kDomainTextSize] = {};
  const std::string suffix = domain.CustomSuffix();
  StoreFixedText(text, kDomainTextSize - 1, suffix);  // at most 63 bytes, always terminated
  Put(out, 4, text, kDomainTextSize);
  return out;
}

std::array<std::uint8_t, kMergePayloadSize> MergePayload(std::uint32_t kind, std::uint32_t keptId,
                                                         std::uint32_t mergedId) {
  std::array<std::uint8_t, kMergePayloadSize> out{};
  PutWord(out, 0, kind);
  PutWord(out, 4, keptId);
  PutWord(out, 8, mergedId);
  return out;
}

std::array<std::uint8_t, kEventStatePayloadSize> EventStatePayload(const EventKey& key, bool handled) {
  std::array<std::uint8_t, kEventStatePayloadSize> out{};
  const auto keyBytes = key.ToBytes();
  Put(out, 0, keyBytes.data(), keyBytes.size());
  PutWord(out, 32, handled ? 1u : 0u);
  return out;
}

std::array<std::uint8_t, kPortMappingPayloadSize> PortMappingPayload(const PortMappingEntry& entry) {
  std::array<std::uint8_t, kPortMappingPayloadSize> out{};
  std::uint32_t word = entry.key & kPortEntryKeyMask;
  if (entry.locked) word |= kPortEntryLocked;
  if (entry.definedOnline) word |= kPortEntryDefinedOnline;
  PutWord(out, 0, word);
  StoreFixedText(reinterpret_cast<char*>(out.data() + 4), kPortMappingsNameSize, entry.name);
  return out;
}

std::string PortMappingKind(int table) { return "PortMap_" + std::to_string(table); }

std::array<std::uint8_t, kEmailPayloadSize> EmailPayload(const PairingTextEntry& entry) { return entry.ToBytes(); }

}  // namespace qv
