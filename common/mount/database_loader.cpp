#include "common/mount/database_loader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/database/ydb_segment_buffer.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_node_chain.h"
#include "common/mount/node_table_read.h"
#include "common/records/port_name_table.h"
#include "platform/date_time.h"

namespace qv {

namespace {

constexpr uint32_t kVersionUserFlags = 0x30006;  // domains before it are converted
constexpr uint32_t kVersionOldSettings = 0x30006;
constexpr uint32_t kVersionPairTable = 0x30004;  // databases from it on have the pair table

constexpr size_t kMonitorValueKindOffset = 1312;
constexpr uint32_t kMonitorClearedOption = 1u << 29;

std::string Number(uint64_t value) { return std::to_string(value); }

bool SameIdentity(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Walks one table's segments from the newest down to segment 0 and hands
// every whole record of each accepted segment to `onRecord`. `beforeSegment`
// may end the walk early (answering false). Answers 1, or the wrong-segment
// code, or the read-failure code (0 when a failed read just ends the table).
// Every segment is read into the one `buffer` of the mount, straight from
// the file (the block cache would only copy what the mount reads once).
template <typename OnRecord, typename BeforeSegment>
int32_t ReadTableRecords(YDB_DataBaseEngine& engine, YdbSegmentBuffer& buffer, int32_t table, std::string_view name,
                         uint64_t recordSize, int32_t wrongSegmentCode, int32_t readFailedCode, OnRecord onRecord,
                         BeforeSegment beforeSegment) {
  if (table < 0) return 1;
  const double identity = engine.Header().databaseIdentity;
  int32_t next = -1;
  for (;;) {
    if (!beforeSegment()) return 1;
    int32_t segment = next;
    const int32_t rc = engine.ReadTableInto(static_cast<uint32_t>(table), segment, buffer);
    if (rc == 0) return 1;
    if (rc < 0) return readFailedCode;
    const uint8_t* bytes = buffer.Data();
    YDB_TableDescriptor d;
    std::memcpy(&d, bytes, sizeof d);
    // A segment is taken only when it belongs to this table of this
    // database and holds records of the table's size, uncompressed.
    if (YdbFieldText(d.tableName, sizeof d.tableName) != name || !SameIdentity(d.databaseIdentity, identity) ||
        d.recordSize != recordSize || d.Compressed() || d.usedBytes > buffer.Size()) {
      return wrongSegmentCode;
    }
    for (uint64_t at = kYdbDescriptorSize; at + recordSize <= d.usedBytes; at += recordSize) {
      onRecord(std::span<const uint8_t>(bytes + at, recordSize));
    }
    if (segment <= 0) return 1;
    next = segment - 1;
  }
}

template <typename OnRecord>
int32_t ReadTableRecords(YDB_DataBaseEngine& engine, YdbSegmentBuffer& buffer, int32_t table, std::string_view name,
                         uint64_t recordSize, int32_t wrongSegmentCode, int32_t readFailedCode, OnRecord onRecord) {
  return ReadTableRecords(engine, buffer, table, name, recordSize, wrongSegmentCode, readFailedCode, onRecord,
                          [] { return true; });
}

template <typename T>
std::unique_ptr<T> PrependTo(std::unique_ptr<T> head, std::unique_ptr<T> record) {
  record->SetNext(std::move(head));
  return record;
}

uint32_t GetWord(const uint8_t* bytes, size_t at) {
  uint32_t w;
  std::memcpy(&w, bytes + at, 4);
  return w;
}

void PutWord(uint8_t* bytes, size_t at, uint32_t w) { std::memcpy(bytes + at, &w, 4); }

// The highest id of a device, user, domain (positive ids) or login.
int64_t HighestIdInUse(const EngineData& model) {
  int64_t highest = 0;
  for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    highest = std::max<int64_t>(highest, node->recordId);
  }
  for (DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    if (domain->id > 0) highest = std::max<int64_t>(highest, domain->id);
  }
  for (const auto& login : model.Logins()) highest = std::max<int64_t>(highest, login->id);
  return highest;
}

// The settings block of a database written by version 3.6 moves to the
// layout of 3.7 and later.
void ConvertSettingsBlock(EngineData& model) {
  auto* block = reinterpret_cast<uint8_t*>(&model.store);
  std::memmove(block + 60, block + 56, 164);
  constexpr uint32_t kSetBits = (1u << 0) | (1u << 1) | (1u << 4) | (1u << 5) | (1u << 6) | (1u << 8) |
                                (1u << 9) | (1u << 12) | (1u << 13);
  for (size_t at : {size_t{52}, size_t{56}}) PutWord(block, at, (GetWord(block, at) | kSetBits) & ~(1u << 7));
  for (size_t at : {size_t{80}, size_t{108}, size_t{112}, size_t{72}, size_t{104}, size_t{116}, size_t{92}}) {
    PutWord(block, at, 0);
  }
  block[222] = 0;
  block[223] = 0;
  PutWord(block, 120, 1);

  uint32_t audits = 0, tracking = 0, domainAudits = 0;
  for (DynamicData* node = model.NextNode(nullptr); node != nullptr; node = model.NextNode(node)) {
    audits += node->auditCount;
    tracking += node->trackingCount;
  }
  for (DomainWorkGroup* domain = model.FirstDomain(); domain != nullptr; domain = domain->Next()) {
    uint32_t value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&domain->Image()) + 40, 4);
    domainAudits += value;
  }
  const int64_t highest = HighestIdInUse(model);
  PutWord(block, 72, GetWord(block, 72) + audits);
  PutWord(block, 104, GetWord(block, 104) + tracking);
  PutWord(block, 116, GetWord(block, 116) + domainAudits);
  PutWord(block, 92, static_cast<uint32_t>(highest + 1));
}

