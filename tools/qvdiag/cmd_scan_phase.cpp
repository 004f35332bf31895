// qvdiag scan-queue and device-history: the scanning queue that a cycle
// would build from a database (without starting workers), and the history
// records of a device, or the usage blocks of a user and the devices'
// history heads that name it.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <vector>

#include "common/base/ipv4_pattern.h"
#include "common/database/ydb_database_engine.h"
#include "common/model/engine_data.h"
#include "common/records/monitor_object.h"
#include "engine/core/engine_fatal_stop.h"
#include "engine/core/scanning_engine.h"
#include "engine/database/database_sections.h"
#include "engine/scan/scan_phase.h"
#include "engine/scan/worker_management.h"
#include "engine/worker/computer_finder.h"
#include "engine/worker/network_devices2.h"
#include "engine/worker/worker_driver.h"
#include "tools/qvdiag/command_registry.h"
#include "tools/qvdiag/diagnostic_engine.h"
#include "tools/qvdiag/field_line.h"
#include "tools/qvdiag/mounted_model.h"
#include "tools/qvdiag/scan_device_database.h"

namespace {

// A chain of history or usage records is never longer than this.
constexpr int kChainLimit = 1000000;

std::string TimeText(qv::TimeTag tag) {
  const auto civil = tag.IsSet() ? tag.Decode().ToCivil() : std::nullopt;
  if (!civil) return "none";
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d", civil->year, civil->month, civil->day, civil->hour,
                civil->minute);
  return text;
}

int ScanQueue(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string hosts, options;
  const bool hasHosts = reader.TakeOption("--hosts", hosts);
  const bool hasOptions = reader.TakeOption("--options", options);
  const std::string path = reader.Positional("DB");
  reader.Done();
  if (hasHosts) ::setenv("QUORVANTIS_HOSTS_FILE", hosts.c_str(), 1);
  try {
    qvdiag::DiagnosticEngine diagnostic(path);
    qv::ScanningEngine& engine = diagnostic.Engine();
    std::string log;
    const int32_t loaded = qv::LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, path);
    if (loaded != 1) {
      engine.Database().Close(true);
      std::cerr << "qvdiag scan-queue: " << path << " could not be loaded (code " << loaded << ")\n";
      return 1;
    }
    if (hasOptions) {
      engine.Model().store.discoveryOptions =
          static_cast<uint32_t>(qvdiag::ParseInteger(options.starts_with("0x") ? options : "0x" + options, "--options"));
    }
    qv::ScanPhaseOptions phaseOptions;
    phaseOptions.listFolder = std::filesystem::path(path).parent_path().string();
    qv::ScanPhase phase(engine, qv::DefaultScanPhaseHooks(), phaseOptions);
    const int found = phase.BuildQueue(0);
    engine.Database().Close(true);  // nothing of the diagnosis is kept
    qvdiag::FieldLine().Add("found", found).Print();
    for (const qv::NetworkDevices2* node = phase.queue.get(); node != nullptr; node = node->next.get()) {
      qvdiag::FieldLine("node")
          .Add("name", node->deviceName)
          .Add("type", static_cast<int>(node->deviceType))
          .Add("state", node->State())
          .Add("ipv4", node->IPv4Text())
          .Add("domain", node->DomainId())
          .Add("flags", qvdiag::HexText(node->Flags(), 8))
          .Add("delayed", static_cast<int>(node->delayed))
          .Print();
    }
  } catch (const qv::EngineFatalStop& stop) {
    std::cerr << "qvdiag scan-queue: the engine could not start (code " << stop.code << ")\n";
    return 1;
  }
  return 0;
}

