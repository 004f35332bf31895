// fuzz_seed_corpus: writes the seed corpus of every fuzz target into
// CORPUS/<target>/, each seed a small file made through the product's own
// writers where the product writes that kind of file (database engine,
// commit appends, device-list saves, the values-file encoding). The news
// file and the port list come from the maker's server and have no writer
// here: their seeds follow docs/news_file.md.
//
//   fuzz_seed_corpus CORPUS
//
// Seeds carry the time they were made (creation times, save dates), so a
// second run writes the same files with other bytes; commit them only when
// their content is meant to change. Exit 0, or 1 with a message when a
// writer fails.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_record.h"
#include "common/model/engine_data.h"
#include "common/model/engine_data_events.h"
#include "common/model/id_list_commits.h"
#include "common/records/device_list.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/event_object.h"
#include "common/records/monitor_object.h"
#include "common/records/pairings.h"
#include "common/records/port_mappings.h"
#include "common/records/response_object.h"
#include "common/records/security_object.h"
#include "fuzz/commit_model.h"
#include "platform/registry_values.h"
#include "tests/support/whole_list_commits.h"

namespace {

namespace fs = std::filesystem;

fs::path gCorpus;  // CORPUS
fs::path gWork;    // where the writers write before a file is taken as a seed

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz_seed_corpus: %s\n", what.c_str());
  std::exit(1);
}

