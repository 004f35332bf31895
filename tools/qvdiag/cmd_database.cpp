// qvdiag ydb-create, ydb-info and ydb-read: create a database file through
// the engine's writer with synthetic records, and show what the read side
// finds in one.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/engine_data_store.h"
#include "common/records/monitor_object.h"
#include "common/records/response_object.h"
#include "engine/scan/scan_users.h"
#include "platform/date_time.h"
#include "platform/file_system.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/field_line.h"

namespace {

using qv::YDB_DataBaseEngine;

long long Count(qvdiag::ArgReader& reader, const std::string& name, long long fallback) {
  std::string text;
  if (!reader.TakeOption(name, text)) return fallback;
  const long long value = qvdiag::ParseInteger(text, name);
  if (value < 0 || value > 10'000'000) throw qvdiag::UsageError{name + " must be between 0 and 10000000"};
  return value;
}

// Flag bits that the engine's save clears: a domain's "synchronise with the
// directory in the next cycle" (bit 20), and in a device or user record bit
// 19 and bits 12 and 13.
constexpr uint32_t kDomainSyncNextCycle = 1u << 20;
constexpr uint32_t kNodeChangedThisCycle = 1u << 19;
constexpr uint32_t kNodeSaveClearedBits = (1u << 12) | (1u << 13);

// Varied values of device number i for --fill.
void FillDevice(qv::DynamicData& record, uint32_t i, uint32_t now) {
  qv::DeviceIdentity& id = record.plus.identity;
  if (i % 5 == 0) record.basic.deviceType = 3;  // every fifth device a server
  id.ipv4 = 0x0A000000u + ((i / 250) << 8) + (i % 250) + 1;
  if (i % 3 == 0) {
    id.ipv6[0] = 0x20010DB8u;
    id.ipv6Word3 = i + 1;
  }
  id.memoryMb = 1024u * (1 + i % 16);
  id.osVersion = static_cast<uint16_t>(i % 4 == 0 ? 0x6010 : 0xA000);
  id.osBuild = static_cast<uint16_t>(i % 4 == 0 ? 7601 : 19045);
  id.osLanguage = static_cast<uint16_t>(i % 2 == 0 ? 0x0409 : 0x0407);
  record.basic.pingResult = static_cast<uint16_t>(1 + i % 200);
  record.basic.watchCode = static_cast<uint16_t>(i % 3);
  record.basic.hardwareBits = i % 7;
  record.basic.SetCpuLoad(static_cast<int>(5 + i % 90));
  record.plus.diskTotalGb = static_cast<uint16_t>(100 + 50 * (i % 10));
  record.diskInUseGb = static_cast<uint16_t>(40 + 30 * (i % 10));
  record.plus.diskCount = static_cast<uint16_t>(1 + i % 3);
  record.trackingCount = i % 11;
  record.secondsOnline = 3600u * (1 + i % 24);
  record.secondsOffline = 600u * (i % 6);
  record.firstSeen = qv::TimeTag::FromRaw(now);
  record.purchaseValue = 500u + 10u * (i % 50);
  record.warrantyMonths = static_cast<uint8_t>(12 * (1 + i % 3));
  record.SetDescription("Rack " + std::to_string(1 + i % 9));
}

int Fail(const std::string& what, int32_t code) {
  std::cerr << "qvdiag: " << what << " failed with code " << code << "\n";
  return 1;
}

// The history that cycles leave, chained and counted as the engine's save
// writes it (engine/worker_results.cpp, engine/scan_users.cpp). Each device
// gets `heads` basic heads (its bytes 8-71) and as many identity heads
// (bytes 72-135) in the "Tracking information" table, oldest first, each
// linking to the one before it and the record to the newest. They are a
// day apart: head k holds the state of day k, from N - k and a half days
// ago (its `created` and `identity.recorded`) to a day later (its
// `recorded`); the live record holds the state since half a day ago. Every day the ping (time and attempts), the
// logged-on user, the IPv4 address and the memory size change: head k of
// device i names user (i + k) mod users. The basic heads that name a user
// chain through their user link (bytes 16-23), newest first from the user
// record's own link, and the user's usage list (its bytes 72-135: the older
// block's locator and 14 device ids; full older blocks in "Meta") names
// every device it was seen on. Every head counts in its record's, its
// domain's and the settings block's tracking counts.
class HistoryWriter {
 public:
  HistoryWriter(YDB_DataBaseEngine& engine, long long heads, uint32_t firstUserId, long long users)
      : engine_(engine), heads_(heads), firstUserId_(firstUserId), users_(static_cast<std::size_t>(users)) {}

