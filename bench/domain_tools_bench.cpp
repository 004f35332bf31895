// The domains window's fills over a large model: 1,000 domains, 50,000
// devices and 100,000 users held by a console's settings object.
//
// Figures, each the best of the rounds:
//  - tree_ms: FillDomainTree (every domain with its online members counted
//    in one walk over the nodes, the rows built), against tree_plain_ms: a
//    plain pass in the same run that walks the same nodes counting online
//    members per domain in an array and builds each domain's caption as a
//    string; ratio_tree = tree / plain (goal within 3);
//  - members_ms: FillMembers and the member tree of the largest domain,
//    against members_plain_ms: a plain walk over the nodes picking the
//    domain's members and building their display names; ratio_members
//    (goal within 3);
//  - show_list_ms: the device list editor's ShowList of a list of 5,000
//    entries (saved to and loaded from a scratch folder, names in another
//    case than the model's, every fifth one unknown) over the model's
//    devices, against show_list_plain_ms: a plain pass that builds one name
//    map of the devices (the first live device of each name, ASCII case
//    ignored) and the same three texts per entry as strings, without rows;
//    ratio_show_list (goal within 3);
//  - wildcard_ms: the address tracker's search for "10.0.*.*" over a real
//    database of 10,000 devices, each with a chain of 20 identity blocks
//    (the live one and 19 stored), mounted by a settings object of its own
//    and read block by block through its mount thread, walked in the
//    window's slices of 16 devices, against wildcard_plain_ms: a plain pass
//    that reads the same stored blocks with YDB_DataBaseEngine::ReadRecord
//    from the database opened by itself and counts the matching ones;
//    ratio_wildcard (goal within 2);
//  - abort_ms: an abort requested as a slice begins, halfway through the
//    search: the slice under way ends, then the search stops and is idle
//    (the worst of the rounds).
//
// Run: build/bench/domain_tools_bench [rounds]  (default 3). Smaller
// models: QV_BENCH_DEVICES, QV_BENCH_USERS, QV_BENCH_DOMAINS,
// QV_BENCH_LIST_ENTRIES, QV_BENCH_TRACKED.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_files.h"
#include "bench/bench_mount.h"
#include "platform/date_time.h"
#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "common/base/time_tag.h"
#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "common/model/engine_data.h"
#include "common/records/device_list.h"
#include "common/records/engine_data_store.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "console/domains/domain_information.h"
#include "console/domains/domain_tree.h"
#include "console/framework/client_setup_data.h"
#include "console/device_lists/device_list_editor.h"
#include "console/framework/row_tree.h"
#include "console/tracker/address_tracker.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

int EnvOr(const char* name, int fallback) {
  const char* text = std::getenv(name);
  const int value = text != nullptr ? std::atoi(text) : 0;
  return value > 0 ? value : fallback;
}

void FillModel(qv::EngineData& model, int domains, int devices, int users) {
  for (int d = 1; d <= domains; ++d) {
    auto domain = std::make_unique<qv::DomainWorkGroup>("domain" + std::to_string(d), static_cast<int16_t>(d), nullptr);
    if (d % 3 == 0) domain->flags |= qv::kDwgUserDefined;
    model.AppendDomain(std::move(domain));
  }
  const auto add = [&](int i, uint8_t type, const std::string& name) {
    auto node = std::make_unique<qv::DynamicData>(type);
    node->recordId = static_cast<uint32_t>(i + 1);
    node->SetName(name);
    // Domain 1 holds a tenth of everything; the rest spread.
    node->basic.domainId = static_cast<uint16_t>(i % 10 == 0 ? 1 : 1 + i % domains);
    node->basic.pingResult = i % 4 == 0 ? 0x8001 : 1;
    model.AppendNode(std::move(node));
  };
  for (int i = 0; i < devices; ++i) add(i, static_cast<uint8_t>(1 + i % 12), "pc" + std::to_string(i));
  for (int i = 0; i < users; ++i) add(devices + i, 0, "user" + std::to_string(i));
}