void Check(bool ok, const std::string& what) {
  if (!ok) Fail(what);
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  Check(static_cast<bool>(in), "cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Seed(const std::string& target, const std::string& name, std::span<const uint8_t> bytes) {
  const fs::path folder = gCorpus / target;
  fs::create_directories(folder);
  std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  Check(static_cast<bool>(out), "cannot write " + (folder / name).string());
  std::printf("%s/%s %zu bytes\n", target.c_str(), name.c_str(), bytes.size());
}

void Seed(const std::string& target, const std::string& name, std::string_view text) {
  Seed(target, name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// ---- databases ----

// A table as the seeds create it: the standard table's flags and record size
// with a capacity just large enough for its first records, so that a seed
// stays a few kilobytes (records that do not fit open a further segment, as
// in any database).
struct SeedTable {
  std::string_view suffix;
  uint32_t flags;
  uint64_t recordSize;
  uint64_t capacity;
};

SeedTable Small(qv::YdbStandardTable table, uint64_t records) {
  const qv::YdbTableSpec& spec = qv::YdbStandardTables()[table];
  const uint64_t capacity = std::max(qv::kYdbMinimumCapacity, qv::kYdbDescriptorSize + records * spec.recordSize);
  return {spec.suffix, spec.flags, spec.recordSize, capacity};
}

class SeedDatabase {
 public:
  SeedDatabase(const std::string& name, std::string_view prefix, const std::vector<SeedTable>& tables)
      : path_(gWork / name) {
    fs::remove(path_);
    int32_t rc = engine_.CreateDatabase(path_.string(), qv::kYdbCreatorCode, 0, qv::kYdbDefaultDatabaseName);
    Check(rc > 0, "creating " + path_.string() + " (code " + std::to_string(rc) + ")");
    for (const SeedTable& t : tables) {
      rc = engine_.CreateTable(t.flags, std::string(prefix) + std::string(t.suffix), t.recordSize, t.capacity);
      Check(rc >= 0, "creating table " + std::string(t.suffix) + " (code " + std::to_string(rc) + ")");
    }
    store_.SetDefaults();
  }

  template <typename Bytes>
  uint64_t Insert(uint32_t table, Bytes bytes) {
    const int64_t locator = engine_.InsertRecord(table, bytes.data(), bytes.size());
    Check(locator > 0, "inserting into table " + std::to_string(table) + " (code " + std::to_string(locator) + ")");
    return static_cast<uint64_t>(locator);
  }

  qv::EngineDataStore& Store() { return store_; }

  // Writes the settings block, saves, and answers the file's bytes.
  std::vector<uint8_t> Save() {
    const auto block = store_.Bytes();
    Check(engine_.WriteHeaderBlock(block.data(), block.size()) > 0, "writing the settings block");
    Check(engine_.Close(false) > 0, "saving " + path_.string());
    return ReadAll(path_);
  }

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
  qv::YDB_DataBaseEngine engine_;
  qv::EngineDataStore store_;
};

// The twelve tables of the current generation, each with room for the
// number of records given (none when absent).
std::vector<SeedTable> CurrentTables(std::initializer_list<std::pair<qv::YdbStandardTable, uint64_t>> records = {}) {
  std::vector<SeedTable> tables;
  for (uint32_t t = 0; t < qv::kYdbStandardTableCount; ++t) {
    uint64_t count = 0;
    for (const auto& [table, n] : records) count = table == t ? n : count;
    tables.push_back(Small(static_cast<qv::YdbStandardTable>(t), count));
  }
  return tables;
}

qv::DynamicData Node(uint8_t type, uint32_t id, const std::string& name, uint16_t domain) {
  qv::DynamicData node(type);
  node.recordId = id;
  node.basic.recordId = id;
  node.SetName(name);
  node.basic.domainId = domain;
  return node;
}

// The events record: a 16-byte head (locator, a word, the total size) and
// entries of a length word, the event image, its data values and its text.
std::vector<uint8_t> EventsRecord(uint32_t now) {
  std::vector<uint8_t> record(16, 0);
  const auto add = [&](qv::EventObject event) {
    event.SetTime(qv::TimeTag::FromRaw(now));
    const qv::EventImage image = event.Image();
    const uint32_t length = static_cast<uint32_t>(4 + sizeof image + 4 * event.Data().size() + event.Text().size());
    const auto bytes = image.ToBytes();
    const size_t at = record.size();
    record.resize(at + length);
    std::memcpy(record.data() + at, &length, 4);
    std::memcpy(record.data() + at + 4, bytes.data(), bytes.size());
    size_t p = at + 4 + bytes.size();
    for (int32_t value : event.Data()) {
      std::memcpy(record.data() + p, &value, 4);
      p += 4;
    }
    std::memcpy(record.data() + p, event.Text().data(), event.Text().size());
  };
  qv::EventObject port(10, 100, false, qv::kMonitorKindPort);
  port.SetData({80, 0, 1});
  port.SetText("Port 80 did not answer");
  add(std::move(port));
  add(qv::EventObject(191, "Scan cycle finished"));
  const uint32_t total = static_cast<uint32_t>(record.size());
  std::memcpy(record.data() + 12, &total, 4);
  return record;
}

void DatabaseSeeds() {
  using namespace qv;
  const uint32_t now = TimeTag::FromRaw(0).SetNow();

  {
    SeedDatabase db("empty.ydb", kYdbCurrentPrefix, CurrentTables());
    Seed("ydb_records_fuzz", "empty.ydb", db.Save());
  }

  // Devices, a user, a domain, a monitor and a response, the events record,
  // the scan history and an audit record; the dynamic data table runs over
  // two segments.
  {
    SeedDatabase db("model.ydb", kYdbCurrentPrefix,
                    CurrentTables({{kYdbTableDynamicData, 2},
                                   {kYdbTableDomainData, 1},
                                   {kYdbTableMonitors, 1},
                                   {kYdbTableResponse, 1}}));
    db.Insert(kYdbTableDynamicData, Node(1, 1, "server-1", 0xFFFF).ToBytes());
    db.Insert(kYdbTableDynamicData, Node(2, 2, "pc-2", 5).ToBytes());
    db.Insert(kYdbTableDynamicData, Node(0, 3, "jdoe", 0xFFFE).ToBytes());
    db.Insert(kYdbTableDomainData, DomainWorkGroup("corp", 5, nullptr).ToBytes());
    MonitorObject monitor;
    monitor.Image().id = 10;
    monitor.Image().kind = kMonitorKindPort;
    monitor.Image().revision = 2;
    monitor.SetName("Web");
    db.Insert(kYdbTableMonitors, monitor.ToBytes());
    ResponseObject response;
    response.Image().id = 4;
    response.Image().kind = kResponseKindMail;
    response.Image().revision = 2;
    db.Insert(kYdbTableResponse, response.ToBytes());
    const std::string audit = "Operating system=Linux\nMemory=8192\n";
    db.Insert(kYdbTableAudit, std::vector<uint8_t>(audit.begin(), audit.end()));

    auto events = EventsRecord(now);
    db.Store().eventsLocator = db.Insert(kYdbTableEvents, events);
    db.Store().eventsRecordSize = static_cast<uint32_t>(events.size());
    uint64_t previous = 0;
    uint32_t previousWords = 0;
    std::vector<uint8_t> newestHistory;
    for (uint32_t cycle = 1; cycle <= 2; ++cycle) {
      ScanHistoryRecord scan;
      scan.scanTime = now - 1 + cycle;
      scan.previousLocator = previous;
      scan.previousSize = previousWords;
      scan.users = 1;
      scan.devices = 2;
      scan.scanSeconds = 40 + cycle;
      scan.news = {{1, "Scan cycle " + std::to_string(cycle)}, {3, "server-1: Port 80 did not answer"}};
      newestHistory = scan.Encode();
      previous = db.Insert(kYdbTableInformation, newestHistory);
      previousWords = scan.SizeInWords();
    }
    db.Store().scanHistoryLocator = previous;
    db.Store().scanHistoryWords = previousWords;
    db.Store().lastScanTimeTag = now + 1;
    db.Store().eventsScanTimeTag = now + 1;
    db.Store().highestRecordId = 5;
    db.Store().highestMonitorId = 10;
    db.Store().highestResponseId = 4;
    const auto bytes = db.Save();
    Seed("ydb_records_fuzz", "model.ydb", bytes);

    // The format target: the header, segment images as ReadTable hands
    // them out, and one scan history record.
    Seed("ydb_format_fuzz", "header", std::span<const uint8_t>(bytes).first(kYdbHeaderSize));
    YDB_DataBaseEngine reader;
    Check(reader.Open(db.Path().string(), false) == 1, "reopening " + db.Path().string());
    for (const auto& [table, name] : {std::pair{kYdbTableDynamicData, "nodes_segment"},
                                      std::pair{kYdbTableEvents, "events_segment"},
                                      std::pair{kYdbTableInformation, "history_segment"},
                                      std::pair{kYdbTableAudit, "audit_segment"}}) {
      int32_t segment = -1;
      const uint8_t* image = nullptr;
      uint64_t size = 0;
      Check(reader.ReadTable(table, segment, &image, &size) == 1, std::string("reading ") + name);
      Seed("ydb_format_fuzz", name, std::span<const uint8_t>(image, size));
      reader.FreeTable(image);
    }
    reader.Close(true);
    Seed("ydb_format_fuzz", "history_record", newestHistory);
  }

  // Logins, port tables (names, the write-access list, the merge map) and
  // pairings.
  {
    SeedDatabase db("settings.ydb", kYdbCurrentPrefix,
                    CurrentTables({{kYdbTableSecurity, 1}, {kYdbTablePorts, 3}, {kYdbTablePair, 1}}));
    SecurityObject login(7);
    db.Insert(kYdbTableSecurity, login.ToBytes());
    PortMappings tcp(kPortMapTcpPorts);
    tcp.Add({8080, "Proxy", true, false}, false);
    tcp.Add({443, "Secure web", false, true}, false);
    db.Insert(kYdbTablePorts, tcp.ToBytes());
    PortMappings access(kPortMapWriteAccess);
    access.Add({1, "console1", false, false}, false);
    db.Insert(kYdbTablePorts, access.ToBytes());
    MergeMappings merge;
    merge.SetEntry(0, 100, 101);
    db.Insert(kYdbTablePorts, merge.ToBytes());
    Pairings pairs(kPairingsKindPairs);
    Pairings::Add(&pairs, 100, false, 4, 10);
    Pairings::Add(&pairs, 5, true, 4, 10);
    db.Insert(kYdbTablePair, pairs.ToBytes());
    Seed("ydb_records_fuzz", "settings.ydb", db.Save());
  }

  // An older generation's names ("Pmk 5: "), with its smaller set of tables.
  {
    SeedDatabase db("older.ydb", YdbGenerationPrefix(2),
                    {Small(kYdbTableTracking, 0), Small(kYdbTableMeta, 0), Small(kYdbTableDynamicData, 1),
                     Small(kYdbTableDomainData, 0), Small(kYdbTablePorts, 0), Small(kYdbTableMonitors, 0),
                     Small(kYdbTableEvents, 0), Small(kYdbTableInformation, 0)});
    db.Insert(2, Node(1, 1, "legacy-server", 0xFFFF).ToBytes());
    Seed("ydb_records_fuzz", "older.ydb", db.Save());
  }
}

// ---- commit files ----

// A database file whose header names `identity` (the engine draws a new
// identity for every database it makes, and the fuzz model's is fixed): the
// database a console that commits against that identity has mounted. Made
// once per identity.
std::string DatabaseOfIdentity(uint64_t identity) {
  const std::string name = "identity_" + std::to_string(identity) + ".ydb";
  if (fs::exists(gWork / name)) return (gWork / name).string();
  SeedDatabase db(name, qv::kYdbCurrentPrefix, CurrentTables());
  db.Save();
  std::fstream file(db.Path(), std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(offsetof(qv::YDB_FileHeader, databaseIdentity));
  file.write(reinterpret_cast<const char*>(&identity), sizeof identity);
  Check(static_cast<bool>(file), "naming the identity of " + db.Path().string());
  return db.Path().string();
}

// The model as mounted from the database of `identity`: each record it
// commits from now on follows a "_Database" record naming that database.
void MountedOn(qv::EngineData& model, uint64_t identity) {
  model.location.databasePath = DatabaseOfIdentity(identity);
  model.databaseIdentity = identity;
}

// Commits what `commit` does from a console's model into a fresh commit
// file, and takes that file as a seed. The model names no database (an
// older console's records) until `commit` mounts it on one (MountedOn).
template <typename Commit>
void CommitSeed(const std::string& name, Commit commit) {
  qv::EngineData model;
  qv::fuzz::FillCommitModel(model);
  model.databaseIdentity = 0;
  model.senderName = "console1";
  model.location.commitFile = (gWork / (name + "_commit.bdat")).string();
  fs::remove(model.location.commitFile);
  commit(model);
  Seed("commit_file_fuzz", name, ReadAll(model.location.commitFile));
}

// The changes a console makes to the fuzz model's lists and values: a node's
// and a domain's monitor and response ids and the pairings as id deltas
// (what it added and removed), a node's values and a domain's deletion as
// field marks (the fields it changed).
void CommitListAndValueChanges(qv::EngineData& m) {
  using namespace qv;
  DynamicData* node = m.FindNode(nullptr, fuzz::kModelDeviceIds[0], true);
  const std::vector<int16_t> monitors(std::begin(node->monitorIds), std::end(node->monitorIds));
  const std::vector<int16_t> responses(std::begin(node->responseIds), std::end(node->responseIds));
  node->AddMonitorId(fuzz::kModelMonitorId);
  node->AddResponseId(fuzz::kModelResponseId);
  IdDelta nodeDelta;
  AppendListDelta(nodeDelta, IdDeltaList::kMonitors, monitors, node->monitorIds);
  AppendListDelta(nodeDelta, IdDeltaList::kResponses, responses, node->responseIds);
  Check(CommitNodeMonitorChange(m, *node, nodeDelta) > 0, "committing a node's id delta");

  DomainWorkGroup* domain = m.FindDomain(fuzz::kModelDomainIds[0]);
  domain->AddMonitorId(fuzz::kModelMonitorId);
  const std::vector<int16_t> domainMonitors(std::begin(domain->monitorIds), std::end(domain->monitorIds));
  domain->RemoveMonitorId(fuzz::kModelMonitorId);
  IdDelta domainDelta;
  AppendListDelta(domainDelta, IdDeltaList::kMonitors, domainMonitors, domain->monitorIds);
  Check(CommitDomainMonitorChange(m, *domain, domainDelta) > 0, "committing a domain's id delta");

  const std::vector<Pairing> read = UsedPairings(m.PairingChain());
  Pairings::Add(&m.EnsurePairingChain(), static_cast<int32_t>(fuzz::kModelDeviceIds[1]), false,
                fuzz::kModelResponseId, fuzz::kModelMonitorId);
  Check(CommitPairingChange(m, read) > 0, "committing a pairing delta");

  const auto before = NodeValuesPayload(*node);
  node->SetDescription("Rack 4");
  const auto after = NodeValuesPayload(*node);
  const std::optional<FieldMark> mark = ComputeFieldMark(kCommitNodeValues, after, {before});
  Check(mark && !mark->empty(), "marking a node's changed values");
  Check(m.AppendCommitRecord(kCommitNodeValues, after, &*mark) > 0, "committing a node's marked values");
  Check(m.DeleteDomain(fuzz::kModelDomainIds[1], true) == 1 && m.LastCommitResult() > 0,
        "committing a domain's deletion");
}

void CommitSeeds() {
  using namespace qv;
  using qv::fuzz::kModelDeviceIds;
  using qv::fuzz::kModelDomainIds;

  CommitSeed("node_and_domain_settings", [](EngineData& m) {
    DynamicData* node = m.FindNode(nullptr, kModelDeviceIds[0], true);
    node->AddMonitorId(fuzz::kModelMonitorId);
    node->AddResponseId(fuzz::kModelResponseId);
    Check(qv::test::CommitWholeNodeMonitors(m, *node) > 0, "committing node monitors");
    m.AppendCommitRecord(kCommitNodeValues, NodeValuesPayload(*node));
    m.AppendCommitRecord(kCommitNodeValues2, NodeValues2Payload(*node));
    m.AppendCommitRecord(kCommitNodeSla, NodeSlaPayload(*node));
    DomainWorkGroup* domain = m.FindDomain(kModelDomainIds[0]);
    qv::test::CommitWholeDomainMonitors(m, *domain);
    m.AppendCommitRecord(kCommitDomainValues, DomainValuesPayload(*domain));
    domain->SetCustomSuffix("corp.example");
    m.AppendCommitRecord(kCommitDomainSuffix, DomainSuffixPayload(*domain));
  });

  CommitSeed("engine_and_tables", [](EngineData& m) {
    const auto store = m.store.Bytes();
    for (const EngineSection& section : {kEngineSection, kEngineSection2, kEngineSection3}) {
      m.AppendCommitRecord(section.kind, store.subspan(section.offset, section.size));
    }
    m.CommitPortMapping({8080, "Proxy", true, false}, kPortMapTcpPorts);
    m.CommitPortMapping({1, "host-a", false, false}, 1);
    m.CommitPortMapping({1, "console1", false, false}, kPortMapWriteAccess);
    EventKey key{};
    key.monitorId = fuzz::kModelMonitorId;
    m.AppendCommitRecord(kCommitEventState, EventStatePayload(key, true));
  });

  CommitSeed("objects", [](EngineData& m) {
    MonitorObject* monitor = m.FindMonitor(fuzz::kModelMonitorId, false, false, true);
    m.AppendCommitRecord(kCommitMonitor, monitor->ToBytes());
    MonitorObject created;
    created.Image().id = 11;
    created.Image().kind = kMonitorKindPort;
    created.Image().revision = 1;
    m.AppendCommitRecord(kCommitMonitor, created.ToBytes());
    m.AppendCommitRecord(kCommitResponse, m.FindResponse(fuzz::kModelResponseId, true)->ToBytes());
    m.AppendCommitRecord(kCommitLogin, SecurityObject(fuzz::kModelLoginId + 1).ToBytes());
  });

  CommitSeed("pairings_and_mail", [](EngineData& m) {
    Pairings::Add(m.PairingChain(), static_cast<int32_t>(kModelDeviceIds[0]), false, fuzz::kModelResponseId,
                  fuzz::kModelMonitorId);
    qv::test::CommitWholePairings(m);
    PairingTextEntry* entry = Pairings::AddText(m.AddressTable(), kModelDeviceIds[1], false, "ops@corp.example");
    Check(entry != nullptr, "adding an address");
    m.AppendCommitRecord(kCommitEmail, EmailPayload(*entry));
  });

  CommitSeed("merges", [](EngineData& m) {
    m.AppendCommitRecord(kCommitMerge, MergePayload(0, kModelDeviceIds[0], kModelDeviceIds[1]));
    m.AppendCommitRecord(kCommitMerge,
                         MergePayload(1, static_cast<uint32_t>(kModelDomainIds[0]),
                                      static_cast<uint32_t>(kModelDomainIds[1])));
  });

  // A file whose last record was cut short by a crash during an append.
  CommitSeed("cut_short", [](EngineData& m) {
    m.AppendCommitRecord(kCommitEngineB, std::vector<uint8_t>{1, 2});
    m.AppendCommitRecord(kCommitMerge, MergePayload(0, kModelDeviceIds[0], kModelDeviceIds[1]));
    fs::resize_file(m.location.commitFile, fs::file_size(m.location.commitFile) - 5);
  });

  // A console that mounted the fuzz model's database: each record follows a
  // "_Database" record naming it, and applies.
  CommitSeed("this_database", [](EngineData& m) {
    MountedOn(m, fuzz::kModelDatabaseIdentity);
    CommitListAndValueChanges(m);
    m.AppendCommitRecord(kCommitMerge, MergePayload(0, kModelDeviceIds[0], kModelDeviceIds[1]));
  });

  // The same changes made against another database that stood at the path
  // before the model's replaced it: refused, every one. A change made
  // against the model's database follows and applies.
  CommitSeed("another_database", [](EngineData& m) {
    MountedOn(m, fuzz::kOtherDatabaseIdentity);
    CommitListAndValueChanges(m);
    MountedOn(m, fuzz::kModelDatabaseIdentity);
    m.AppendCommitRecord(kCommitMerge, MergePayload(0, kModelDeviceIds[0], kModelDeviceIds[1]));
  });

  // Damaged trailers from a console of the model's database: an id delta
  // naming an id no list holds, a delta whose magic is damaged, a field
  // mark reaching past its payload. A whole record after them applies.
  CommitSeed("damaged_trailers", [](EngineData& m) {
    MountedOn(m, fuzz::kModelDatabaseIdentity);
    const DynamicData* node = m.FindNode(nullptr, kModelDeviceIds[0], true);
    const IdDelta outOfRange{{IdDeltaList::kMonitors, true, -7, {}}};
    Check(CommitNodeMonitorChange(m, *node, outOfRange) > 0, "committing a delta out of range");
    const auto payload = NodeMonitorsPayload(*node);
    std::vector<uint8_t> bytes(payload.begin(), payload.end());
    std::vector<uint8_t> delta = EncodeIdDelta({{IdDeltaList::kResponses, false, fuzz::kModelResponseId, {}}});
    delta[3] = 'X';  // "QVIX"
    bytes.insert(bytes.end(), delta.begin(), delta.end());
    Check(m.AppendCommitRecord(kCommitNodeMonitors, bytes) > 0, "committing a delta with a damaged magic");
    const FieldMark past{{static_cast<uint16_t>(kNodeValuesPayloadSize - 2), 8, WholeFieldBits(8)}};
    Check(m.AppendCommitRecord(kCommitNodeValues, NodeValuesPayload(*node), &past) > 0,
          "committing a mark past its payload");
    m.AppendCommitRecord(kCommitMerge, MergePayload(0, kModelDeviceIds[0], kModelDeviceIds[1]));
  });
}

// ---- device lists ----

std::string Replace(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

void DeviceListSeeds() {
  const std::string folder = (gWork / "lists").string();
  fs::create_directories(folder);
  const auto fill = [](qv::DeviceListControl& list) {
    list.SetDescription("Branch office");
    list.SetScanDelay(30);
    list.SetComments("# kept by the network team");
    list.AddEntry("server-1", "File server", false, qv::kNoPreferredDeviceType);
    list.AddEntry("pc-2", "", true, 2);
    list.AddEntry("10.0.0.7", "Printer, 2nd floor", true, qv::kNoPreferredDeviceType);
  };

  for (const int kind : {2, 1}) {
    qv::DeviceListControl list;
    list.SetFileKind(kind);
    list.MakeFileName(kind == 2 ? "office" : "lab");
    list.SetDirectoryIfEmpty(folder);
    fill(list);
    Check(list.Save() == 1, "saving " + list.FullPath());
    const auto bytes = ReadAll(list.FullPath());
    Seed("device_list_text_fuzz", list.FileName(), bytes);
    if (kind == 2) {
      // The same list with the line ends other editors leave.
      const std::string text(bytes.begin(), bytes.end());
      Seed("device_list_text_fuzz", "qv2_pc_office_lf.txt", Replace(text, "\r\n", "\n"));
      Seed("device_list_text_fuzz", "qv2_pc_office_cr.txt", Replace(text, "\r\n", "\r"));
    }
  }

  qv::DeviceListControl list;
  list.SetFileKind(0);
  list.MakeFileName("datacenter");
  list.SetListName("Data center");
  list.SetDirectoryIfEmpty(folder);
  fill(list);
  Check(list.Save() == 1, "saving " + list.FullPath());
  Seed("device_list_xml_fuzz", list.FileName(), ReadAll(list.FullPath()));
}

// ---- registry values ----

void RegistryValueSeeds() {
  qv::RegistryValues values;
  values.Set("DataPath", qv::RegistryValue::String("/var/lib/quorvantis"));
  values.Set("Banner", qv::RegistryValue::String(" 100% ready\tnow "));
  values.Set("Scan Interval", qv::RegistryValue::Int32(-15));
  values.Set("Counter", qv::RegistryValue::Int64(-9007199254740993LL));
  values.Set("Key=Blob", qv::RegistryValue::Binary({0x00, 0x7F, 0xFF, 0x25}));
  values.Set("LastRun", qv::RegistryValue::DateTimeDays(45678.541666666664));
  Seed("registry_values_fuzz", "service.values", qv::EncodeRegistryValues(values));
  Seed("registry_values_fuzz", "empty.values", qv::EncodeRegistryValues(qv::RegistryValues{}));
}

// ---- news file and port list (docs/news_file.md) ----

void NewsSeeds() {
  Seed("news_xml_fuzz", "kxsoftware.xml",
       "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
       "<kxsoftware>\n"
       "  <Quorvantis>\n"
       "    <News><Date>46000</Date><Headline>Release 7.22 is out</Headline>"
       "<Text>Faster scans &amp; fewer <![CDATA[<surprises>]]></Text>"
       "<Link>https://news.invalid/722</Link></News>\n"
       "    <NewsFile>https://news.invalid/news/kxsoftware.xml</NewsFile>\n"
       "    <ReleaseNotes><b>Notes</b></ReleaseNotes>\n"
       "    <VersionMajor>7</VersionMajor>\n"
       "    <VersionMinor>22 (build 5)</VersionMinor>\n"
       "    <WebLinkMain>https://news.invalid/</WebLinkMain>\n"
       "    <WebLinkOrder>https://news.invalid/order</WebLinkOrder>\n"
       "    <PortFile>https://news.invalid/ports.xml<PortRelease>5</PortRelease></PortFile>\n"
       "  </Quorvantis>\n"
       "  <Pelmorik><News><Date>-1</Date><Headline>Older</Headline><Text/></News></Pelmorik>\n"
       "</kxsoftware>\n");
  Seed("news_xml_fuzz", "more_news.xml",
       "<news>\n"
       "  <News><Date>45999</Date><Headline>Maintenance</Headline><Text>Saturday</Text></News>\n"
       "  <News><Date>2147483648</Date><Headline>Far ahead</Headline></News>\n"
       "</news>\n");
  Seed("port_list_xml_fuzz", "ports.xml",
       "<?xml version=\"1.0\"?>\n"
       "<ports>\n"
       "  <Port>8080<Name>Proxy</Name></Port>\n"
       "  <Port> 443 <Name>Secure web</Name></Port>\n"
       "  <Port>70000<Name>Out of range</Name></Port>\n"
       "  <Port>22<Name></Name></Port>\n"
       "</ports>\n");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: fuzz_seed_corpus CORPUS\n");
    return 2;
  }
  gCorpus = argv[1];
  gWork = fs::temp_directory_path() / ("qv-fuzz-seeds-" + std::to_string(::getpid()));
  fs::remove_all(gWork);
  fs::create_directories(gWork);
  DatabaseSeeds();
  CommitSeeds();
  DeviceListSeeds();
  RegistryValueSeeds();
  NewsSeeds();
  fs::remove_all(gWork);
  return 0;
}
