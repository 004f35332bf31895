#include "common/model/commit_payload_decoder.h"

#include "common/model/commit_database_identity.h"

#include <fmt/format.h>

#include <bit>
#include <cstddef>
#include <cstring>

#include "common/base/fixed_text.h"
#include "common/base/ipv4_pattern.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/model/commit_database_identity.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_record.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"

namespace qv {
namespace {

enum class FieldType : std::uint8_t {
  kNumber,      // unsigned little-endian integer of 1, 2, 4 or 8 bytes
  kSigned,      // signed integer of 1, 2, 4 or 8 bytes
  kWord,        // "0x" and two digits a byte
  kFlags,       // a flag word, shown as kWord; a field mark takes its bits one by one
  kBits,        // a word's bits under the mask, shifted down
  kFlag,        // 1 when any bit under the mask is set in the word
  kTimeTag,     // "yyyy-mm-dd, hh:nn", or "none"
  kReal,        // an 8-byte double
  kIPv4,        // "a.b.c.d", or "none" for 0
  kText,        // 8-bit text up to its first zero
  kWideText,    // 16-bit text up to its first zero, as UTF-8
  kIdList,      // signed 16-bit ids, the non-zero ones comma-separated
  kNumberList,  // unsigned 16-bit numbers, the non-zero ones comma-separated
  kSlotList,    // the indexes of the bytes whose bit 0 is set
  kSecret,      // "set" when any byte is non-zero, else "empty"
};

struct FieldSpec {
  std::string_view name;
  std::size_t offset;  // in the payload (or in the element of a table)
  std::size_t size;
  FieldType type;
  std::uint32_t mask = 0;
};

// A member of a record, at its offset less `base`: the payload's byte 0 is
// the record's byte `base`.
// clang-format off
#define QV_FIELD(Record, member, base, type) \
  FieldSpec{#member, offsetof(Record, member) - (base), sizeof(static_cast<Record*>(nullptr)->member), FieldType::type}
// clang-format on

using F = FieldType;

std::uint64_t Unsigned(const std::uint8_t* bytes, std::size_t size) {
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, std::min<std::size_t>(size, sizeof value));
  return value;
}

std::int64_t Signed(const std::uint8_t* bytes, std::size_t size) {
  const std::uint64_t raw = Unsigned(bytes, size);
  if (size >= 8) return static_cast<std::int64_t>(raw);
  const std::uint64_t sign = std::uint64_t{1} << (8 * size - 1);
  return static_cast<std::int64_t>((raw ^ sign)) - static_cast<std::int64_t>(sign);
}

std::string ListText(const std::uint8_t* bytes, std::size_t size, FieldType type) {
  std::string text;
  const auto append = [&text](auto value) { text += (text.empty() ? "" : ",") + std::to_string(value); };
  if (type == F::kSlotList) {
    for (std::size_t i = 0; i < size; ++i) {
      if ((bytes[i] & 1) != 0) append(i);
    }
    return text;
  }
  for (std::size_t i = 0; i + 2 <= size; i += 2) {
    const auto word = static_cast<std::uint16_t>(Unsigned(bytes + i, 2));
    if (word == 0) continue;
    if (type == F::kIdList) {
      append(static_cast<std::int16_t>(word));
    } else {
      append(word);
    }
  }
  return text;
}

std::string FieldText(const FieldSpec& field, const std::uint8_t* bytes) {
  switch (field.type) {
    case F::kNumber: return std::to_string(Unsigned(bytes, field.size));
    case F::kSigned: return std::to_string(Signed(bytes, field.size));
    case F::kWord:
    case F::kFlags: return fmt::format("0x{:0{}X}", Unsigned(bytes, field.size), 2 * field.size);
    case F::kBits: {
      const auto word = static_cast<std::uint32_t>(Unsigned(bytes, field.size));
      return std::to_string((word & field.mask) >> std::countr_zero(field.mask));
    }
    case F::kFlag: return (Unsigned(bytes, field.size) & field.mask) != 0 ? "1" : "0";
    case F::kTimeTag: return TimeTag::FromRaw(static_cast<std::uint32_t>(Unsigned(bytes, 4))).DateTimeText("none");
    case F::kReal: {
      double value = 0;
      std::memcpy(&value, bytes, sizeof value);
      return fmt::format("{}", value);
    }
    case F::kIPv4: return FormatIPv4(static_cast<std::uint32_t>(Unsigned(bytes, 4)), "none");
    case F::kText: return ReadFixedText(reinterpret_cast<const char*>(bytes), field.size);
    case F::kWideText: {
      std::u16string text(field.size / 2, u'\0');
      std::memcpy(text.data(), bytes, text.size() * 2);
      return Utf16ToUtf8(text.substr(0, text.find(u'\0')));
    }
    case F::kIdList:
    case F::kNumberList:
    case F::kSlotList: return ListText(bytes, field.size, field.type);
    case F::kSecret: {
      for (std::size_t i = 0; i < field.size; ++i) {
        if (bytes[i] != 0) return "set";
      }
      return "empty";
    }
  }
  return {};
}

// Where the fields of a walk go: as texts (DecodeCommitPayload) or as
// places (CommitPayloadSpans).
struct FieldSink {
  std::span<const std::uint8_t> payload;
  std::vector<CommitPayloadField>* fields = nullptr;
  std::vector<CommitPayloadSpan>* spans = nullptr;
};

// The fields of `table` that fit in the payload from `base` on, each named
// `prefix` + its name.
void AppendFields(std::span<const FieldSpec> table, std::size_t base, std::string_view prefix, FieldSink& sink) {
  const std::span<const std::uint8_t> payload = sink.payload;
  for (const FieldSpec& field : table) {
    const std::size_t at = base + field.offset;
    if (at > payload.size() || field.size > payload.size() - at) continue;
    std::string name = std::string(prefix) + std::string(field.name);
    if (sink.fields != nullptr) sink.fields->push_back({name, FieldText(field, payload.data() + at)});
    if (sink.spans != nullptr) {
      // A field of a few bits of a word names the word.
      const bool partial = field.type == F::kBits || field.type == F::kFlag;
      sink.spans->push_back({std::move(name), at, field.size, field.type == F::kFlags && field.size <= 4, partial});
    }
  }
}

std::uint32_t WordAt(std::span<const std::uint8_t> payload, std::size_t at, std::size_t size) {
  if (at > payload.size() || size > payload.size() - at) return 0;
  return static_cast<std::uint32_t>(Unsigned(payload.data() + at, size));
}

// --- Monitors: the head, then the setup area of the monitor's kind.
constexpr FieldSpec kMonitorHead[] = {
    QV_FIELD(MonitorImage, locator, 0, kNumber),  QV_FIELD(MonitorImage, id, 0, kSigned),
    QV_FIELD(MonitorImage, options, 0, kFlags),    QV_FIELD(MonitorImage, loginId, 0, kNumber),
    QV_FIELD(MonitorImage, severity, 0, kNumber), QV_FIELD(MonitorImage, allowedFailures, 0, kNumber),
    QV_FIELD(MonitorImage, kind, 0, kNumber),     QV_FIELD(MonitorImage, revision, 0, kNumber),
    QV_FIELD(MonitorImage, created, 0, kTimeTag), QV_FIELD(MonitorImage, modified, 0, kTimeTag),
    QV_FIELD(MonitorImage, name, 0, kText),
};
constexpr FieldSpec kMonitorQuery[] = {
    QV_FIELD(MonitorImage, query.location, 0, kText),       QV_FIELD(MonitorImage, query.query, 0, kText),
    QV_FIELD(MonitorImage, query.expectedText, 0, kText),   QV_FIELD(MonitorImage, query.expectedBool, 0, kSigned),
    QV_FIELD(MonitorImage, query.expectedNumber, 0, kReal), QV_FIELD(MonitorImage, query.valueKind, 0, kNumber),
    QV_FIELD(MonitorImage, query.comparison, 0, kNumber),
};
constexpr FieldSpec kMonitorUser[] = {
    {"user.texts[0]", offsetof(MonitorImage, user.texts), kMonitorTextSize, F::kText},
    {"user.texts[1]", offsetof(MonitorImage, user.texts) + kMonitorTextSize, kMonitorTextSize, F::kText},
    {"user.texts[2]", offsetof(MonitorImage, user.texts) + 2 * kMonitorTextSize, kMonitorTextSize, F::kText},
    QV_FIELD(MonitorImage, user.mode, 0, kNumber),
    QV_FIELD(MonitorImage, user.loginCount, 0, kNumber),
    QV_FIELD(MonitorImage, user.channel, 0, kWord),
};
constexpr FieldSpec kMonitorDiskMemory[] = {
    QV_FIELD(MonitorImage, diskMemory.diskSetup, 0, kWord),
    QV_FIELD(MonitorImage, diskMemory.diskNotifyGb, 0, kNumber),
    QV_FIELD(MonitorImage, diskMemory.diskEventGb, 0, kNumber),
    QV_FIELD(MonitorImage, diskMemory.diskRelative, 0, kWord),
    QV_FIELD(MonitorImage, diskMemory.diskOptions, 0, kWord),
    QV_FIELD(MonitorImage, diskMemory.memorySetup, 0, kWord),
    QV_FIELD(MonitorImage, diskMemory.memoryNotifyMb, 0, kNumber),
    QV_FIELD(MonitorImage, diskMemory.memoryEventMb, 0, kNumber),
    QV_FIELD(MonitorImage, diskMemory.memoryRelative, 0, kWord),
};
constexpr FieldSpec kMonitorPorts[] = {
    QV_FIELD(MonitorImage, ports.ports, 0, kNumberList),
    QV_FIELD(MonitorImage, ports.portOptions, 0, kSlotList),
};
constexpr FieldSpec kMonitorRange[] = {
    QV_FIELD(MonitorImage, ports.firstAddress, 0, kIPv4),    QV_FIELD(MonitorImage, ports.lastAddress, 0, kIPv4),
    QV_FIELD(MonitorImage, ports.rangeFlags, 0, kSlotList),  QV_FIELD(MonitorImage, ports.ports, 0, kNumberList),
    QV_FIELD(MonitorImage, ports.portOptions, 0, kSlotList),
};

std::span<const FieldSpec> MonitorArea(std::uint32_t kind) {
  switch (kind) {
    case kMonitorKindPort: return kMonitorPorts;
    case kMonitorKindSnmp:
    case kMonitorKindWmi: return kMonitorQuery;
    case kMonitorKindDiskMemory: return kMonitorDiskMemory;
    case kMonitorKindUserLogin:
    case kMonitorKindOldUserLogin: return kMonitorUser;
    case kMonitorKindIpRange: return kMonitorRange;
    default: return {};
  }
}

void DecodeMonitor(FieldSink& sink) {
  AppendFields(kMonitorHead, 0, "", sink);
  AppendFields(MonitorArea(WordAt(sink.payload, offsetof(MonitorImage, kind), 1)), 0, "", sink);
}

constexpr FieldSpec kResponse[] = {
    QV_FIELD(ResponseImage, locator, 0, kNumber),
    QV_FIELD(ResponseImage, id, 0, kSigned),
    QV_FIELD(ResponseImage, severity, 0, kNumber),
    QV_FIELD(ResponseImage, revision, 0, kNumber),
    QV_FIELD(ResponseImage, occurrence, 0, kSigned),
    QV_FIELD(ResponseImage, duration, 0, kSigned),
    QV_FIELD(ResponseImage, kind, 0, kNumber),
    QV_FIELD(ResponseImage, options, 0, kFlags),
    QV_FIELD(ResponseImage, loginId, 0, kNumber),
    QV_FIELD(ResponseImage, created, 0, kTimeTag),
    QV_FIELD(ResponseImage, modified, 0, kTimeTag),
    QV_FIELD(ResponseImage, name, 0, kText),
    QV_FIELD(ResponseImage, mailServer, 0, kText),
    QV_FIELD(ResponseImage, mailSender, 0, kText),
    QV_FIELD(ResponseImage, mailPort, 0, kNumber),
    QV_FIELD(ResponseImage, responseText, 0, kText),
    QV_FIELD(ResponseImage, maxParameterLength, 0, kNumber),
    QV_FIELD(ResponseImage, targets, 0, kText),
};

// --- Devices and users: the record id, then slices of the record.
constexpr std::size_t kValuesSlice = offsetof(DynamicDataImage, recordId);                      // 136-179
constexpr std::size_t kValuesTextAt = offsetof(DynamicDataImage, maxDrive) + 1 - kValuesSlice;  // payload 44
constexpr std::size_t kValues2Slice = offsetof(DynamicDataImage, taskUserId) - 4;               // 876-907 at payload 4
constexpr std::size_t kSlaSlice = offsetof(DynamicDataImage, purchaseDate) - 4;                 // 916-975 at payload 4
constexpr std::size_t kNodeListsSlice = offsetof(DynamicDataImage, monitorIds) - 4;             // 628-819 at payload 4

constexpr FieldSpec kNodeMonitors[] = {
    {"recordId", 0, 4, F::kNumber},
    QV_FIELD(DynamicDataImage, monitorIds, kNodeListsSlice, kIdList),
    QV_FIELD(DynamicDataImage, responseIds, kNodeListsSlice, kIdList),
};
constexpr FieldSpec kNodeValues[] = {
    QV_FIELD(DynamicDataImage, recordId, kValuesSlice, kNumber),
    QV_FIELD(DynamicDataImage, flags, kValuesSlice, kFlags),
    QV_FIELD(DynamicDataImage, taskDeadline, kValuesSlice, kTimeTag),
    QV_FIELD(DynamicDataImage, obsoleteDays, kValuesSlice, kNumber),
    QV_FIELD(DynamicDataImage, devicesInUse, kValuesSlice, kNumber),
    QV_FIELD(DynamicDataImage, hardwareBitsAdd, kValuesSlice, kFlags),
    QV_FIELD(DynamicDataImage, changeRequest, kValuesSlice, kWord),
    QV_FIELD(DynamicDataImage, optionsA, kValuesSlice, kFlags),
    QV_FIELD(DynamicDataImage, optionsB, kValuesSlice, kFlags),
    QV_FIELD(DynamicDataImage, loginId, kValuesSlice, kNumber),
    QV_FIELD(DynamicDataImage, auditInterval, kValuesSlice, kNumber),
    QV_FIELD(DynamicDataImage, auditSelection, kValuesSlice, kFlags),
    QV_FIELD(DynamicDataImage, auditSpread, kValuesSlice, kNumber),
    QV_FIELD(DynamicDataImage, notificationCount, kValuesSlice, kNumber),
    QV_FIELD(DynamicDataImage, maxDrive, kValuesSlice, kWord),
    {"description", kValuesTextAt, sizeof(DynamicDataImage::description), F::kWideText},
};
constexpr FieldSpec kNodeValues2[] = {
    {"recordId", 0, 4, F::kNumber},
    QV_FIELD(DynamicDataImage, taskUserId, kValues2Slice, kNumber),
    QV_FIELD(DynamicDataImage, snmpLoginId, kValues2Slice, kNumber),
};
constexpr FieldSpec kNodeSla[] = {
    {"recordId", 0, 4, F::kNumber},
    QV_FIELD(DynamicDataImage, purchaseDate, kSlaSlice, kTimeTag),
    QV_FIELD(DynamicDataImage, purchaseValue, kSlaSlice, kNumber),
    {"devaluation", offsetof(DynamicDataImage, devaluation) - kSlaSlice, 4, F::kBits, ~kDevaluationPercentBit},
    {"devaluationPercent", offsetof(DynamicDataImage, devaluation) - kSlaSlice, 4, F::kFlag, kDevaluationPercentBit},
    QV_FIELD(DynamicDataImage, ownerUserId, kSlaSlice, kNumber),
    QV_FIELD(DynamicDataImage, warrantyMonths, kSlaSlice, kNumber),
    QV_FIELD(DynamicDataImage, slaNumber, kSlaSlice, kText),
    QV_FIELD(DynamicDataImage, customerNumber, kSlaSlice, kText),
    QV_FIELD(DynamicDataImage, slaEnd, kSlaSlice, kTimeTag),
};

// --- Domains: slices from byte 8 (the id) on.
constexpr std::size_t kDomainSlice = offsetof(DomainWorkGroupImage, id);
constexpr std::size_t kDomainListsSlice = offsetof(DomainWorkGroupImage, monitorIds) - 4;

constexpr FieldSpec kDomainMonitors[] = {
    QV_FIELD(DomainWorkGroupImage, id, kDomainSlice, kSigned),
    QV_FIELD(DomainWorkGroupImage, monitorIds, kDomainListsSlice, kIdList),
    QV_FIELD(DomainWorkGroupImage, responseIds, kDomainListsSlice, kIdList),
};
constexpr FieldSpec kDomainValues[] = {
    QV_FIELD(DomainWorkGroupImage, id, kDomainSlice, kSigned),
    QV_FIELD(DomainWorkGroupImage, spreadMinutes, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, flags, kDomainSlice, kFlags),
    QV_FIELD(DomainWorkGroupImage, auditInterval, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, serverAuditInterval, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, syncInterval, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, logins, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, scanInterval, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, obsoleteDays, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, optionsA, kDomainSlice, kFlags),
    QV_FIELD(DomainWorkGroupImage, optionsB, kDomainSlice, kFlags),
    QV_FIELD(DomainWorkGroupImage, auditCount, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, scanCount, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, recordCount, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, loginId, kDomainSlice, kNumber),
    QV_FIELD(DomainWorkGroupImage, auditSelection, kDomainSlice, kFlags),
    QV_FIELD(DomainWorkGroupImage, serverAuditSelection, kDomainSlice, kFlags),
};
constexpr FieldSpec kDomainSuffix[] = {
    QV_FIELD(DomainWorkGroupImage, id, kDomainSlice, kSigned),
    {"suffix", 4, kDomainTextSize, F::kText},
};

// --- The settings block's three sections.
constexpr FieldSpec kEngine[] = {
    QV_FIELD(EngineDataStore, engineOptions, kEngineSection.offset, kFlags),
    QV_FIELD(EngineDataStore, discoveryOptions, kEngineSection.offset, kFlags),
    QV_FIELD(EngineDataStore, probeTimeoutMs, kEngineSection.offset, kNumber),
    QV_FIELD(EngineDataStore, workerThreadLimit, kEngineSection.offset, kNumber),
    QV_FIELD(EngineDataStore, idleMinutes, kEngineSection.offset, kNumber),
    QV_FIELD(EngineDataStore, defaultLoginId, kEngineSection.offset, kSigned),
    QV_FIELD(EngineDataStore, pingRetriesComputers, kEngineSection.offset, kNumber),
    QV_FIELD(EngineDataStore, pingRetriesNetworkDevices, kEngineSection.offset, kNumber),
    QV_FIELD(EngineDataStore, logLevel, kEngineSection.offset, kNumber),
    QV_FIELD(EngineDataStore, accumulatedDowntime, kEngineSection.offset, kNumber),
    QV_FIELD(EngineDataStore, restrictionWord, kEngineSection.offset, kFlags),
    QV_FIELD(EngineDataStore, eventFileTargets, kEngineSection.offset, kFlags),
    QV_FIELD(EngineDataStore, informationLogTargets, kEngineSection.offset, kFlags),
    QV_FIELD(EngineDataStore, mailTargets, kEngineSection.offset, kFlags),
    QV_FIELD(EngineDataStore, upgradeNotice, kEngineSection.offset, kWord),
    {"upgradeTimeTag", offsetof(EngineDataStore, upgradeTimeTag) - kEngineSection.offset, 4, F::kTimeTag},
};
constexpr FieldSpec kEngineB[] = {
    QV_FIELD(EngineDataStore, section2Carried222, kEngineSection2.offset, kWord),
    {"reminderHour", offsetof(EngineDataStore, reminderHourByte) - kEngineSection2.offset, 1, F::kBits, 0x1F},
    // The whole byte: its upper bits are carried for the engine.
    QV_FIELD(EngineDataStore, reminderHourByte, kEngineSection2.offset, kWord),
};
constexpr FieldSpec kEngineC[] = {
    QV_FIELD(EngineDataStore, rediscoverMinutes, kEngineSection3.offset, kNumber),
    QV_FIELD(EngineDataStore, section3Carried77, kEngineSection3.offset, kWord),
    QV_FIELD(EngineDataStore, section3Counter, kEngineSection3.offset, kNumber),
};

// --- Small payloads of their own.
constexpr FieldSpec kMerge[] = {
    {"kind", 0, 4, F::kNumber},  // 0 two devices or users, 1 two domains
    {"keptId", 4, 4, F::kNumber},
    {"mergedId", 8, 4, F::kNumber},
};
constexpr FieldSpec kEventState[] = {
    QV_FIELD(EventKey, monitorId, 0, kNumber),
    {"sourceId", offsetof(EventKey, source), 4, F::kBits, kEventSourceIdMask},
    {"sourceDomain", offsetof(EventKey, source), 4, F::kFlag, kEventSourceDomain},
    QV_FIELD(EventKey, textLength, 0, kNumber),
    QV_FIELD(EventKey, kind, 0, kNumber),
    QV_FIELD(EventKey, time, 0, kTimeTag),
    QV_FIELD(EventKey, word20, 0, kWord),
    QV_FIELD(EventKey, dataCount, 0, kNumber),
    QV_FIELD(EventKey, flags, 0, kWord),
    {"handled", kEventKeySize, 4, F::kNumber},
};
constexpr FieldSpec kPortMapping[] = {
    {"key", 0, 4, F::kBits, kPortEntryKeyMask},
    {"locked", 0, 4, F::kFlag, kPortEntryLocked},
    {"definedOnline", 0, 4, F::kFlag, kPortEntryDefinedOnline},
    {"name", 4, kPortMappingsNameSize, F::kText},
};
constexpr FieldSpec kTextEntry[] = {
    {"id", offsetof(PairingTextEntry, id), 4, F::kBits, kPairingIdMask},
    {"flag", offsetof(PairingTextEntry, id), 4, F::kFlag, kPairingDomainFlag},
    QV_FIELD(PairingTextEntry, text, 0, kText),
};
constexpr FieldSpec kPairing[] = {
    {"target", offsetof(Pairing, target), 4, F::kBits, kPairingIdMask},
    {"domain", offsetof(Pairing, target), 4, F::kFlag, kPairingDomainFlag},
    QV_FIELD(Pairing, responseId, 0, kNumber),
    QV_FIELD(Pairing, monitorId, 0, kNumber),
};
constexpr FieldSpec kPairingsHead[] = {
    QV_FIELD(PairingsImage, locator, 0, kNumber),
    QV_FIELD(PairingsImage, kind, 0, kNumber),
};
constexpr FieldSpec kLogin[] = {
    QV_FIELD(SecurityObject, locator, 0, kNumber),    QV_FIELD(SecurityObject, id, 0, kSigned),
    QV_FIELD(SecurityObject, flags, 0, kFlags),        QV_FIELD(SecurityObject, description, 0, kText),
    QV_FIELD(SecurityObject, userName, 0, kWideText), QV_FIELD(SecurityObject, password, 0, kSecret),
};

bool AllZero(std::span<const std::uint8_t> bytes) {
  for (const std::uint8_t b : bytes) {
    if (b != 0) return false;
  }
  return true;
}

// A block of pairings (kind 0) or mail addresses (kind 1): the head, then
// each used entry as "pairs[i]." or "texts[i]." fields.
void DecodePairings(FieldSink& sink) {
  const std::span<const std::uint8_t> payload = sink.payload;
  AppendFields(kPairingsHead, 0, "", sink);
  const bool texts = WordAt(payload, offsetof(PairingsImage, kind), 1) == kPairingsKindTexts;
  const std::size_t stride = texts ? sizeof(PairingTextEntry) : sizeof(Pairing);
  const int count = texts ? kPairingTextsPerBlock : kPairingsPerBlock;
  for (int i = 0; i < count; ++i) {
    const std::size_t at = offsetof(PairingsImage, area) + static_cast<std::size_t>(i) * stride;
    if (at + stride > payload.size()) break;
    const auto entry = payload.subspan(at, stride);
    const std::uint32_t id = WordAt(entry, 0, 4);
    const bool used = texts ? id != 0 && id != kPairingTextFreeId : !AllZero(entry);
    if (!used) continue;
    AppendFields(texts ? std::span<const FieldSpec>(kTextEntry) : std::span<const FieldSpec>(kPairing), at,
                 fmt::format("{}[{}].", texts ? "texts" : "pairs", i), sink);
  }
}

using Decoder = void (*)(FieldSink&);

template <const auto& Table>
void DecodeTable(FieldSink& sink) {
  AppendFields(Table, 0, "", sink);
}

struct KindDecoder {
  std::string_view kind;
  Decoder decode;
};

constexpr KindDecoder kDecoders[] = {
    {kCommitMonitor, DecodeMonitor},
    {kCommitResponse, DecodeTable<kResponse>},
    {kCommitNodeMonitors, DecodeTable<kNodeMonitors>},
    {kCommitDomainMonitors, DecodeTable<kDomainMonitors>},
    {kCommitNodeValues, DecodeTable<kNodeValues>},
    {kCommitNodeValues2, DecodeTable<kNodeValues2>},
    {kCommitNodeSla, DecodeTable<kNodeSla>},
    {kCommitEngine, DecodeTable<kEngine>},
    {kCommitEngineB, DecodeTable<kEngineB>},
    {kCommitEngineC, DecodeTable<kEngineC>},
    {kCommitDomainValues, DecodeTable<kDomainValues>},
    {kCommitDomainSuffix, DecodeTable<kDomainSuffix>},
    {kCommitMerge, DecodeTable<kMerge>},
    {kCommitEventState, DecodeTable<kEventState>},
    {kCommitPortMap0, DecodeTable<kPortMapping>},
    {kCommitPortMap1, DecodeTable<kPortMapping>},
    {kCommitPortMap2, DecodeTable<kPortMapping>},
    {kCommitPairings, DecodePairings},
    {kCommitEmail, DecodeTable<kTextEntry>},
    {kCommitLogin, DecodeTable<kLogin>},
};

#undef QV_FIELD

// Walks the fields of a payload of `kind`; false for a kind that is not a
// commit kind.
bool WalkFields(std::string_view kind, FieldSink& sink) {
  const CommitKindInfo* info = FindCommitKind(kind);
  if (info == nullptr) return false;
  for (const KindDecoder& decoder : kDecoders) {
    if (decoder.kind == info->kind) decoder.decode(sink);
  }
  return true;
}

}  // namespace

std::vector<CommitPayloadField> DecodeCommitPayload(std::string_view kind, std::span<const std::uint8_t> payload) {
  std::vector<CommitPayloadField> fields;
  if (TextTools::EqualsIgnoringCaseAscii(kind, kCommitDatabase)) {
    // The database the next record was made against.
    const std::optional<std::uint64_t> identity = ReadDatabaseIdentity(payload);
    fields.push_back({"database", identity ? DatabaseIdentityText(*identity) : "none"});
    return fields;
  }
  FieldSink sink{payload, &fields, nullptr};
  if (!WalkFields(kind, sink)) return fields;
  // The bytes after the kind's payload: a field mark, when they hold one.
  const std::size_t size = FindCommitKind(kind)->payloadSize;
  // Or an id delta: the ids added and removed, one field a list and change;
  // bytes there that read as neither a delta nor a mark are a damaged delta.
  if (payload.size() > size && IsIdDeltaCommitKind(kind)) {
    const IdListTrailer trailer = ReadIdListTrailer(kind, payload.subspan(size), size);
    if (trailer.state == IdListTrailer::State::kDamaged) {
      fields.push_back({"ids", "none (the id delta is damaged: " + trailer.reason + ")"});
      return fields;
    }
    if (trailer.state == IdListTrailer::State::kDelta) {
      if (trailer.delta.empty()) fields.push_back({"ids", "unchanged"});
      for (auto& [name, value] : IdDeltaFields(trailer.delta)) fields.push_back({name, value});
      return fields;
    }
  }
  if (payload.size() > size && IsMarkableCommitKind(kind)) {
    const FieldMarkRead mark = ReadFieldMark(payload.subspan(size), size);
    if (mark.state == FieldMarkRead::State::kValid) {
      fields.push_back({"changed", FieldMarkText(kind, payload.first(size), mark.mark)});
    } else if (mark.state == FieldMarkRead::State::kDamaged) {
      fields.push_back({"changed", "all (the field mark is damaged: " + mark.reason + ")"});
    }
  }
  return fields;
}

std::vector<CommitPayloadSpan> CommitPayloadSpans(std::string_view kind, std::span<const std::uint8_t> payload) {
  std::vector<CommitPayloadSpan> spans;
  FieldSink sink{payload, nullptr, &spans};
  WalkFields(kind, sink);
  return spans;
}

}  // namespace qv