// The ids that two or more of the nodes carry, in ascending order, and how
// many there are.
struct DuplicateIds {
  std::vector<uint32_t> first;  // at most kMaxNoted
  size_t total = 0;
  static constexpr size_t kMaxNoted = 20;
};

// Ids are handed out in turn, so a database's ids fill a range not much
// wider than their count: one bit an id over that range finds the ids seen
// twice in one pass. Ids spread wider are sorted instead.
DuplicateIds FindDuplicateIds(std::span<const NodeChainBuilder::Entry> devices,
                              std::span<const NodeChainBuilder::Entry> users) {
  DuplicateIds found;
  const size_t count = devices.size() + users.size();
  if (count < 2) return found;
  uint32_t lowest = UINT32_MAX, highest = 0;
  for (const auto chain : {devices, users}) {
    for (const auto& entry : chain) {
      lowest = std::min(lowest, entry.id);
      highest = std::max(highest, entry.id);
    }
  }
  const uint64_t range = uint64_t{highest} - lowest + 1;
  if (range <= 64 * uint64_t{count}) {
    std::vector<uint64_t> seen((range + 63) / 64), twice((range + 63) / 64);
    for (const auto chain : {devices, users}) {
      for (const auto& entry : chain) {
        const uint64_t bit = entry.id - lowest;
        const uint64_t mask = uint64_t{1} << (bit % 64);
        uint64_t& word = seen[bit / 64];
        if ((word & mask) == 0) {
          word |= mask;
        } else if ((twice[bit / 64] & mask) == 0) {
          twice[bit / 64] |= mask;
          ++found.total;
        }
      }
    }
    for (size_t w = 0; w < twice.size() && found.first.size() < DuplicateIds::kMaxNoted; ++w) {
      for (uint64_t word = twice[w]; word != 0 && found.first.size() < DuplicateIds::kMaxNoted; word &= word - 1) {
        found.first.push_back(static_cast<uint32_t>(lowest + w * 64 + std::countr_zero(word)));
      }
    }
    return found;
  }
  std::vector<uint32_t> ids;
  ids.reserve(count);
  for (const auto chain : {devices, users}) {
    for (const auto& entry : chain) ids.push_back(entry.id);
  }
  std::sort(ids.begin(), ids.end());
  for (size_t i = 1; i < ids.size(); ++i) {
    if (ids[i] != ids[i - 1] || (i >= 2 && ids[i] == ids[i - 2])) continue;
    if (found.total++ < DuplicateIds::kMaxNoted) found.first.push_back(ids[i]);
  }
  return found;
}

// Two records with one id are both loaded (neither can be told the right
// one), and each such id is noted in the mount log.
void NoteDuplicateIds(const DuplicateIds& duplicates, std::string& log) {
  for (uint32_t id : duplicates.first) AppendMountLogLine(log, ". Duplicate id: " + Number(id));
  if (duplicates.total > DuplicateIds::kMaxNoted) {
    AppendMountLogLine(log, ". Duplicate ids: " + Number(duplicates.total));
  }
}

struct TableNames {
  std::string prefix;
  std::string Name(std::string_view suffix) const { return prefix + std::string(suffix); }
};

}  // namespace

std::string MountLogTimeText() { return DateTime::Now().SecondsText().value_or(""); }