  // Writes the heads of one device (number `index` of the devices) and
  // links its record to them; false when an insert failed.
  bool WriteDevice(qv::DynamicData& device, uint32_t index) {
    if (heads_ <= 0) return true;
    const double now = qv::DateTime::Now().Value();
    const auto day = [&](long long k) {
      qv::TimeTag tag;
      tag.Set(qv::DateTime(now - 0.5 - static_cast<double>(heads_ - k)));
      return tag;
    };
    const uint32_t address = device.plus.identity.ipv4 != 0 ? device.plus.identity.ipv4 : 0x0A010000u + index + 1;
    const uint32_t memory = device.plus.identity.memoryMb != 0 ? device.plus.identity.memoryMb : 4096;
    // The state of day k.
    const auto dayState = [&](long long k) {
      const auto step = static_cast<uint32_t>(k);
      device.basic.pingResult = static_cast<uint16_t>(((step % 3 + 1) << 12) | ((index + step) % 200 + 1));
      device.plus.identity.ipv4 = address + (step << 8);
      device.plus.identity.memoryMb = memory + 1024u * (step % 4);
      if (!users_.empty()) {
        const std::size_t u = (index + static_cast<std::size_t>(k)) % users_.size();
        device.basic.loggedOnUserId = firstUserId_ + static_cast<uint32_t>(u);
        device.basic.userTrackingLocator = users_[u].newest;
        return &users_[u];
      }
      return static_cast<UserState*>(nullptr);
    };
    for (long long k = 0; k < heads_; ++k) {
      UserState* user = dayState(k);
      device.basic.created = day(k);
      device.basic.recorded = day(k + 1);
      qv::DynamicDataBasic basic = device.basic;
      const int64_t basicAt = Insert(qv::kYdbTableTracking, &basic, sizeof basic);
      device.plus.identity.recorded = day(k);
      qv::DynamicDataPlus plus = device.plus;
      const int64_t plusAt = Insert(qv::kYdbTableTracking, &plus, sizeof plus);
      if (basicAt <= 0 || plusAt <= 0) return false;
      device.basic.trackingLocator = static_cast<uint64_t>(basicAt);
      device.plus.trackingLocator = static_cast<uint64_t>(plusAt);
      device.trackingCount += 2;
      written_ += 2;
      if (user != nullptr) {
        user->newest = static_cast<uint64_t>(basicAt);
        ++user->heads;
        if (user->devices.empty() || user->devices.back() != device.recordId) user->devices.push_back(device.recordId);
      }
    }
    // The state since half a day ago, recorded at its start; first seen when
    // the history begins.
    if (UserState* user = dayState(heads_);
        user != nullptr && std::find(user->devices.begin(), user->devices.end(), device.recordId) == user->devices.end()) {
      user->devices.push_back(device.recordId);
    }
    device.basic.created = day(heads_);
    device.basic.recorded = day(heads_);
    device.plus.identity.recorded = day(heads_);
    device.firstSeen = day(0);
    return true;
  }

  // Links user number `index` to the heads that name it and writes its
  // usage list; false when an insert failed.
  bool FinishUser(qv::DynamicData& user, std::size_t index) {
    if (index >= users_.size()) return true;
    const UserState& state = users_[index];
    user.basic.userTrackingLocator = state.newest;
    user.trackingCount += state.heads;
    // The engine writes the head block out when a fifteenth device comes:
    // every block but the newest is full.
    UsageBlock block{};
    std::size_t used = 0;
    for (const uint32_t id : state.devices) {
      if (used == block.ids.size()) {
        const int64_t at = Insert(qv::kYdbTableMeta, &block, sizeof block);
        if (at <= 0) return false;
        block = UsageBlock{};
        block.older = static_cast<uint64_t>(at);
        used = 0;
      }
      block.ids[used++] = id;
    }
    std::memcpy(reinterpret_cast<uint8_t*>(&user.plus), &block, sizeof block);
    user.basic.devicesUsed = static_cast<uint16_t>(std::min<std::size_t>(state.devices.size(), UINT16_MAX));
    return true;
  }

  // The heads written so far.
  uint64_t Written() const { return written_; }