// A list of `entries` names, every fifth one unknown to the model, the rest
// devices of the model in upper case (the editor ignores ASCII case).
std::string SaveList(const std::string& folder, int entries, int devices) {
  qv::DeviceListControl list;
  list.SetListName("bench");
  list.SetDirectoryIfEmpty(folder);
  list.MakeFileName("Bench");
  list.SetDescription("Benchmark list");
  list.SetDefaultDeviceType(1);
  for (int i = 0; i < entries; ++i) {
    const int device = static_cast<int>((static_cast<int64_t>(i) * 7919) % devices);
    const std::string name = i % 5 == 4 ? "absent" + std::to_string(i) : "PC" + std::to_string(device);
    list.AddEntry(name, "entry " + std::to_string(i), false, qv::kNoPreferredDeviceType);
  }
  return list.Save() > 0 ? "Bench_QV.xml" : "";
}

// The texts ShowList shows, built without rows: one name map per pass.
std::size_t PlainShowList(const qv::EngineData& model, const qv::DeviceListControl& list) {
  std::unordered_map<std::string, const qv::DynamicData*> devices;
  for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
    if (!n->IsDeleted()) devices.emplace(qv::TextTools::ToLowerAscii(n->Name()), n);
  }
  std::vector<std::string> texts;
  for (const qv::DeviceListEntry* entry : list.Entries()) {
    if (entry->deleted != 0) continue;
    std::string domainText;
    const auto found = devices.find(qv::TextTools::ToLowerAscii(entry->Name()));
    if (found != devices.end()) {
      if (const qv::DomainWorkGroup* d = model.FindDomain(static_cast<int16_t>(found->second->basic.domainId))) {
        domainText = d->FullName();
      }
    }
    texts.push_back(entry->Name());
    texts.push_back(std::move(domainText));
    texts.push_back(entry->Description());
  }
  return texts.size();
}

constexpr int kBlocks = 20;       // identity blocks per device, the live one included
constexpr int kSlice = 16;        // devices per slice, as the tracker window walks
constexpr uint32_t kWildcard = 0x0A000000u;  // 10.0.*.*
constexpr uint32_t kWildcardMask = 0xFFFF0000u;

// The database of the tracker: `devices` devices, each with kBlocks
// identity blocks a day apart; every third block of a device holds an
// address outside 10.0.*.*, the others the device's own address of the
// period (it changes every fifth block).
bool WriteTrackedDatabase(const std::string& path, int devices) {
  qv::YDB_DataBaseEngine engine;
  if (qv::CreateStandardDatabase(engine, path, {}) <= 0) return false;
  const double now = qv::DateTime::Now().Value();
  const auto day = [now](int k) { return qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(now - 0.5 - (kBlocks - k)))); };
  for (int i = 0; i < devices; ++i) {
    qv::DynamicData device(1);
    device.recordId = device.basic.recordId = static_cast<uint32_t>(i + 1);
    device.basic.domainId = 0xFFFF;
    device.basic.pingResult = i % 4 == 0 ? 0x8001 : 1;
    device.SetName("pc-" + std::to_string(i));
    device.firstSeen = day(0);
    uint64_t previous = 0;
    for (int k = 0; k < kBlocks; ++k) {
      device.plus.identity.recorded = day(k);
      device.plus.identity.ipv4 = k % 3 == 2 ? 0xC0A80000u + static_cast<uint32_t>(i % 65536)
                                             : kWildcard + static_cast<uint32_t>((i + k / 5 * 2503) % 65536);
      device.plus.trackingLocator = previous;
      if (k + 1 == kBlocks) break;  // the live block
      qv::DynamicDataPlus plus = device.plus;
      const int64_t at = engine.InsertRecord(qv::kYdbTableTracking, &plus, sizeof plus);
      if (at <= 0) return false;
      previous = static_cast<uint64_t>(at);
    }
    device.trackingCount = kBlocks - 1;
    auto bytes = device.ToBytes();
    if (engine.InsertRecord(qv::kYdbTableDynamicData, bytes.data(), bytes.size()) <= 0) return false;
  }
  qv::EngineDataStore store;
  store.SetDefaults();
  store.scansPerformed = kBlocks;
  store.trackingRecordCount = static_cast<uint32_t>(devices * (kBlocks - 1));
  store.firstScan = now - kBlocks - 1;
  store.lastScan = now;
  store.lastScanTimeTag = qv::TimeTag::Pack(qv::DateTime(now));
  return qv::bench::WriteSettingsAndClose(engine, store);
}