void AppendMountLogLine(std::string& log, const std::string& text) {
  log += MountLogTimeText();
  log += text;
  log += "\n";
}

int32_t MountDatabase(EngineData& model, YDB_DataBaseEngine& engine, MountTableSlots& slots, std::string& log,
                      const std::string& path) {
  slots.fill(-1);
  AppendMountLogLine(log, ". Mount start");
  if (const DB_Info* before = engine.Info()) {
    AppendMountLogLine(log, ". Read count: " + Number(before->readCount));
    AppendMountLogLine(log, ". Read bytes: " + Number(before->bytesRead));
  }
  const int32_t opened = engine.Open(path, false);
  // A file that could not be opened is said with its name and why.
  if (opened == -30) AppendMountLogLine(log, ". " + engine.LastOpenStatus().Text());
  if (opened <= 0) return opened < 0 ? opened : -26;
  return LoadOpenDatabase(model, engine, slots, log, kConsoleLoaderRules);
}

int32_t LoadOpenDatabase(EngineData& model, YDB_DataBaseEngine& engine, MountTableSlots& slots, std::string& log,
                         const LoaderRules& rules) {
  slots.fill(-1);
  const auto bytesRead = [&] { return Number(engine.Info() ? engine.Info()->bytesRead : 0); };

  engine.ReadHeaderBlock(&model.store, sizeof model.store);
  model.commitCounter = 0;

  // ---- the tables of the generation ----
  using S = YDB_Status;
  int32_t generation = 0;
  TableNames names;
  const auto fail = [&](int32_t code) {
    engine.Close(true);
    return code;
  };
  const auto find = [&](std::string_view suffix) { return engine.FindTable(names.Name(suffix)); };
  names.prefix = std::string(YdbGenerationPrefix(1));
  if (find("Tracking information") >= 0) {
    generation = 1;
  } else {
    for (int g : {2, 3}) {
      names.prefix = std::string(YdbGenerationPrefix(g));
      if (find("Tracking information") >= 0) {
        generation = g;
        break;
      }
    }
  }
  if (generation == 0) return fail(kLoadNoTrackingTable);

  struct Required {
    S::Table slot;
    std::string_view suffix;
    int32_t code;
  };
  static constexpr Required kCurrent[] = {
      {S::kTrackingTable, "Tracking information", kLoadNoTrackingTable},
      {S::kMetaTable, "Meta", kLoadNoMetaTable},
      {S::kDynamicDataTable, "Dynamic Data", kLoadNoDynamicDataTable},
      {S::kAuditTable, "Audit information", kLoadNoAuditTable},
      {S::kDomainDataTable, "Domain Data", kLoadNoDomainTable},
      {S::kPortTable, "Port information", kLoadNoPortTable},
      {S::kMonitorTable, "Monitors", kLoadNoMonitorTable},
      {S::kResponseTable, "Response", kLoadNoResponseTable},
      {S::kEventTable, "Events", kLoadNoEventTable},
      {S::kInformationTable, "Information", kLoadNoInformationTable},
      {S::kSecurityTable, "Security", kLoadNoSecurityTable},
  };
  static constexpr Required kOlder[] = {
      {S::kTrackingTable, "Tracking information", kLoadNoTrackingTable},
      {S::kMetaTable, "Meta", kLoadNoMetaTable},
      {S::kDynamicDataTable, "Dynamic Data", kLoadNoDynamicDataTable},
      {S::kDomainDataTable, "Domain Data", kLoadNoDomainTable},
      {S::kPortTable, "Port information", kLoadNoPortTable},
      {S::kMonitorTable, "Monitors", kLoadNoMonitorTable},
      {S::kEventTable, "Events", kLoadNoEventTable},
      {S::kInformationTable, "Information", kLoadNoInformationTable},
  };
  const std::span<const Required> required =
      generation == 1 ? std::span<const Required>(kCurrent) : std::span<const Required>(kOlder);
  for (const Required& r : required) {
    const int32_t index = find(r.suffix);
    if (index < 0) return fail(r.code);
    slots[r.slot] = index;
  }
  // A database of an older generation was checked whole; a loader that
  // does not take them refuses it now.
  if (generation != 1 && !rules.olderGenerations) return fail(kLoadNoTrackingTable);

  const bool current = generation == 1;
  const uint32_t written = engine.Info() ? engine.Info()->writtenVersion : 0;
  if (generation == 1) {
    slots[S::kPairTable] = std::max(find("Pair"), -1);
    if (slots[S::kPairTable] < 0 && rules.requirePairTable && written >= kVersionPairTable) {
      return fail(kLoadNoPairTable);
    }
  }

  // One buffer serves every segment of the mount.
  YdbSegmentBuffer segmentBuffer;

  // ---- devices and users ----
  AppendMountLogLine(log, ". Devices and users. Read bytes " + bytesRead());
  NodeChainBuilder devices, users;
  int32_t rc = ReadNodeTable(engine, slots[S::kDynamicDataTable], names.Name("Dynamic Data"),
                             {written, rules.convertOlderRecords}, devices, users);
  const DuplicateIds duplicates = FindDuplicateIds(devices.Entries(), users.Entries());
  model.SetNodeChains(std::move(devices), std::move(users));
  if (rc < 0) return rc;
  NoteDuplicateIds(duplicates, log);

  // ---- domains and workgroups ----
  AppendMountLogLine(log, ". Domains. Read bytes " + bytesRead());
  DomainWorkGroup* lastDefault = model.FirstDomain();
  if (lastDefault != nullptr && lastDefault->Next() != nullptr) lastDefault = lastDefault->Next();
  if (lastDefault != nullptr) lastDefault->DetachNext();
  rc = ReadTableRecords(engine, segmentBuffer, slots[S::kDomainDataTable], names.Name("Domain Data"),
                        kDomainWorkGroupSize, kLoadWrongDomainSegment, current ? kLoadDomainReadFailed : 0,
                        [&](std::span<const uint8_t> bytes) {
                          DomainWorkGroupImage image;
                          if (!DomainWorkGroupImage::FromBytes(bytes, image)) return;
                          auto domain = std::make_unique<DomainWorkGroup>(image);
                          if (domain->IsDeleted()) return;
                          const std::string suffix = domain->DnsSuffix();
                          if (!suffix.empty() && suffix[0] == '.') domain->SetDnsSuffix(suffix.substr(1, 62));
                          if (rules.convertOlderRecords && written < kVersionUserFlags) domain->UpgradeRecord();
                          if (domain->id == kDefaultDeviceDomainId || domain->id == kDefaultUserDomainId) {
                            if (DomainWorkGroup* own = model.FindDomain(domain->id)) *own = domain->Image();
                            return;
                          }
                          // The two default domains stay first: a stored
                          // domain goes to the head of the rest.
                          if (lastDefault == nullptr) {
                            model.AppendDomain(std::move(domain));
                            return;
                          }
                          domain->SetNext(lastDefault->DetachNext());
                          lastDefault->SetNext(std::move(domain));
                        });
  if (rc < 0) return rc;

  // ---- security logins ----
  AppendMountLogLine(log, ". Security settings. Read bytes " + bytesRead());
  while (!model.Logins().empty()) model.TakeLogin(model.Logins().front()->id);
  rc = ReadTableRecords(engine, segmentBuffer, slots[S::kSecurityTable], names.Name("Security"), kSecurityObjectSize,
                        kLoadWrongSecuritySegment, current ? kLoadSecurityReadFailed : 0,
                        [&](std::span<const uint8_t> bytes) {
                          auto login = std::make_unique<SecurityObject>();
                          if (!SecurityObject::FromBytes(bytes, *login) || login->IsDeleted()) return;
                          model.AddLogin(std::move(login));
                        });
  if (rc < 0) return rc;

  // ---- port tables ----
  AppendMountLogLine(log, ". Mappings. Read bytes " + bytesRead());
  std::array<std::unique_ptr<PortMappings>, 3> ports;
  std::unique_ptr<MergeMappings> merge;
  rc = ReadTableRecords(engine, segmentBuffer, slots[S::kPortTable], names.Name("Port information"),
                        kPortMappingsBlockSize, kLoadWrongPortSegment, kLoadPortReadFailed,
                        [&](std::span<const uint8_t> bytes) {
                          const uint8_t kind = bytes[9];
                          if (kind <= 2) {
                            if (auto block = PortMappings::FromBytes(bytes)) {
                              ports[kind] = PrependTo(std::move(ports[kind]), std::move(block));
                            }
                          } else if (kind == 4) {
                            if (auto block = MergeMappings::FromBytes(bytes)) {
                              merge = PrependTo(std::move(merge), std::move(block));
                            }
                          }
                        });
  for (uint8_t kind = 0; kind < 3; ++kind) model.SetPortTable(kind, std::move(ports[kind]));
  model.SetMergeMap(std::move(merge));
  if (rc < 0) return rc;

  // ---- monitors ----
  AppendMountLogLine(log, ". Monitors. Read bytes " + bytesRead());
  static constexpr std::string_view kPortLines[] = {". TCPPort: Segment / Count: ",
                                                    ". IgnoreDevices: Segment / Count: ",
                                                    ". AllowCommitNames: Segment / Count: "};
  for (uint8_t kind = 0; kind < 3; ++kind) {
    if (const PortMappings* chain = model.PortTable(kind)) {
      AppendMountLogLine(log, std::string(kPortLines[kind]) + Number(chain->BlockCount()) + " / " +
                                  Number(chain->Count()));
    }
  }
  if (const MergeMappings* chain = model.MergeMap()) {
    uint64_t entries = 0;
    for (const MergeMappings* b = chain; b != nullptr; b = b->Next()) entries += b->Image().count;
    AppendMountLogLine(log, ". AuditMerge: Segment / Count: " + Number(chain->BlockCount()) + " / " +
                                Number(entries));
  }
  model.SetMonitorChain(nullptr);
  rc = ReadTableRecords(engine, segmentBuffer, slots[S::kMonitorTable], names.Name("Monitors"), kMonitorRecordSize,
                        kLoadWrongMonitorSegment, kLoadMonitorReadFailed, [&](std::span<const uint8_t> bytes) {
                          auto monitor = MonitorObject::FromBytes(bytes);
                          if (!monitor || (monitor->Image().options & (1u << 31)) != 0) return;
                          auto* image = reinterpret_cast<uint8_t*>(&monitor->Image());
                          uint16_t valueKind;
                          std::memcpy(&valueKind, image + kMonitorValueKindOffset, 2);
                          if (valueKind == 2) {
                            valueKind = 3;
                            std::memcpy(image + kMonitorValueKindOffset, &valueKind, 2);
                          }
                          monitor->Image().options &= ~kMonitorClearedOption;
                          monitor->UpgradeRecord();
                          model.InsertMonitorAtHead(std::move(monitor));
                        });
  if (rc < 0) return rc;

  // ---- responses ----
  AppendMountLogLine(log, ". Responses. Read bytes " + bytesRead());
  model.SetResponseChain(nullptr);
  rc = ReadTableRecords(engine, segmentBuffer, slots[S::kResponseTable], names.Name("Response"), kResponseRecordSize,
                        kLoadWrongResponseSegment, current ? kLoadResponseReadFailed : 0,
                        [&](std::span<const uint8_t> bytes) {
                          auto response = ResponseObject::FromBytes(bytes);
                          if (!response || (response->Image().options & (1u << 31)) != 0) return;
                          model.InsertResponseAtHead(std::move(response));
                        });
  if (rc < 0) return rc;

  // ---- pairings ----
  if (slots[S::kPairTable] >= 0 || rules.requirePairTable) {
    AppendMountLogLine(log, ". Pairings. Read bytes " + bytesRead());
  }
  if (slots[S::kPairTable] >= 0) {
    std::unique_ptr<Pairings> pairs, texts;
    int textBlocks = 0;
    rc = ReadTableRecords(
        engine, segmentBuffer, slots[S::kPairTable], names.Name("Pair"), kPairingsBlockSize, kLoadWrongResponseSegment,
        current ? kLoadPairingReadFailed : 0,
        [&](std::span<const uint8_t> bytes) {
          auto block = Pairings::FromBytes(bytes);
          if (!block || block->IsEmpty()) return;
          if (block->Kind() == kPairingsKindPairs) {
            pairs = PrependTo(std::move(pairs), std::move(block));
          } else {
            texts = PrependTo(std::move(texts), std::move(block));
            ++textBlocks;
          }
        },
        [&] { return textBlocks < kLoadMaxEmailPairingBlocks; });
    model.SetPairingChain(std::move(pairs));
    model.SetAddressTable(std::move(texts));
    if (rc < 0) return rc;
  }

  if (rules.checkWriteAccess && !model.IsCommitAllowed(model.senderName)) engine.SetReadOnly();

  AppendMountLogLine(log, ". Done. Read bytes " + bytesRead());
  if (const Pairings* texts = model.AddressTable()) {
    AppendMountLogLine(log, ". Email pairings: " + Number(texts->BlockCount()));
  }

  if (written == kVersionOldSettings) ConvertSettingsBlock(model);
  if (rules.raiseIdCounter) {
    const int64_t highest = HighestIdInUse(model);
    if (highest > model.store.highestRecordId) model.store.highestRecordId = static_cast<int32_t>(highest);
  }

  engine.FreeTable(nullptr);
  CopyPortMappings(model.PortTable(0));
  return generation;
}

}  // namespace qv