int DeviceHistory(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  const std::string path = reader.Positional("DB");
  const std::string name = reader.Positional("NAME");
  reader.Done();
  qv::EngineData model;
  if (!qvdiag::MountForCommand("device-history", path, model)) return 1;
  const qv::DynamicData* node = qvdiag::FindNodeForCommand("device-history", model, name, true);
  if (node == nullptr) return 1;
  qv::YDB_DataBaseEngine database;
  if (!qvdiag::OpenForCommand("device-history", path, database)) return 1;
  // Walks a chain of 64-byte records whose 8 bytes at `link` lead to the
  // next; a repeated locator or a failed read ends it.
  int result = 0;
  const auto walk = [&](uint64_t first, std::size_t link, const auto& line) {
    std::set<uint64_t> seen;
    int count = 0;
    for (uint64_t at = first; at != 0 && count < kChainLimit; ++count) {
      uint8_t block[64];
      if (!seen.insert(at).second || database.ReadRecord(block, sizeof block, at) <= 0) {
        std::cerr << "qvdiag device-history: the chain breaks at " << qvdiag::HexText(at, 16) << "\n";
        result = 1;
        break;
      }
      line(at, block);
      std::memcpy(&at, block + link, 8);
    }
    return count;
  };
  const auto basicLine = [](const char* word, uint64_t at, const uint8_t* block) {
    qv::DynamicDataBasic part;
    std::memcpy(reinterpret_cast<uint8_t*>(&part), block, sizeof part);
    return qvdiag::FieldLine(word)
        .Add("locator", qvdiag::HexText(at, 16))
        .Add("recorded", TimeText(part.recorded))
        .Add("device", part.recordId)
        .Add("ping", qvdiag::HexText(part.pingResult, 4))
        .Add("user", part.loggedOnUserId)
        .Add("userLink", qvdiag::HexText(part.userTrackingLocator, 16));
  };
  constexpr std::size_t kOwnLink = offsetof(qv::DynamicDataBasic, trackingLocator);
  constexpr std::size_t kUserLink = offsetof(qv::DynamicDataBasic, userTrackingLocator);
  std::vector<qvdiag::FieldLine> lines;
  if (node->basic.deviceType == 0) {
    // The usage list: the head block in the record, older blocks behind it.
    int devices = 0;
    uint32_t ids[14];
    std::memcpy(ids, reinterpret_cast<const uint8_t*>(&node->plus) + 8, sizeof ids);
    for (uint32_t id : ids) devices += id != 0 ? 1 : 0;
    uint64_t older = node->plus.trackingLocator;
    const int blocks = walk(older, kOwnLink, [&](uint64_t at, const uint8_t* block) {
      uint32_t stored[14];
      std::memcpy(stored, block + 8, sizeof stored);
      std::string list;
      for (uint32_t id : stored) {
        if (id == 0) continue;
        ++devices;
        list += (list.empty() ? "" : ",") + std::to_string(id);
      }
      lines.push_back(qvdiag::FieldLine("block").Add("locator", qvdiag::HexText(at, 16)).Add("ids", list));
    });
    // The devices' history heads that name the user, newest first.
    const int heads = walk(node->basic.userTrackingLocator, kUserLink,
                           [&](uint64_t at, const uint8_t* block) { lines.push_back(basicLine("head", at, block)); });
    qvdiag::FieldLine().Add("devices", devices).Add("blocks", blocks).Add("heads", heads).Print();
  } else {
    const int basic = walk(node->basic.trackingLocator, kOwnLink,
                           [&](uint64_t at, const uint8_t* block) { lines.push_back(basicLine("basic", at, block)); });
    const int extended = walk(node->plus.trackingLocator, kOwnLink, [&](uint64_t at, const uint8_t* block) {
      qv::DynamicDataPlus part;
      std::memcpy(reinterpret_cast<uint8_t*>(&part), block, sizeof part);
      lines.push_back(qvdiag::FieldLine("extended")
                          .Add("locator", qvdiag::HexText(at, 16))
                          .Add("recorded", TimeText(part.identity.recorded))
                          .Add("ipv4", qv::FormatIPv4OrNA(part.identity.ipv4))
                          .Add("memoryMB", part.identity.memoryMb));
    });
    qvdiag::FieldLine().Add("basic", basic).Add("extended", extended).Print();
  }
  for (const qvdiag::FieldLine& line : lines) line.Print();
  database.Close(true);
  return result;
}