 private:
  using UsageBlock = qv::UsageBlock;
  static_assert(sizeof(UsageBlock) == sizeof(qv::DynamicDataPlus));
  struct UserState {
    uint64_t newest = 0;
    uint32_t heads = 0;
    std::vector<uint32_t> devices;  // in the order first seen
  };

  int64_t Insert(uint32_t table, void* data, uint64_t size) {
    const int64_t at = engine_.InsertRecord(table, data, size);
    if (at <= 0) Fail("inserting a history record", static_cast<int32_t>(at));
    return at;
  }

  YDB_DataBaseEngine& engine_;
  long long heads_;
  uint32_t firstUserId_;
  std::vector<UserState> users_;
  uint64_t written_ = 0;
};

// The events record of one cycle: a 16-byte head (kept locator, capacity,
// used length) and entries of 36 bytes plus their values and text.
std::vector<uint8_t> EventsRecord(long long count, uint32_t now) {
  std::vector<uint8_t> record(16, 0);
  for (long long i = 0; i < count; ++i) {
    const std::string text = "synthetic event " + std::to_string(i + 1);
    std::vector<uint8_t> entry(36 + text.size(), 0);
    const uint32_t words[] = {static_cast<uint32_t>(entry.size()), static_cast<uint32_t>(i % 5 + 1),
                              static_cast<uint32_t>(i + 1)};
    std::memcpy(entry.data(), words, sizeof words);
    entry[12] = static_cast<uint8_t>(i % 20 + 1);
    entry[14] = 1;
    std::memcpy(entry.data() + 20, &now, 4);
    const uint32_t textLength = static_cast<uint32_t>(text.size());
    std::memcpy(entry.data() + 32, &textLength, 4);
    std::memcpy(entry.data() + 36, text.data(), text.size());
    record.insert(record.end(), entry.begin(), entry.end());
  }
  const uint32_t used = static_cast<uint32_t>(record.size());
  std::memcpy(record.data() + 12, &used, 4);
  return record;
}

// "Scan completed (<date and time>)": the line that the engine's save logs
// first, with code 1, and so always stores in the cycle's history record.
std::string ScanCompletedText() {
  return "Scan completed (" + qv::DateTime::Now().SecondsText().value_or("") + ")";
}

// Writes a database as the engine's save would leave it after its cycles:
// the two default domains and the named ones, devices and users, monitors,
// responses, one events record, the scan history chain and the settings
// block. Devices, users and domains take their ids from the one record-id
// counter of the settings block (each record also keeps its id at byte 40),
// and the settings block names the highest monitor and response ids in use,
// so that the next record a console or the engine creates gets a fresh id.
// With --tracking N every device has N basic and N identity history heads
// (HistoryWriter), and the settings block names the first scan a day before
// the oldest and the last scan now.
int Create(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const long long devices = Count(reader, "--devices", 100);
  const long long users = Count(reader, "--users", 20);
  const long long domains = std::min(Count(reader, "--domains", 3), 30000LL);
  const long long monitors = std::min(Count(reader, "--monitors", 5), 30000LL);
  const long long responses = std::min(Count(reader, "--responses", 3), 30000LL);
  const long long events = Count(reader, "--events", 10);
  const long long history = Count(reader, "--history", 3);
  const long long tracking = std::min(Count(reader, "--tracking", 0), 10000LL);
  // --names FILE: the devices' names, one a line, in order (the rest keep
  // "deviceN"); --fill: devices get varied addresses, sizes and loads, so
  // that reports and lists have values to show.
  std::string namesFile;
  const bool haveNames = reader.TakeOption("--names", namesFile);
  const bool fill = reader.TakeFlag("--fill");
  std::vector<std::string> names;
  if (haveNames) {
    std::ifstream in(namesFile, std::ios::binary);
    if (!in) {
      std::cerr << "qvdiag ydb-create: cannot read " << namesFile << "\n";
      return 1;
    }
    for (std::string line; std::getline(in, line);) names.push_back(line);
  }
  const std::string path = reader.Positional("PATH");
  reader.Done();

  qv::EngineDataStore settings;
  settings.SetDefaults();
  YDB_DataBaseEngine engine;
  int32_t rc = qv::CreateStandardDatabase(engine, path, {});
  if (rc <= 0) {
    std::cerr << "qvdiag ydb-create: cannot create " << path << ": " << engine.ErrorText() << "\n";
    return Fail("creating the database", rc);
  }
  const uint32_t now = qv::TimeTag::FromRaw(0).SetNow();
  int32_t highestId = 0;
  auto insert = [&](uint32_t table, void* data, uint64_t size) -> int64_t {
    const int64_t l = engine.InsertRecord(table, data, size);
    if (l <= 0) Fail("inserting a record", static_cast<int32_t>(l));
    return l;
  };

  // The model's domain chain begins with the two default domains; the save
  // writes every domain with its "synchronise next cycle" flag cleared.
  auto saveDomain = [&](qv::DomainWorkGroup& domain) {
    domain.flags &= ~kDomainSyncNextCycle;
    auto bytes = domain.ToBytes();
    return insert(qv::kYdbTableDomainData, bytes.data(), bytes.size()) > 0;
  };
  qv::DomainWorkGroup deviceDomain(qv::kDefaultDeviceDomainName, qv::kDefaultDeviceDomainId, nullptr);
  qv::DomainWorkGroup userDomain(qv::kDefaultUserDomainName, qv::kDefaultUserDomainId, nullptr);
  // Every device is a member of the default device domain, which counts
  // the history heads of its members.
  deviceDomain.recordCount = static_cast<uint32_t>(2 * tracking * devices);
  if (!saveDomain(deviceDomain) || !saveDomain(userDomain)) return 1;
  for (long long i = 0; i < domains; ++i) {
    qv::DomainWorkGroup domain("domain" + std::to_string(i + 1), static_cast<int16_t>(++highestId), nullptr);
    if (!saveDomain(domain)) return 1;
  }

  // Devices and then users take the ids after the domains'.
  HistoryWriter historyWriter(engine, tracking, static_cast<uint32_t>(highestId + devices + 1),
                              tracking > 0 ? users : 0);
  for (long long i = 0; i < devices + users; ++i) {
    const bool user = i >= devices;
    qv::DynamicData record(user ? 0 : 1);
    record.recordId = static_cast<uint32_t>(++highestId);
    record.basic.recordId = record.recordId;
    std::string name = (user ? "user" : "device") + std::to_string(user ? i - devices + 1 : i + 1);
    if (!user && static_cast<std::size_t>(i) < names.size()) name = names[static_cast<std::size_t>(i)];
    qv::YdbCopyName(record.name, sizeof record.name, name);
    if (fill && !user) FillDevice(record, static_cast<uint32_t>(i), now);
    // Members of the default device or user domain, as discovery files them.
    record.basic.domainId = user ? 0xFFFE : 0xFFFF;
    if (tracking > 0) record.trackingCount = 0;  // the heads written below count
    const bool linked = user ? historyWriter.FinishUser(record, static_cast<std::size_t>(i - devices))
                             : historyWriter.WriteDevice(record, static_cast<uint32_t>(i));
    if (!linked) return 1;
    // What the save clears in every live record before writing it.
    record.flags &= ~(kNodeChangedThisCycle | kNodeSaveClearedBits);
    record.changeRequest = 0;
    auto bytes = record.ToBytes();
    if (insert(qv::kYdbTableDynamicData, bytes.data(), bytes.size()) <= 0) return 1;
  }
  for (long long i = 0; i < monitors; ++i) {
    std::vector<uint8_t> bytes(qv::kMonitorRecordSize, 0);
    const int16_t id = static_cast<int16_t>(i + 1);
    std::memcpy(bytes.data() + offsetof(qv::MonitorImage, id), &id, sizeof id);
    if (insert(qv::kYdbTableMonitors, bytes.data(), bytes.size()) <= 0) return 1;
  }
  for (long long i = 0; i < responses; ++i) {
    std::vector<uint8_t> bytes(qv::kResponseRecordSize, 0);
    const int16_t id = static_cast<int16_t>(i + 1);
    std::memcpy(bytes.data() + offsetof(qv::ResponseImage, id), &id, sizeof id);
    if (insert(qv::kYdbTableResponse, bytes.data(), bytes.size()) <= 0) return 1;
  }
  auto eventsRecord = EventsRecord(events, now);
  const int64_t eventsLocator = insert(qv::kYdbTableEvents, eventsRecord.data(), eventsRecord.size());
  if (eventsLocator <= 0) return 1;
  settings.eventsLocator = static_cast<uint64_t>(eventsLocator);
  settings.eventsRecordSize = static_cast<uint32_t>(eventsRecord.size());

  uint64_t previousLocator = 0;
  uint32_t previousWords = 0;
  for (long long i = 0; i < history; ++i) {
    qv::ScanHistoryRecord scan;
    scan.scanTime = now;
    scan.previousLocator = previousLocator;
    scan.previousSize = previousWords;
    scan.users = static_cast<uint32_t>(users);
    scan.devices = static_cast<uint32_t>(devices);
    scan.scanSeconds = static_cast<uint32_t>(60 + i);
    scan.news = {{1, ScanCompletedText()}};
    auto bytes = scan.Encode();
    const int64_t l = insert(qv::kYdbTableInformation, bytes.data(), bytes.size());
    if (l <= 0) return 1;
    previousLocator = static_cast<uint64_t>(l);
    previousWords = scan.SizeInWords();
  }
  settings.scanHistoryLocator = previousLocator;
  settings.scanHistoryWords = previousWords;
  // Each history record is a finished cycle.
  settings.scansPerformed = static_cast<uint32_t>(history);
  settings.trackingRecordCount = static_cast<uint32_t>(historyWriter.Written());
  if (tracking > 0) {
    // The cycles that wrote the history: the first a day before its oldest
    // head, the last now.
    const double today = qv::DateTime::Now().Value();
    settings.firstScan = today - static_cast<double>(tracking) - 1;
    settings.lastScanEngine = settings.lastScan = today;
    settings.lastScanTimeTag = qv::TimeTag::Pack(qv::DateTime(today));
  }
  settings.highestRecordId = highestId;
  settings.highestMonitorId = static_cast<uint16_t>(monitors);
  settings.highestResponseId = static_cast<uint16_t>(responses);

  const auto block = settings.Bytes();
  rc = engine.WriteHeaderBlock(block.data(), block.size());
  if (rc <= 0) return Fail("writing the settings block", rc);
  rc = engine.Close(false);
  if (rc <= 0) return Fail("saving the database", rc);
  qvdiag::FieldLine()
      .Add("path", path)
      .Add("devices", devices)
      .Add("users", users)
      .Add("domains", domains)
      .Add("monitors", monitors)
      .Add("responses", responses)
      .Add("events", events)
      .Add("history", history)
      .Add("events_locator", eventsLocator)
      .Add("history_locator", previousLocator)
      .Add("tracking_records", historyWriter.Written())
      .Print();
  return 0;
}

int Info(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("PATH");
  reader.Done();
  qv::YDB_FileHeader header{};
  {
    // Through the file seam: a folder, a device or a named pipe is refused at
    // once, and the refusal says which it is.
    auto file = qv::PosixFileSystem()->Open(path, qv::FileOpenOptions{});
    if (!file) {
      std::cerr << "qvdiag ydb-info: " << file.GetStatus().Text() << "\n";
      return 1;
    }
    const auto got = (*file)->ReadAt(&header, sizeof header, 0);
    if (!got) {
      std::cerr << "qvdiag ydb-info: " << got.GetStatus().Text() << "\n";
      return 1;
    }
    if (*got != sizeof header) {
      std::cerr << "qvdiag ydb-info: " << path << " is shorter than a database header (" << *got << " of "
                << sizeof header << " bytes)\n";
      return 1;
    }
  }
  bool writable = false, valid = false;
  const auto info = qv::DB_Info::FromHeader(header, writable, valid);
  qvdiag::FieldLine()
      .Add("status", info.status)
      .Add("written", qvdiag::HexText(info.writtenVersion, 5))
      .Add("read", qvdiag::HexText(info.readVersion, 5))
      .Add("write", qvdiag::HexText(info.writeVersion, 5))
      .Add("tables", info.tableCount)
      .Add("segments", info.segmentCount)
      .Add("end", info.endOffset)
      .Add("mountflags", info.mountFlags)
      .Print();
  if (!valid) {
    std::cerr << "qvdiag ydb-info: the header is not readable (status " << info.status << ")\n";
    return 1;
  }
  YDB_DataBaseEngine engine;
  const int32_t rc = engine.Open(path, false);
  if (rc != 1) return Fail("opening the database", rc);
  for (uint32_t t = 0; t < engine.Info()->tableCount; ++t) {
    const auto& newest = engine.Slot(t);
    uint64_t records = 0, bytes = 0;
    uint32_t segments = 0;
    int32_t problem = 0;
    for (uint32_t s = 0; s <= newest.segmentNumber; ++s) {
      qv::YDB_TableDescriptor d;
      const int32_t found = engine.FindTableDescriptor(t, s, d);
      if (found != 1) {
        problem = found == 0 ? YDB_DataBaseEngine::kSegmentNotInChain : found;
        break;
      }
      ++segments;
      bytes += d.usedBytes;
      if (d.usedBytes <= qv::kYdbDescriptorSize) continue;
      if (d.recordSize != 0) {
        records += (d.usedBytes - qv::kYdbDescriptorSize) / d.recordSize;
      } else if (d.Compressed()) {
        int32_t segment = static_cast<int32_t>(s);
        const uint8_t* image = nullptr;
        uint64_t size = 0;
        const int32_t read = engine.ReadTable(t, segment, &image, &size);
        const auto offsets = read == 1 ? qv::YdbCompressedRecordOffsets({image, size}) : std::nullopt;
        if (!offsets) {
          problem = read == 1 ? YDB_DataBaseEngine::kTableDescriptorDamaged : read;
          break;
        }
        records += offsets->size();
        engine.FreeTable(image);
      } else {
        records += d.writeCount;  // no framing: the records written into the segment
      }
    }
    qvdiag::FieldLine line;
    line.Add("table", t)
        .Add("name", "\"" + newest.Name() + "\"")
        .Add("segments", segments)
        .Add("records", records)
        .Add("bytes", bytes);
    if (problem != 0) line.Add("error", problem);
    line.Print();
  }
  return 0;
}

std::string KindOf(YDB_DataBaseEngine& engine, uint32_t table, const std::vector<uint8_t>& record) {
  const std::string name = engine.Slot(table).Name();
  const auto suffix = [&](std::string_view s) { return name.size() >= s.size() && name.ends_with(s); };
  if (suffix("Dynamic Data")) return record.size() > 32 && record[32] == 0 ? "user" : "device";
  if (suffix("Domain Data")) return "domain";
  if (suffix("Monitors")) return "monitor";
  if (suffix("Response")) return "response";
  if (suffix("Events")) return "events";
  if (suffix("Information")) return "scan-history";
  if (suffix("Audit information")) return "audit";
  if (suffix("Port information")) return "ports";
  if (suffix("Security")) return "security";
  if (suffix("Pair")) return "pairings";
  return {};
}

int Read(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("PATH");
  const long long locatorValue = qvdiag::ParseInteger(reader.Positional("LOCATOR"), "LOCATOR");
  reader.Done();
  const uint64_t locator = static_cast<uint64_t>(locatorValue);
  YDB_DataBaseEngine engine;
  int32_t rc = engine.Open(path, false);
  if (rc != 1) {
    qvdiag::FieldLine().Add("result", rc).Add("size", "0").Print();
    std::cerr << "qvdiag ydb-read: cannot open " << path << (engine.ErrorText().empty() ? "" : ": ")
              << engine.ErrorText() << "\n";
    return 1;
  }
  uint64_t size = 0;
  rc = engine.RecordSize(locator, size);
  std::vector<uint8_t> record;
  if (rc == 1) {
    record.resize(size);
    rc = engine.ReadRecord(record.data(), record.size(), locator);
  }
  const uint32_t table = qv::YDB_RecordLocator{locator}.Table();
  if (rc == 1 && engine.Slot(table).Name().ends_with("Events") && record.size() >= 16) {
    uint32_t used;
    std::memcpy(&used, record.data() + 12, 4);
    if (used >= 16 && used <= record.size()) record.resize(used);
  }
  qvdiag::FieldLine line;
  line.Add("result", rc).Add("size", rc == 1 ? record.size() : 0);
  if (rc == 1) {
    const std::string kind = KindOf(engine, table, record);
    if (!kind.empty()) line.Add("kind", kind);
  }
  line.Print();
  return rc == 1 ? 0 : 1;
}

QVDIAG_COMMAND("ydb-create",
               "PATH [--devices N --users N --domains N --monitors N --responses N --events N --history N] "
               "[--tracking N] [--names FILE] [--fill]",
               Create);
QVDIAG_COMMAND("ydb-info", "PATH", Info);
QVDIAG_COMMAND("ydb-read", "PATH LOCATOR", Read);

}  // namespace