// Reads every device's stored blocks with the engine's own reader (opened
// before the clock starts, as the mount thread holds it open) and counts
// the blocks in 10.0.*.*; answers the time, -1 when a read failed.
double PlainWildcard(const std::string& path, const qv::EngineData& model, std::size_t& matches) {
  qv::YDB_DataBaseEngine engine;
  if (engine.Open(path, false) != 1) return -1;
  const Clock::time_point start = Clock::now();
  for (const qv::DynamicData* d = model.FirstDevice(); d != nullptr; d = d->Next()) {
    if ((d->plus.identity.ipv4 & kWildcardMask) == kWildcard) ++matches;
    for (uint64_t at = d->plus.trackingLocator; at != 0;) {
      qv::DynamicDataPlus block;
      if (engine.ReadRecord(&block, sizeof block, at) <= 0) return -1;
      if ((block.identity.ipv4 & kWildcardMask) == kWildcard) ++matches;
      at = block.trackingLocator;
    }
  }
  const double ms = Ms(start);
  engine.Close(true);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int domains = EnvOr("QV_BENCH_DOMAINS", 1000);
  const int devices = EnvOr("QV_BENCH_DEVICES", 50000);
  const int users = EnvOr("QV_BENCH_USERS", 100000);
  qv::ClientSetupOptions options;
  options.servicePolling = false;
  qv::ClientSetupData settings(nullptr, options);
  qv::EngineData& model = settings.ModelRef();
  FillModel(model, domains, devices, users);

  double tree = 1e300, treePlain = 1e300, members = 1e300, membersPlain = 1e300;
  std::size_t rows = 0, memberRows = 0, sink = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::RowTree rowTree;
    auto start = Clock::now();
    qv::FillDomainTree(rowTree, model, 0xFFFFFFFFu, 0);
    tree = std::min(tree, Ms(start));
    rows = rowTree.Size();

    start = Clock::now();
    std::vector<int> online(65536, 0);
    for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
      if ((n->basic.pingResult & 0x8000) == 0) ++online[n->basic.domainId];
    }
    for (const qv::DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) {
      if ((n->basic.pingResult & 0x8000) == 0) ++online[n->basic.domainId];
    }
    std::vector<std::string> captions;
    for (const qv::DomainWorkGroup* d = model.FirstDomain(); d != nullptr; d = d->Next()) {
      captions.push_back(d->FullName() + (online[static_cast<uint16_t>(d->id)] > 0 ? "+" : "-"));
    }
    treePlain = std::min(treePlain, Ms(start));
    sink += captions.size();

    qv::DomainInformation info(settings);
    info.Select(1);
    qv::RowTree memberTree;
    start = Clock::now();
    info.FillMembers();
    info.FillMemberTree(memberTree, qv::MemberFilter::kAll);
    members = std::min(members, Ms(start));
    memberRows = memberTree.Size();

    start = Clock::now();
    std::vector<std::string> names;
    for (const qv::DynamicData* n = model.FirstDevice(); n != nullptr; n = n->Next()) {
      if (n->basic.domainId == 1 && n->basic.deviceType <= 28) names.push_back(qv::Utf16ToUtf8(n->DisplayName(1)));
    }
    for (const qv::DynamicData* n = model.FirstUser(); n != nullptr; n = n->Next()) {
      if (n->basic.domainId == 1) names.push_back(qv::Utf16ToUtf8(n->DisplayName(1)));
    }
    membersPlain = std::min(membersPlain, Ms(start));
    sink += names.size();
  }
  std::printf("domains=%d devices=%d users=%d rounds=%d\n", domains, devices, users, rounds);
  std::printf("tree_ms=%.2f tree_plain_ms=%.2f ratio_tree=%.2f rows=%zu\n", tree, treePlain, tree / treePlain, rows);
  std::printf("members_ms=%.2f members_plain_ms=%.2f ratio_members=%.2f rows=%zu\n", members, membersPlain,
              members / membersPlain, memberRows);

  // The device list editor's overview.
  const int listEntries = EnvOr("QV_BENCH_LIST_ENTRIES", 5000);
  const std::filesystem::path folder = qv::bench::BenchFolder("domain_tools_bench");
  ::setenv("QUORVANTIS_HOME", folder.c_str(), 1);
  const std::string lists = (folder / "lists").string();
  std::filesystem::create_directories(lists);
  if (SaveList(lists, listEntries, devices).empty()) {
    std::fprintf(stderr, "domain_tools_bench: the device list could not be saved\n");
    return 1;
  }
  qv::DeviceListEditor editor(&model);
  if (editor.LoadLists(lists, true, false, false) != 1) {
    std::fprintf(stderr, "domain_tools_bench: the device list did not load\n");
    return 1;
  }
  qv::DeviceListControl* list = editor.Lists()[0].get();
  double showList = 1e300, showListPlain = 1e300;
  std::size_t listRows = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::RowTree listTree;
    auto start = Clock::now();
    editor.ShowList(listTree, list);
    showList = std::min(showList, Ms(start));
    listRows = listTree.Size();
    start = Clock::now();
    sink += PlainShowList(model, *list);
    showListPlain = std::min(showListPlain, Ms(start));
  }
  std::printf("list_entries=%d show_list_ms=%.2f show_list_plain_ms=%.2f ratio_show_list=%.2f rows=%zu\n", listEntries,
              showList, showListPlain, showList / showListPlain, listRows);

  // The address tracker over a database of its own.
  const int tracked = EnvOr("QV_BENCH_TRACKED", 10000);
  const std::string path = (folder / "tracked.ydb").string();
  if (!WriteTrackedDatabase(path, tracked)) {
    std::fprintf(stderr, "domain_tools_bench: the tracker's database could not be written\n");
    return 1;
  }
  qv::ClientSetupData trackerSettings(nullptr, options);
  if (!qv::bench::Mounted(trackerSettings, path).IsMounted() || trackerSettings.Model() == nullptr) {
    std::fprintf(stderr, "domain_tools_bench: the tracker's database did not mount\n");
    return 1;
  }
  auto search = qv::ParseAddressSearch("10.0.*.*", false, nullptr);
  search->from = qv::TimeTag::FromRaw(qv::TimeTag::Pack(qv::DateTime(trackerSettings.Model()->store.firstScan)));
  search->audits = false;
  double wildcard = 1e300, wildcardPlain = 1e300, abortMs = 0;
  int found = 0, reads = 0, left = 0;
  std::size_t plainMatches = 0;
  for (int round = 0; round < rounds; ++round) {
    qv::AddressTracker tracker(trackerSettings);
    auto start = Clock::now();
    tracker.Start(*search);
    while (tracker.Step(kSlice)) {
    }
    wildcard = std::min(wildcard, Ms(start));
    found = tracker.Total();
    reads = tracker.Reads();

    plainMatches = 0;
    const double plain = PlainWildcard(path, *trackerSettings.Model(), plainMatches);
    if (plain < 0) {
      std::fprintf(stderr, "domain_tools_bench: the plain pass could not read the database\n");
      return 1;
    }
    wildcardPlain = std::min(wildcardPlain, plain);

    // Abort halfway: requested as a slice begins, seen when it ends.
    qv::AddressTracker aborted(trackerSettings);
    aborted.Start(*search);
    while (aborted.DevicesLeft() > tracked / 2 && aborted.Step(kSlice)) {
    }
    start = Clock::now();
    aborted.Step(kSlice);
    aborted.Stop();
    aborted.Step(kSlice);
    if (aborted.Running()) return 1;
    abortMs = std::max(abortMs, Ms(start));
    left = aborted.DevicesLeft();
  }
  std::printf("tracked=%d blocks=%d wildcard_ms=%.2f wildcard_plain_ms=%.2f ratio_wildcard=%.2f devices=%d reads=%d "
              "plain_matches=%zu\n",
              tracked, kBlocks, wildcard, wildcardPlain, wildcard / wildcardPlain, found, reads, plainMatches);
  std::printf("abort_ms=%.3f devices_left=%d\n", abortMs, left);
  std::printf("sink=%zu\n", sink);
  trackerSettings.Shutdown(true);
  settings.Shutdown(true);
  return 0;
}
