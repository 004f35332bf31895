// Commit records: how a console's change travels to the engine.
//
// A commit file is a sequence of records with nothing before, between or
// after them; records are only ever appended. Each record is a 48-byte head
// followed by its payload (docs/commit_files.md):
//
//   offset 0   int32     payload length n (the head not counted)
//   offset 4   char[12]  kind, zero-padded (every kind is shorter than 12)
//   offset 16  char[32]  sender name, zero-padded; a name of 32 bytes or more
//                        is cut to 32 and has no terminator
//   offset 48  n bytes   payload
//
// This file holds the head layout, the kinds with their payload sizes, the
// assembly of a whole record, a checked walk over a file image and one
// builder per payload that is cut from a record image. All functions are
// stateless and safe to call from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "common/model/commit_field_mark.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"

namespace qv {

inline constexpr std::size_t kCommitHeadSize = 48;
inline constexpr std::size_t kCommitKindSize = 12;
inline constexpr std::size_t kCommitSenderSize = 32;

struct CommitRecordHead {
  std::int32_t payloadLength;
  char kind[kCommitKindSize];
  char sender[kCommitSenderSize];

  std::string Kind() const;    // at most 12 bytes
  std::string Sender() const;  // at most 32 bytes
  // Whether these 48 bytes can be a record head: a kind of at least one
  // printable ASCII character and nothing but zeros after it, and a sender
  // with nothing but zeros after its first zero. Zeros where a head belongs
  // (a page of the file whose bytes never reached the disk) are no head.
  // The length is not judged here.
  bool IsWellFormed() const;
};
static_assert(sizeof(CommitRecordHead) == kCommitHeadSize);
static_assert(std::is_trivially_copyable_v<CommitRecordHead>);
static_assert(offsetof(CommitRecordHead, payloadLength) == 0);
static_assert(offsetof(CommitRecordHead, kind) == 4);
static_assert(offsetof(CommitRecordHead, sender) == 16);

// The kinds.
inline constexpr std::string_view kCommitMonitor = "Monitor";
inline constexpr std::string_view kCommitResponse = "Response";
inline constexpr std::string_view kCommitNodeMonitors = "DD_Monitor";
inline constexpr std::string_view kCommitDomainMonitors = "DWG_Monitor";
inline constexpr std::string_view kCommitNodeValues = "DD_Values";
inline constexpr std::string_view kCommitNodeValues2 = "DD_Values2";
inline constexpr std::string_view kCommitNodeSla = "DD_SLA";
inline constexpr std::string_view kCommitEngine = "_Engine";
inline constexpr std::string_view kCommitEngineB = "_EngineB";
inline constexpr std::string_view kCommitEngineC = "_EngineC";
inline constexpr std::string_view kCommitDomainValues = "DWG_Values";
inline constexpr std::string_view kCommitDomainSuffix = "DWG_Suffix";
inline constexpr std::string_view kCommitMerge = "Merge";
inline constexpr std::string_view kCommitEventState = "EventState";
inline constexpr std::string_view kCommitPortMap0 = "PortMap_0";
inline constexpr std::string_view kCommitPortMap1 = "PortMap_1";
inline constexpr std::string_view kCommitPortMap2 = "PortMap_2";
inline constexpr std::string_view kCommitPairings = "MonResPair";
inline constexpr std::string_view kCommitEmail = "Email";
inline constexpr std::string_view kCommitLogin = "_Login";

// Payload sizes.
inline constexpr std::size_t kNodeMonitorsPayloadSize = 196;
inline constexpr std::size_t kDomainMonitorsPayloadSize = 68;
inline constexpr std::size_t kNodeValuesPayloadSize = 364;
inline constexpr std::size_t kNodeValues2PayloadSize = 36;
inline constexpr std::size_t kNodeSlaPayloadSize = 64;
inline constexpr std::size_t kDomainValuesPayloadSize = 80;
inline constexpr std::size_t kDomainSuffixPayloadSize = 68;
inline constexpr std::size_t kMergePayloadSize = 12;
inline constexpr std::size_t kEventStatePayloadSize = 36;
inline constexpr std::size_t kPortMappingPayloadSize = 36;
inline constexpr std::size_t kEmailPayloadSize = 324;

struct CommitKindInfo {
  std::string_view kind;
  std::size_t payloadSize;
};
// Every kind with the payload size it is applied from, in the order above.
std::span<const CommitKindInfo> CommitKinds();
// The kind compared ignoring ASCII case; nullptr for an unknown kind.
const CommitKindInfo* FindCommitKind(std::string_view kind);

// One whole record: the head (kind and sender cut or zero-padded; a cut
// never splits a UTF-8 sequence) and the payload.
std::vector<std::uint8_t> BuildCommitRecord(std::string_view kind, std::string_view sender,
                                            std::span<const std::uint8_t> payload);

// One record found by a walk (CommitFileReader, ScanCommitImage).
struct CommitRecordView {
  std::size_t offset = 0;  // of the head in the file
  CommitRecordHead head{};
  // The payload, or its first 64 KiB when it is longer (head.payloadLength
  // keeps the declared length; every kind is far shorter).
  std::span<const std::uint8_t> payload;
};

// A walk over a file image, through the commit-file reader
// (commit_file_reader.h). Stops at the first record whose head does not fit
// in the remaining bytes, is no record head (zeros, say), declares a negative
// length or whose payload runs past the end: `damagedAt` is then the offset
// of that record (the bytes from there on are not records); it equals the
// image size when the image ends exactly after a record. The views point
// into the image.
struct CommitFileScan {
  std::vector<CommitRecordView> records;
  std::size_t damagedAt = 0;
  bool Complete(std::size_t imageSize) const { return damagedAt == imageSize; }
};
CommitFileScan ScanCommitImage(std::span<const std::uint8_t> image);

// Payload builders: each cuts its bytes from a record image as it stands.
// "DD_Monitor": record id, then the 64 monitor and 32 response ids.
std::array<std::uint8_t, kNodeMonitorsPayloadSize> NodeMonitorsPayload(const DynamicDataImage& node);
// "DWG_Monitor": domain bytes 8-11, then the 16 monitor and 16 response ids.
std::array<std::uint8_t, kDomainMonitorsPayloadSize> DomainMonitorsPayload(const DomainWorkGroupImage& domain);
// "DD_Values": node bytes 136-179, then 308-627.
std::array<std::uint8_t, kNodeValuesPayloadSize> NodeValuesPayload(const DynamicDataImage& node);
// "DD_Values2": record id, then node bytes 876-907.
std::array<std::uint8_t, kNodeValues2PayloadSize> NodeValues2Payload(const DynamicDataImage& node);
// "DD_SLA": record id, then node bytes 916-975.
std::array<std::uint8_t, kNodeSlaPayloadSize> NodeSlaPayload(const DynamicDataImage& node);
// "DWG_Values": domain bytes 8-87.
std::array<std::uint8_t, kDomainValuesPayloadSize> DomainValuesPayload(const DomainWorkGroupImage& domain);
// "DWG_Suffix": domain bytes 8-11, then its custom suffix as char[64] (at
// most 63 bytes, zero-padded).
std::array<std::uint8_t, kDomainSuffixPayloadSize> DomainSuffixPayload(const DomainWorkGroup& domain);
// The reverse of the node and domain builders above: a "DD_Monitor",
// "DD_Values", "DD_Values2" or "DD_SLA" payload (a "DWG_Monitor" or
// "DWG_Values" one) written back over the record bytes it is cut from, the
// ids included, as they stand (none of the applier's rules). False, with
// nothing written, for another kind or a payload shorter than the kind's.
bool PutNodePayload(std::string_view kind, std::span<const std::uint8_t> payload, DynamicDataImage& node);
bool PutDomainPayload(std::string_view kind, std::span<const std::uint8_t> payload, DomainWorkGroupImage& domain);
// `into` takes what a record of one of those kinds cut from `from` carries:
// the fields that `mark` names, or the whole payload without a mark. How a
// console's model takes the change it sent, as the applier will.
void TakeNodeFields(std::string_view kind, const FieldMark* mark, const DynamicDataImage& from, DynamicDataImage& into);
void TakeDomainFields(std::string_view kind, const FieldMark* mark, const DomainWorkGroupImage& from,
                      DomainWorkGroupImage& into);
// "Merge": kind (0 two nodes, 1 two domains), the kept id, the merged id.
std::array<std::uint8_t, kMergePayloadSize> MergePayload(std::uint32_t kind, std::uint32_t keptId,
                                                         std::uint32_t mergedId);
// "EventState": the event key, then 1 handled or 0 open.
std::array<std::uint8_t, kEventStatePayloadSize> EventStatePayload(const EventKey& key, bool handled);
// "PortMap_<n>": the entry word (key, bit 16 locked, bit 31 defined online),
// then the name cut or zero-padded to 32 bytes.
std::array<std::uint8_t, kPortMappingPayloadSize> PortMappingPayload(const PortMappingEntry& entry);
// "PortMap_" followed by the table number in decimal.
std::string PortMappingKind(int table);
// "Email": the address entry as it is stored.
std::array<std::uint8_t, kEmailPayloadSize> EmailPayload(const PairingTextEntry& entry);

}  // namespace qv