// An IP-range monitor record (1536 bytes) for a "Monitor" commit: every
// address from --first to --last, one TCP port checked.
int RangeMonitorRecord(const qvdiag::Args& args) {
  qvdiag::ArgReader reader(args);
  std::string first, last, port, id = "1", name = "IP range";
  if (!reader.TakeOption("--first", first)) throw qvdiag::UsageError{"--first ADDRESS is required"};
  if (!reader.TakeOption("--last", last)) throw qvdiag::UsageError{"--last ADDRESS is required"};
  if (!reader.TakeOption("--port", port)) throw qvdiag::UsageError{"--port N is required"};
  reader.TakeOption("--id", id);
  reader.TakeOption("--name", name);
  const std::string out = reader.Positional("OUT");
  reader.Done();
  uint32_t firstAddress = 0, lastAddress = 0;
  qv::ParseIPv4Pattern(first, firstAddress);
  qv::ParseIPv4Pattern(last, lastAddress);
  if (firstAddress == 0 || lastAddress == 0) throw qvdiag::UsageError{"--first and --last take dotted addresses"};
  const long long portNumber = qvdiag::ParseInteger(port, "--port");
  const long long idNumber = qvdiag::ParseInteger(id, "--id");
  if (portNumber < 1 || portNumber > 65535) throw qvdiag::UsageError{"--port takes 1 to 65535"};
  if (idNumber < 1 || idNumber > 32767) throw qvdiag::UsageError{"--id takes 1 to 32767"};
  qv::MonitorObject monitor;
  monitor.Image().id = static_cast<int16_t>(idNumber);
  monitor.Image().kind = qv::kMonitorKindIpRange;
  // The lowest severity an event can have; 0 is none the editor offers.
  monitor.Image().severity = 1;
  monitor.Image().revision = 1;
  monitor.Image().created.SetNow();
  monitor.Image().modified.SetNow();
  monitor.SetName(name);
  monitor.Image().ports.firstAddress = firstAddress;
  monitor.Image().ports.lastAddress = lastAddress;
  monitor.Image().ports.ports[0] = static_cast<uint16_t>(portNumber);
  monitor.Image().ports.portOptions[0] = 1;
  const auto bytes = monitor.ToBytes();
  std::ofstream file(out, std::ios::binary | std::ios::trunc);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!file.flush()) {
    std::cerr << "qvdiag range-monitor-record: cannot write " << out << "\n";
    return 1;
  }
  qvdiag::FieldLine()
      .Add("bytes", bytes.size())
      .Add("first", qv::FormatIPv4OrNA(firstAddress))
      .Add("last", qv::FormatIPv4OrNA(lastAddress))
      .Add("port", portNumber)
      .Print();
  return 0;
}

}  // namespace

int qvdiag::ScanDeviceInDatabase(const std::string& database, const std::string& target, const std::string& name,
                                 int deviceType) {
  try {
    qvdiag::DiagnosticEngine diagnostic(database);
    qv::ScanningEngine& engine = diagnostic.Engine();
    std::string log;
    const int32_t loaded =
        qv::LoadDatabaseSections(engine.Model(), engine.Database(), engine.Tables(), log, database);
    if (loaded != 1) {
      engine.Database().Close(true);
      std::cerr << "qvdiag scan-device: " << database << " could not be loaded (code " << loaded << ")\n";
      return 1;
    }
    qv::ScanPhase phase(engine);
    phase.BuildQueue(0);  // the cycle's stamps and ignore list; nothing starts
    qv::EngineData& model = engine.Model();
    const qv::DynamicData* record = model.FindNodeByName(nullptr, name, qv::kAnyDomainId, false);
    auto node = record != nullptr ? qv::NetworkDevices2::OfRecord(*record)
                                  : std::make_shared<qv::NetworkDevices2>(static_cast<uint8_t>(deviceType), name, 0,
                                                                          qv::kDefaultDeviceDomainId);
    uint32_t address = 0;
    qv::ParseIPv4Pattern(target, address);
    if (address != 0) node->SetIPv4(address);
    qv::AssignDiscoveredDomain(phase, *node);
    auto worker = qv::MakeWorker(phase, node);
    const bool finished = qv::DriveWorker(
        *worker, [&phase](qv::ComputerFinder& w) { qv::AnswerWorkerRequest(phase, w); }, std::chrono::minutes(10));
    qvdiag::FieldLine()
        .Add("runlevel", worker->GetRunLevel())
        .Add("record", node->recordId)
        .Add("domain", node->DomainId())
        .Add("ping", qvdiag::HexText(static_cast<uint16_t>(node->PingWord()), 4))
        .Add("online", (node->IsOnline() ? 1 : 0))
        .Add("ipv4", node->IPv4Text())
        .Add("flags", qvdiag::HexText(node->Flags(), 8))
        .Add("auditCode", qvdiag::HexText(worker->AuditCode(), 4))
        .Add("monitorsRun", worker->MonitorsRun())
        .Print();
    if (finished) {
      worker->Release();
    } else {
      worker->Abandon();
    }
    worker->WaitUntilEnded(std::chrono::seconds(30));
    engine.Database().Close(true);
    return finished ? 0 : 1;
  } catch (const qv::EngineFatalStop& stop) {
    std::cerr << "qvdiag scan-device: the engine could not start (code " << stop.code << ")\n";
    return 1;
  }
}

namespace {

QVDIAG_COMMAND("range-monitor-record", "OUT --first A --last B --port N [--id N] [--name TEXT]", RangeMonitorRecord);
QVDIAG_COMMAND("scan-queue", "DB [--hosts FILE] [--options HEX]", ScanQueue);
QVDIAG_COMMAND("device-history", "DB NAME", DeviceHistory);

}  // namespace
