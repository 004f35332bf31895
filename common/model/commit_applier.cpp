#include "common/model/commit_applier.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/model/commit_database_identity.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_file_reader.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/model/monitor_assignment.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"

namespace qv {
namespace {

// Byte ranges of the records that the node and domain kinds copy.
constexpr std::size_t kNodeListsOffset = 628;     // 64 monitor and 32 response ids
constexpr std::size_t kNodeListsSize = 192;
constexpr std::size_t kNodeValuesOffset = 136;    // record id .. highest drive
constexpr std::size_t kNodeValuesSize = 44;
constexpr std::size_t kNodeDescriptionOffset = 308;
constexpr std::size_t kNodeDescriptionSize = 320;
constexpr std::size_t kNodeValues2Offset = 876;
constexpr std::size_t kNodeValues2Size = 32;
constexpr std::size_t kNodeSlaOffset = 916;
constexpr std::size_t kNodeSlaSize = 60;
constexpr std::size_t kDomainListsOffset = 88;
constexpr std::size_t kDomainListsSize = 64;
constexpr std::size_t kDomainValuesOffset = 8;
constexpr std::size_t kDomainValuesSize = 80;
constexpr std::size_t kDomainSuffixSize = 64;
// What a monitor or response keeps of its own when a commit replaces it.
constexpr std::size_t kKeptHeadSize = 16;
constexpr std::uint16_t kCreatingRevision = 1;

constexpr std::uint32_t kUpgradeNoticeConversion = 2;

template <typename T>
T ReadAt(std::span<const std::uint8_t> bytes, std::size_t offset) {
  T value;
  std::memcpy(&value, bytes.data() + offset, sizeof(T));
  return value;
}

std::uint8_t* BytesOf(DynamicDataImage& image) { return reinterpret_cast<std::uint8_t*>(&image); }
std::uint8_t* BytesOf(DomainWorkGroupImage& image) { return reinterpret_cast<std::uint8_t*>(&image); }

bool FileExists(FileSystem& fileSystem, const std::string& path) {
  return !path.empty() && fileSystem.Stat(path).IsOk();
}

}  // namespace

CommitApplier::CommitApplier(EngineData& model, std::string* log)
    : model_(model), log_(log), fileSystem_(PosixFileSystem()) {}

void CommitApplier::Note(std::string_view text) {
  if (log_ != nullptr) log_->append(text);
}

void CommitApplier::Counted() {
  ++model_.commitCounter;
  ++applied_;
}

int CommitApplier::ApplyFile(const std::string& path) {
  failure_ = {};
  damage_.reset();
  foreign_.clear();
  identity_.reset();
  file_ = path;
  auto found = fileSystem_->Stat(path);
  if (path.empty() || (!found && found.GetStatus().Code() == StatusCode::kNotFound)) {
    Note("Commit file (" + path + ") not found.");
    return kCommitApplyMissing;
  }
  // Any other failure to examine the path (a name too long, no access) shows
  // in the open, which says why.
  auto reader = CommitFileReader::Open(*fileSystem_, path);
  if (!reader && reader.GetStatus().Code() == StatusCode::kTooLarge) {
    failure_ = reader.GetStatus();
    Note(path + " opened. Not applied: " + failure_.Reason() + ". ");
    return kCommitApplyTooLarge;
  }
  if (!reader) {
    failure_ = reader.GetStatus();
    Note("Could not open " + path + ". ");
    return kCommitApplyMissing;
  }
  Note(path + " opened. ");
  if (reader->Size() < kCommitFileMinimumSize) {
    // No record to apply, but a few bytes may still be the damage to report.
    ApplyRecords(*reader, false);
    return kCommitApplyTooShort;
  }
  Note(std::to_string(reader->Size()) + " bytes to commit. ");
  return ApplyRecords(*reader);
}

int CommitApplier::ApplyImage(std::span<const std::uint8_t> image) {
  damage_.reset();
  foreign_.clear();
  identity_.reset();
  file_.clear();
  CommitFileReader reader(image);
  if (image.size() < kCommitFileMinimumSize) {
    ApplyRecords(reader, false);
    return kCommitApplyTooShort;
  }
  return ApplyRecords(reader);
}

int CommitApplier::ApplyRecords(CommitFileReader& reader, bool apply) {
  judged_.reset();
  CommitRecordView record;
  for (;;) {
    auto next = reader.Next(record);
    if (!next) {
      failure_ = next.GetStatus();
      return kCommitApplyReadFailed;
    }
    if (!*next) break;
    if (apply) ApplyView(record);
  }
  if (reader.Complete()) return kCommitApplyComplete;
  NoteDamage(reader);
  return kCommitApplyTruncated;
}

void CommitApplier::NoteDamage(const CommitFileReader& reader) {
  CommitFileDamage damage;
  damage.file = file_;
  damage.offset = reader.Offset();
  damage.bytes = reader.Size() - reader.Offset();
  damage.reason = reader.DamageReason();
  Note("Damaged from offset " + std::to_string(damage.offset) + " on (" + damage.reason + "): " +
       std::to_string(damage.bytes) + " bytes not applied. ");
  damage_ = std::move(damage);
}

void CommitApplier::ApplyView(const CommitRecordView& record) {
  if (IsDatabaseIdentityRecord(record.head)) {
    identity_ = ReadDatabaseIdentity(record.payload);
    identityAt_ = record.offset;
    return;
  }
  const std::string sender = record.head.Sender();
  if (const std::optional<std::uint64_t> identity = std::exchange(identity_, std::nullopt);
      identity && model_.databaseIdentity != 0 && *identity != model_.databaseIdentity) {
    // Made against another database: its ids name other records here.
    const std::uint64_t end = record.offset + kCommitHeadSize + static_cast<std::uint64_t>(record.head.payloadLength);
    foreign_.push_back({identityAt_, end - identityAt_, record.head.Kind(), sender, *identity});
    Note("Commit record " + record.head.Kind() + " from [" + sender + "] was made against database " +
         DatabaseIdentityText(*identity) + ", not this one (" + DatabaseIdentityText(model_.databaseIdentity) +
         "): not applied. ");
    return;
  }
  if (!Admitted(sender)) {
    Note(" Commit from [" + sender + "] ignored. ");
    return;
  }
  const CommitKindInfo* kind = FindCommitKind(record.head.Kind());
  if (kind == nullptr) return;
  const auto length = static_cast<std::size_t>(record.head.payloadLength);
  if (length < kind->payloadSize) {
    Note("Commit record " + std::string(kind->kind) + " from [" + sender + "] too short (" + std::to_string(length) +
         " of " + std::to_string(kind->payloadSize) + " bytes), skipped. ");
    return;
  }
  // A field mark after the payload: the record's fields that the console
  // changed; the others keep the values this model holds.
  // The bytes after the payload of any other kind are ignored, as ever.
  const std::span<const std::uint8_t> trailing = record.payload.subspan(kind->payloadSize);
  // After an id list's payload: nothing (the lists sent whole), an id delta
  // (the ids the console added and removed, applied against the lists this
  // model holds), a field mark, or bytes that read as none of them.
  if (IsIdDeltaCommitKind(kind->kind)) {
    IdListTrailer trailer = ReadIdListTrailer(kind->kind, trailing, kind->payloadSize);
    if (trailer.state == IdListTrailer::State::kDamaged) {
      // The payload's lists are the console's stale copy: applied whole
      // they would undo what other consoles changed meanwhile, and the
      // delta's own changes cannot be trusted. The lists stay as held, and
      // that is worth a line whatever the log level.
      const std::string text = "Commit record " + std::string(kind->kind) + " from [" + sender +
                               "]: id delta damaged (" + trailer.reason + "), not applied";
      Note(text + ". ");
      if (onWarning_) onWarning_(text + "; the lists stay as they were, without this console's change");
      return;
    }
    if (trailer.state == IdListTrailer::State::kDelta) delta_ = std::move(trailer.delta);
    if (trailer.state == IdListTrailer::State::kFieldMark) mark_ = std::move(trailer.mark);
    ApplyRecord(kind->kind, sender, record.payload.first(kind->payloadSize));
    delta_.reset();
    mark_.reset();
    return;
  }
  const FieldMarkRead read = IsMarkableCommitKind(kind->kind)
                                 ? ReadFieldMark(trailing, kind->payloadSize)
                                 : FieldMarkRead{};
  if (read.state == FieldMarkRead::State::kValid) {
    mark_ = read.mark;
  } else if (read.state == FieldMarkRead::State::kDamaged) {
    const std::string text = "Commit record " + std::string(kind->kind) + " from [" + sender +
                             "]: field mark damaged (" + read.reason + "), applied whole";
    Note(text + ". ");
    // Applied whole, the record's stale fields overwrite what another
    // console changed: that is worth a line whatever the log level.
    if (onWarning_) onWarning_(text + "; fields other consoles changed may have been overwritten");
  }
  ApplyRecord(kind->kind, sender, record.payload.first(kind->payloadSize));
  mark_.reset();
}

bool CommitApplier::Admitted(const std::string& sender) {
  // A console's change is the run of records it wrote in a row (one Apply
  // writes them under one lock) and is judged by the write-access list and
  // mode as they stood before it: a change the console may make lands
  // whole, also when it changes the console's own access (a new mode with
  // its name on the new list, or its own name taken off), and the next
  // sender is judged by what it left.
  if (!judged_ || judged_->first != sender) judged_.emplace(sender, model_.IsCommitAllowed(sender));
  return judged_->second;
}

std::span<const std::uint8_t> CommitApplier::Merged(std::span<const std::uint8_t> incoming,
                                                    std::span<const std::uint8_t> current) {
  if (!mark_ || current.size() < incoming.size()) return incoming;
  merged_.assign(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(incoming.size()));
  TakeMarkedFields(*mark_, incoming, merged_);
  return merged_;
}

void CommitApplier::CheckCreation(std::string_view kind, std::int32_t id, const std::string& sender) {
  const auto [it, inserted] = created_.try_emplace({std::string(kind), id}, sender);
  if (inserted || it->second == sender) return;
  ++collisions_;
  if (onCollision_) onCollision_(CommitCollision{std::string(kind), id, it->second, sender});
}

void CommitApplier::ApplyRecord(std::string_view kind, const std::string& sender,
                                std::span<const std::uint8_t> payload) {
  if (kind == kCommitMonitor) {
    const auto id = ReadAt<std::int16_t>(payload, offsetof(MonitorImage, id));
    if (id != -1 && ReadAt<std::uint16_t>(payload, offsetof(MonitorImage, revision)) == kCreatingRevision) {
      CheckCreation(kind, id, sender);
    }
    ApplyMonitor(payload);
  } else if (kind == kCommitResponse) {
    const auto id = ReadAt<std::int16_t>(payload, offsetof(ResponseImage, id));
    if (id != -1 && ReadAt<std::uint16_t>(payload, offsetof(ResponseImage, revision)) == kCreatingRevision) {
      CheckCreation(kind, id, sender);
    }
    ApplyResponse(payload);
  } else if (kind == kCommitNodeMonitors) {
    ApplyNodeMonitors(payload);
  } else if (kind == kCommitDomainMonitors) {
    ApplyDomainMonitors(payload);
  } else if (kind == kCommitNodeValues) {
    ApplyNodeValues(payload);
  } else if (kind == kCommitNodeValues2) {
    ApplyNodeRange(kind, payload, kNodeValues2Offset, kNodeValues2Size, ": Setup change. ");
  } else if (kind == kCommitNodeSla) {
    ApplyNodeRange(kind, payload, kNodeSlaOffset, kNodeSlaSize, ": SLA setup change. ");
  } else if (kind == kCommitEngine) {
    model_.store.ApplySection(kEngineSection, Merged(payload, model_.store.SectionBytes(kEngineSection)));
    if (model_.store.upgradeNotice == kUpgradeNoticeConversion) model_.conversionPending = 1;
    Note("Engine setup change. ");
    Counted();
  } else if (kind == kCommitEngineB) {
    model_.store.ApplySection(kEngineSection2, Merged(payload, model_.store.SectionBytes(kEngineSection2)));
    Note("Engine, section 2, setup change. ");
    Counted();
  } else if (kind == kCommitEngineC) {
    model_.store.ApplySection(kEngineSection3, Merged(payload, model_.store.SectionBytes(kEngineSection3)));
    Note("Engine, section 3, setup change. ");
    Counted();
  } else if (kind == kCommitDomainValues) {
    ApplyDomainValues(payload);
  } else if (kind == kCommitDomainSuffix) {
    ApplyDomainSuffix(payload);
  } else if (kind == kCommitMerge) {
    ApplyMerge(payload);
  } else if (kind == kCommitEventState) {
    std::array<std::uint8_t, kEventStatePayloadSize> entry;
    std::memcpy(entry.data(), payload.data(), entry.size());
    model_.EventStateQueue().push_back(entry);
    Counted();
  } else if (kind == kCommitPortMap0) {
    ApplyPortMap(0, payload);
  } else if (kind == kCommitPortMap1) {
    ApplyPortMap(1, payload);
  } else if (kind == kCommitPortMap2) {
    ApplyPortMap(2, payload);
  } else if (kind == kCommitPairings) {
    ApplyPairings(payload);
  } else if (kind == kCommitEmail) {
    ApplyEmail(payload);
  } else if (kind == kCommitLogin) {
    const auto id = ReadAt<std::int32_t>(payload, offsetof(SecurityObject, id));
    if (ReadAt<std::uint64_t>(payload, 0) == 0) CheckCreation(kind, id, sender);
    ApplyLogin(payload);
  }
}

void CommitApplier::ApplyMonitor(std::span<const std::uint8_t> payload) {
  const auto id = ReadAt<std::int16_t>(payload, offsetof(MonitorImage, id));
  if (id == -1) return;
  Note("Monitor. ");
  const std::uint8_t kind = payload[offsetof(MonitorImage, kind)];
  if (!IsKnownMonitorKind(kind)) {
    Note("Monitor object dropped. ");
    return;
  }
  MonitorObject* monitor = model_.FindMonitor(id, false, false, true);
  auto* bytes = monitor != nullptr ? reinterpret_cast<std::uint8_t*>(&monitor->Image()) : nullptr;
  if (monitor == nullptr) {
    monitor = model_.InsertMonitorAtHead(std::make_unique<MonitorObject>());
    bytes = reinterpret_cast<std::uint8_t*>(&monitor->Image());
  } else {
    payload = Merged(payload, std::span<const std::uint8_t>(bytes, kMonitorRecordSize));
  }
  std::memcpy(bytes + kKeptHeadSize, payload.data() + kKeptHeadSize, kMonitorRecordSize - kKeptHeadSize);
  monitor->Image().next = 0;
  if (id > static_cast<int>(model_.store.highestMonitorId)) model_.store.highestMonitorId = static_cast<std::uint16_t>(id);
  Counted();
}

void CommitApplier::ApplyResponse(std::span<const std::uint8_t> payload) {
  const auto id = ReadAt<std::int16_t>(payload, offsetof(ResponseImage, id));
  if (id == -1) return;
  Note("Response. ");
  if (!IsKnownResponseKind(payload[offsetof(ResponseImage, kind)])) {
    Note("Response object dropped. ");
    return;
  }
  ResponseObject* response = model_.FindResponse(id, true);
  auto* bytes = response != nullptr ? reinterpret_cast<std::uint8_t*>(&response->Image()) : nullptr;
  if (response == nullptr) {
    response = model_.InsertResponseAtHead(std::make_unique<ResponseObject>());
    bytes = reinterpret_cast<std::uint8_t*>(&response->Image());
  } else {
    payload = Merged(payload, std::span<const std::uint8_t>(bytes, kResponseRecordSize));
  }
  std::memcpy(bytes + kKeptHeadSize, payload.data() + kKeptHeadSize, kResponseRecordSize - kKeptHeadSize);
  response->Image().listSlot = 0;
  response->Image().next = 0;
  if (id > static_cast<int>(model_.store.highestResponseId)) {
    model_.store.highestResponseId = static_cast<std::uint16_t>(id);
  }
  Counted();
}

void CommitApplier::ApplyNodeMonitors(std::span<const std::uint8_t> payload) {
  DynamicData* node = model_.FindNode(nullptr, ReadAt<std::uint32_t>(payload, 0), true);
  if (node == nullptr) return;
  if (delta_) {
    NoteNotAdded(node->Name(), ApplyListDelta(*delta_, node->monitorIds, node->responseIds));
    Note(node->Name() + ": Monitor/response setup. ");
    Counted();
    return;
  }
  payload = Merged(payload, NodeMonitorsPayload(*node));
  std::memcpy(BytesOf(*node) + kNodeListsOffset, payload.data() + 4, kNodeListsSize);
  Note(node->Name() + ": Monitor/response setup. ");
  Counted();
}

void CommitApplier::ApplyDomainMonitors(std::span<const std::uint8_t> payload) {
  DomainWorkGroup* domain = model_.FindDomain(ReadAt<std::int16_t>(payload, 0));
  if (domain == nullptr) return;
  if (delta_) {
    NoteNotAdded(domain->Name(), ApplyListDelta(*delta_, domain->monitorIds, domain->responseIds));
    Note(domain->Name() + ": [Domain] Monitor/response setup. ");
    Counted();
    return;
  }
  payload = Merged(payload, DomainMonitorsPayload(*domain));
  std::memcpy(BytesOf(*domain) + kDomainListsOffset, payload.data() + 4, kDomainListsSize);
  Note(domain->Name() + ": [Domain] Monitor/response setup. ");
  Counted();
}

void CommitApplier::ApplyNodeValues(std::span<const std::uint8_t> payload) {
  DynamicData* node = model_.FindNode(nullptr, ReadAt<std::uint32_t>(payload, 0), true);
  if (node == nullptr) return;
  payload = Merged(payload, NodeValuesPayload(*node));
  const std::uint16_t auditSelection = node->auditSelection;
  std::memcpy(BytesOf(*node) + kNodeValuesOffset, payload.data(), kNodeValuesSize);
  if (node->auditSelection != auditSelection) node->flags |= kDdAuditNextCycle;
  const std::uint32_t request = node->changeRequest;
  switch (request >> 16) {
    case kChangeRequestDeviceType: node->basic.deviceType = static_cast<std::uint8_t>(request & 0xFF); break;
    case kChangeRequestWatchCode: node->basic.watchCode = static_cast<std::uint16_t>(request & 0xFFFF); break;
    case kChangeRequestDomain: node->basic.domainId = static_cast<std::uint16_t>(request & 0xFFFF); break;
    default: break;
  }
  if ((node->flags & kDdAutoDescription) == 0) {
    std::memcpy(BytesOf(*node) + kNodeDescriptionOffset, payload.data() + kNodeValuesSize, kNodeDescriptionSize);
  }
  Note(node->Name() + ": Setup change. ");
  Counted();
}

void CommitApplier::ApplyNodeRange(std::string_view kind, std::span<const std::uint8_t> payload,
                                   std::size_t nodeOffset, std::size_t size, std::string_view note) {
  DynamicData* node = model_.FindNode(nullptr, ReadAt<std::uint32_t>(payload, 0), true);
  if (node == nullptr) return;
  if (kind == kCommitNodeValues2) {
    payload = Merged(payload, NodeValues2Payload(*node));
  } else {
    payload = Merged(payload, NodeSlaPayload(*node));
  }
  std::memcpy(BytesOf(*node) + nodeOffset, payload.data() + 4, size);
  Note(node->Name() + std::string(note));
  Counted();
}

void CommitApplier::ApplyDomainValues(std::span<const std::uint8_t> payload) {
  DomainWorkGroup* domain = model_.FindDomain(ReadAt<std::int16_t>(payload, 0));
  if (domain == nullptr) return;
  payload = Merged(payload, DomainValuesPayload(*domain));
  std::memcpy(BytesOf(*domain) + kDomainValuesOffset, payload.data(), kDomainValuesSize);
  Note(domain->Name() + ": [Domain] Setup change. ");
  if (domain->IsDeleted()) {
    domain->flags &= ~kDwgDeleted;
    model_.DeleteDomain(domain->id, false);
  }
  Counted();
}

void CommitApplier::ApplyDomainSuffix(std::span<const std::uint8_t> payload) {
  DomainWorkGroup* domain = model_.FindDomain(ReadAt<std::int16_t>(payload, 0));
  if (domain == nullptr) return;
  payload = Merged(payload, DomainSuffixPayload(*domain));
  domain->SetCustomSuffix(ReadFixedText(reinterpret_cast<const char*>(payload.data() + 4), kDomainSuffixSize));
  Note(domain->Name() + ": [Domain] Suffix change. ");
  Counted();
}

void CommitApplier::ApplyMerge(std::span<const std::uint8_t> payload) {
  const auto kind = ReadAt<std::uint32_t>(payload, 0);
  const auto keptId = ReadAt<std::uint32_t>(payload, 4);
  const auto mergedId = ReadAt<std::uint32_t>(payload, 8);
  if (kind == 0) {
    DynamicData* kept = model_.FindNode(nullptr, keptId, true);
    DynamicData* merged = model_.FindNode(nullptr, mergedId, true);
    std::uint32_t first = 0;
    std::uint32_t second = 0;
    if (kept != nullptr && merged != nullptr && kept != merged && kept->Merge(*merged, first, second)) {
      model_.MergeList().Append(first);
      model_.MergeList().Append(second);
      merged->flags |= kDdDeleted;
      PurgeStalePairings(model_, false);
      Note(Utf16ToUtf8(kept->DisplayName(0)) + ": merged (step 1) with " + Utf16ToUtf8(merged->DisplayName(0)));
    }
    Counted();
  } else if (kind == 1) {
    DomainWorkGroup* kept = model_.FindDomain(static_cast<std::int16_t>(keptId));
    DomainWorkGroup* merged = model_.FindDomain(static_cast<std::int16_t>(mergedId));
    if (kept != nullptr && merged != nullptr && kept != merged && kept->Merge(*merged)) {
      Note(kept->FullName() + ": merged with " + merged->FullName());
      model_.DeleteDomain(merged->id, false);
    }
    Counted();
  }
}

void CommitApplier::ApplyPortMap(int table, std::span<const std::uint8_t> payload) {
  const auto word = ReadAt<std::uint32_t>(payload, 0);
  PortMappingEntry entry;
  entry.key = word & 0xFFFF;
  entry.locked = (word & (1u << 16)) != 0;
  entry.definedOnline = (word & (1u << 31)) != 0;
  entry.name = ReadFixedText(reinterpret_cast<const char*>(payload.data() + 4), payload.size() - 4);
  model_.EnsurePortTable(static_cast<std::uint8_t>(table)).Add(entry, false);
  static constexpr const char* kNotes[] = {"TCP ports. ", "Ignored devices. ", "Write access. "};
  Note(kNotes[table]);
  Counted();
}

void CommitApplier::NoteNotAdded(const std::string& name, const std::vector<std::int16_t>& ids) {
  for (const std::int16_t id : ids) Note(name + ": list full, id " + std::to_string(id) + " not added. ");
}

void CommitApplier::ApplyPairings(std::span<const std::uint8_t> payload) {
  if (delta_) {
    // The pairings the console added and removed; the block it sent is
    // its copy and stays unread.
    const bool adds = std::any_of(delta_->begin(), delta_->end(), [](const IdDeltaEntry& e) { return e.added; });
    if (!delta_->empty()) {
      ApplyPairingDelta(*delta_, adds ? &model_.EnsurePairingChain() : model_.PairingChain());
      Note("Pairing change. ");
    }
    Counted();
    return;
  }
  std::unique_ptr<Pairings> incoming = Pairings::FromBytes(payload);
  if (!incoming) return;
  incoming->Image().next = 0;
  const std::uint64_t locator = incoming->Image().locator;
  Pairings* target = nullptr;
  if (locator == 0) {
    target = model_.PairingChain();
  } else {
    for (Pairings* block = model_.PairingChain(); block != nullptr; block = block->Next()) {
      if (block->Image().locator == locator) {
        target = block;
        break;
      }
    }
  }
  if (target != nullptr) {
    target->Image() = incoming->Image();
  } else if (Pairings* head = model_.PairingChain()) {
    // The model owns the chain through its first block, so the new block
    // goes first by moving the old first block's bytes into a block of its
    // own behind it.
    auto moved = std::make_unique<Pairings>(head->Kind());
    moved->Image() = head->Image();
    moved->SetNext(head->SetNext(nullptr));
    head->Image() = incoming->Image();
    head->Image().locator = 0;
    head->SetNext(std::move(moved));
  } else {
    incoming->Image().locator = 0;
    model_.SetPairingChain(std::move(incoming));
  }
  Note("Pairing change. ");
  Counted();
}

void CommitApplier::ApplyEmail(std::span<const std::uint8_t> payload) {
  const auto key = ReadAt<std::uint32_t>(payload, 0);
  const std::uint32_t id = key & kPairingIdMask;
  const bool flag = (key & kPairingDomainFlag) != 0;
  const std::string text = ReadFixedText(reinterpret_cast<const char*>(payload.data() + 4), kPairingTextSize);
  if (PairingTextEntry* entry = Pairings::FindText(model_.AddressTable(), id, flag)) {
    if (text.empty()) {
      entry->Clear();
    } else {
      entry->FromBytes(payload);
    }
  } else if (!text.empty()) {
    if (model_.AddressTable() == nullptr) model_.SetAddressTable(std::make_unique<Pairings>(kPairingsKindTexts));
    Pairings::AddText(model_.AddressTable(), id, flag, text);
  }
  Note("Email change. ");
  Counted();
}

void CommitApplier::ApplyLogin(std::span<const std::uint8_t> payload) {
  auto login = std::make_unique<SecurityObject>();
  if (SecurityObject::FromBytes(payload, *login)) {
    if (SecurityObject* existing = model_.FindSecurityObject(login->id)) {
      // Whether the record is this login's is judged on what was sent.
      if (existing->locator == login->locator) {
        if (mark_) {
          const auto current = existing->ToBytes();
          (void)SecurityObject::FromBytes(Merged(payload, current), *login);
        }
        *existing = *login;
      }
    } else if (login->id == model_.store.highestRecordId + 1) {
      model_.store.highestRecordId = login->id;
      model_.AddLogin(std::move(login));
    }
  }
  Note("Security setup. ");
  Counted();
}

int CommitApplier::ApplyPending(bool secondaryFirst) {
  if (secondaryFirst) {
    model_.commitCounter = 0;
    const std::string& secondary = model_.location.secondCommitFile;
    if (FileExists(*fileSystem_, secondary)) {
      Note("Recovery. Using secondary Commit file (" + secondary + "). ");
      model_.secondaryApplied = 1;
      ApplyFile(secondary);
    }
  }
  return ApplyFile(model_.location.commitFile);
}

int ApplyCommitFile(EngineData& model, bool secondaryFirst, std::string* log, const CommitCollisionHandler& onCollision) {
  CommitApplier applier(model, log);
  applier.SetCollisionHandler(onCollision);
  return applier.ApplyPending(secondaryFirst);
}

}  // namespace qv
