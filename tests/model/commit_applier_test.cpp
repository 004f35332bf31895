#include "common/model/commit_applier.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>

#include "common/base/id_list.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_id_delta.h"
#include "common/model/id_list_commits.h"
#include "common/model/commit_file_reader.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "platform/forwarding_file_system.h"
#include "tests/support/file_contents.h"
#include "tests/support/temp_home.h"
#include "tests/support/whole_list_commits.h"

namespace qv {
namespace {

constexpr std::int16_t kCorp = 3;

void Scramble(void* record, std::size_t from, std::size_t to, std::uint32_t seed) {
  auto* bytes = static_cast<std::uint8_t*>(record);
  for (std::size_t i = from; i < to; ++i) {
    seed = seed * 1103515245u + 12345u;
    bytes[i] = static_cast<std::uint8_t>(seed >> 16);
  }
}

bool SameBytes(const void* a, const void* b, std::size_t from, std::size_t to) {
  return std::memcmp(static_cast<const std::uint8_t*>(a) + from, static_cast<const std::uint8_t*>(b) + from, to - from) ==
         0;
}

// The same starting model on both sides; `locatorBase` tells the two apart
// where the receiver must keep its own bytes.
void Populate(EngineData& m, std::uint64_t locatorBase) {
  m.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  m.store.highestRecordId = 200;
  auto corp = std::make_unique<DomainWorkGroup>("corp", kCorp, nullptr);
  corp->locator = locatorBase + 1;
  corp->optionsA |= kDwgOptionInheritMonitors;
  corp->optionsB |= kDwgOptionBInheritResponses;
  m.AppendDomain(std::move(corp));
  m.AppendDomain(std::make_unique<DomainWorkGroup>("branch", 4, nullptr));
  for (std::uint32_t id : {100u, 101u, 200u}) {
    auto node = std::make_unique<DynamicData>(id == 200 ? 0 : 1);
    node->locator = locatorBase + id;
    node->recordId = id;
    node->basic.recordId = id;
    node->basic.domainId = kCorp;
    node->SetName("n" + std::to_string(id));
    m.AppendNode(std::move(node));
  }
  auto monitor = std::make_unique<MonitorObject>();
  monitor->Image().locator = locatorBase + 10;
  std::memset(monitor->Image().unsettled8, static_cast<int>(locatorBase & 0xFF), 8);
  monitor->Image().id = 10;
  monitor->Image().kind = kMonitorKindPort;
  monitor->Image().revision = 3;
  monitor->SetName("Web");
  m.InsertMonitorAtHead(std::move(monitor));
  auto response = std::make_unique<ResponseObject>();
  response->Image().locator = locatorBase + 4;
  response->Image().id = 4;
  response->Image().kind = kResponseKindMail;
  response->Image().revision = 2;
  m.InsertResponseAtHead(std::move(response));
  auto login = std::make_unique<SecurityObject>(200);
  login->locator = 0x4000;
  m.AddLogin(std::move(login));
  m.PairingChain()->Image().locator = locatorBase + 77;
}

struct ApplierFixture : ::testing::Test {
  test::TempFolder folder;
  EngineData sender;
  EngineData receiver;
  std::string log;

  ApplierFixture() {
    sender.senderName = "console1";
    sender.location.commitFile = (folder.Path() / "db_commit.bdat").string();
    sender.location.secondCommitFile = (folder.Path() / "db_2commit.bdat").string();
    receiver.location = sender.location;
    Populate(sender, 0x1000);
    Populate(receiver, 0x2000);
  }
  int Apply() { return ApplyCommitFile(receiver, true, &log); }
  DynamicData* Node(EngineData& m, std::uint32_t id) { return m.FindNode(nullptr, id, true); }
  void WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<std::uint8_t> Record(std::string_view kind, std::string_view who, std::vector<std::uint8_t> payload) {
    return BuildCommitRecord(kind, who, payload);
  }
};

TEST_F(ApplierFixture, ResultCodes) {
  const std::string& path = receiver.location.commitFile;
  EXPECT_EQ(Apply(), kCommitApplyMissing);
  EXPECT_NE(log.find("Commit file (" + path + ") not found."), std::string::npos) << log;

  WriteFile(path, std::vector<std::uint8_t>(48, 0));
  EXPECT_EQ(Apply(), kCommitApplyTooShort);
  std::filesystem::remove(path);

  WriteFile(path, Record("Nothing", "c", {7}));  // 49 bytes, unknown kind
  EXPECT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_EQ(receiver.commitCounter, 0u);
  std::filesystem::remove(path);

  std::vector<std::uint8_t> engineB = {0x11, 0x12};
  WriteFile(path, Record("_EngineB", "c", engineB));
  EXPECT_EQ(Apply(), kCommitApplyComplete);
  auto truncated = Record("_EngineC", "c", std::vector<std::uint8_t>(16, 1));
  truncated.resize(truncated.size() - 1);
  WriteFile(path, truncated);
  log.clear();
  EXPECT_EQ(Apply(), kCommitApplyTruncated);
  EXPECT_EQ(receiver.store.section2Carried222, 0x11);  // the record before stays applied
  EXPECT_EQ(receiver.store.rediscoverMinutes, sender.store.rediscoverMinutes);
  EXPECT_NE(log.find(" bytes to commit. "), std::string::npos);

  std::filesystem::remove(path);
  WriteFile(path, Record("_EngineB", "c", engineB));
  WriteFile(path, std::vector<std::uint8_t>(30, 0));  // a head cut short
  EXPECT_EQ(Apply(), kCommitApplyTruncated);
  auto negative = Record("_EngineB", "c", engineB);
  const std::int32_t minus = -5;
  std::memcpy(negative.data(), &minus, 4);
  std::filesystem::remove(path);
  WriteFile(path, negative);
  EXPECT_EQ(Apply(), kCommitApplyTruncated);
}

// Zeros where a record belongs (what a power cut leaves) end the walk: the
// records before are applied, nothing after is (not even a whole record
// that follows the zeros: no byte after damage is taken for a record), and
// the damage is told with its offset, size and what stands there.
TEST_F(ApplierFixture, ZerosEndTheRecordsAndAreReportedAsDamage) {
  const std::string& path = receiver.location.commitFile;
  const auto before = Record("_EngineB", "c", {0x21, 0x22});
  WriteFile(path, before);
  WriteFile(path, std::vector<std::uint8_t>(816, 0));
  WriteFile(path, Record("_EngineC", "c", std::vector<std::uint8_t>(16, 7)));
  CommitApplier applier(receiver, &log);
  EXPECT_EQ(applier.ApplyFile(path), kCommitApplyTruncated);
  EXPECT_EQ(receiver.store.section2Carried222, 0x21);
  EXPECT_NE(receiver.store.rediscoverMinutes, 7) << "nothing after the zeros";
  EXPECT_EQ(receiver.commitCounter, 1u);
  ASSERT_TRUE(applier.Damage());
  EXPECT_EQ(applier.Damage()->file, path);
  EXPECT_EQ(applier.Damage()->offset, before.size());
  EXPECT_EQ(applier.Damage()->bytes, 816u + 64u);
  EXPECT_EQ(applier.Damage()->reason, "zeros where a record head belongs");
  EXPECT_NE(log.find("Damaged from offset 50 on (zeros where a record head belongs): 880 bytes not applied. "),
            std::string::npos)
      << log;

  // A whole file leaves no damage behind; a few bytes that hold no record
  // are damage all the same.
  std::filesystem::remove(path);
  WriteFile(path, before);
  EXPECT_EQ(applier.ApplyFile(path), kCommitApplyComplete);
  EXPECT_FALSE(applier.Damage());
  EXPECT_EQ(applier.ApplyImage(std::vector<std::uint8_t>(30, 0)), kCommitApplyTooShort);
  ASSERT_TRUE(applier.Damage());
  EXPECT_EQ(applier.Damage()->bytes, 30u);
  EXPECT_EQ(applier.ApplyImage({}), kCommitApplyTooShort);
  EXPECT_FALSE(applier.Damage());
}

TEST_F(ApplierFixture, ShortAndLongRecordsUseTheKindsSize) {
  const std::string& path = receiver.location.commitFile;
  // Declares 10 of the 16 bytes: skipped with a note; the next record still applies.
  WriteFile(path, Record("_engineC", "c", std::vector<std::uint8_t>(10, 9)));
  std::vector<std::uint8_t> longer(20, 0x33);
  longer[0] = 0x44;
  longer[1] = 0x45;
  WriteFile(path, Record("_EngineB", "c", longer));
  WriteFile(path, Record("_EngineC", "c", std::vector<std::uint8_t>(16, 5)));
  EXPECT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_NE(log.find("Commit record _EngineC from [c] too short (10 of 16 bytes), skipped. "), std::string::npos)
      << log;
  EXPECT_EQ(receiver.store.section2Carried222, 0x44);
  EXPECT_EQ(receiver.store.reminderHourByte, 0x45);
  EXPECT_EQ(receiver.store.highestRecordId, 200);  // the 4 extra bytes went nowhere
  EXPECT_EQ(receiver.store.rediscoverMinutes, 5);
  EXPECT_EQ(receiver.commitCounter, 2u);
}

TEST_F(ApplierFixture, RefusedSendersAreSkipped) {
  PortMappingEntry entry{1, "console2"};
  receiver.EnsurePortTable(2).Add(entry, false);  // "Allow" policy: console2 is refused
  WriteFile(receiver.location.commitFile, Record("_EngineB", "console2", {1, 2}));
  WriteFile(receiver.location.commitFile, Record("_EngineB", "console1", {3, 4}));
  EXPECT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_NE(log.find(" Commit from [console2] ignored. "), std::string::npos);
  EXPECT_EQ(receiver.store.section2Carried222, 3);
  EXPECT_EQ(receiver.commitCounter, 1u);
}

// A console's change of the write-access list and mode is the run of
// records it wrote in a row, judged by the access it had before them: its
// records land whole, also where they change its own access, and the next
// sender is judged by what they left. A console refused before its run
// stays refused for all of it.
TEST_F(ApplierFixture, AConsolesChangeIsJudgedByTheAccessItHadBeforeIt) {
  const auto entry = [this](std::uint32_t key, const char* name, const char* who) {
    const auto payload = PortMappingPayload({key, name, false, false});
    return Record(PortMappingKind(kPortMapWriteAccess), who, {payload.begin(), payload.end()});
  };
  const auto mode = [this](bool deny, const char* who) {
    EngineDataStore store = receiver.store;
    store.engineOptions = deny ? (store.engineOptions | kEngineOptionWriteAccessDeny)
                               : (store.engineOptions & ~kEngineOptionWriteAccessDeny);
    const auto section = store.SectionBytes(kEngineSection);
    return Record(kCommitEngine, who, {section.begin(), section.end()});
  };
  const auto other = [this](const char* who) { return Record(kCommitEngineB, who, {9, 9}); };
  struct Case {
    const char* what;
    bool denyBefore;
    std::vector<std::pair<std::uint32_t, const char*>> listBefore;
    std::vector<std::vector<std::uint8_t>> records;
    bool denyAfter;
    std::vector<std::string> listAfter;
    std::vector<std::string> ignored;  // senders with a record skipped
    bool otherApplied;                 // a later sender's "_EngineB" (9, 9) applied
  };
  const Case cases[] = {
      {"vm takes console2 off and keeps its own name (removed and added again under a new number)",
       true,
       {{1, "console2"}, {2, "vm"}},
       {entry(2, "", "vm"), entry(1, "", "vm"), entry(3, "vm", "vm"), mode(true, "vm"), other("console2")},
       true,
       {"vm"},
       {"console2"},
       false},
      {"vm turns an allow-all list into deny-all-but, itself listed",
       false,
       {},
       {entry(1, "console2", "vm"), entry(2, "vm", "vm"), mode(true, "vm"), other("console3")},
       true,
       {"console2", "vm"},
       {"console3"},
       false},
      {"vm shuts itself out as it was asked to: its change lands, its next change does not",
       true,
       {{1, "vm"}},
       {entry(1, "", "vm"), entry(2, "console2", "vm"), other("console2"), other("vm")},
       true,
       {"console2"},
       {"vm"},
       true},
      {"a console refused before its change stays refused for all of it",
       true,
       {{1, "console2"}},
       {entry(2, "vm", "vm"), mode(false, "vm"), other("console2")},
       true,
       {"console2"},
       {"vm"},
       true},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(receiver.location.commitFile);
    log.clear();
    receiver.store.engineOptions = c.denyBefore ? (receiver.store.engineOptions | kEngineOptionWriteAccessDeny)
                                                : (receiver.store.engineOptions & ~kEngineOptionWriteAccessDeny);
    receiver.SetPortTable(kPortMapWriteAccess, nullptr);
    for (const auto& [key, name] : c.listBefore) {
      receiver.EnsurePortTable(kPortMapWriteAccess).Add({key, name, false, false}, false);
    }
    receiver.store.section2Carried222 = 0;
    for (const auto& record : c.records) WriteFile(receiver.location.commitFile, record);
    EXPECT_EQ(Apply(), kCommitApplyComplete) << c.what;
    EXPECT_EQ((receiver.store.engineOptions & kEngineOptionWriteAccessDeny) != 0, c.denyAfter) << c.what;
    std::vector<std::string> names;
    if (const PortMappings* list = receiver.PortTable(kPortMapWriteAccess)) {
      std::vector<std::pair<std::string, std::uint32_t>> entries;
      list->FillStrings(entries);
      for (const auto& [name, key] : entries) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.listAfter) << c.what;
    for (const char* who : {"vm", "console2", "console3"}) {
      const bool skipped = log.find(" Commit from [" + std::string(who) + "] ignored. ") != std::string::npos;
      const bool expected = std::find(c.ignored.begin(), c.ignored.end(), who) != c.ignored.end();
      EXPECT_EQ(skipped, expected) << c.what << ": " << who << "\n" << log;
    }
    EXPECT_EQ(receiver.store.section2Carried222 == 9, c.otherApplied) << c.what;
  }
}

TEST_F(ApplierFixture, SecondaryFileFirst) {
  WriteFile(receiver.location.secondCommitFile, Record("_EngineB", "c", {1, 1}));
  WriteFile(receiver.location.secondCommitFile, Record("_EngineC", "c", std::vector<std::uint8_t>(16, 7)));
  WriteFile(receiver.location.commitFile, Record("_EngineB", "c", {2, 2}));
  receiver.commitCounter = 40;
  EXPECT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_EQ(receiver.store.section2Carried222, 2);  // the primary's record came last
  EXPECT_EQ(receiver.store.rediscoverMinutes, 7);
  EXPECT_EQ(receiver.commitCounter, 3u);
  EXPECT_EQ(receiver.secondaryApplied, 1);
  EXPECT_EQ(log.rfind("Recovery. Using secondary Commit file (" + receiver.location.secondCommitFile + "). ", 0), 0u);

  EngineData plain;
  plain.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  plain.location = receiver.location;
  plain.commitCounter = 40;
  EXPECT_EQ(ApplyCommitFile(plain, false, nullptr), kCommitApplyComplete);
  EXPECT_EQ(plain.store.rediscoverMinutes, 60);  // the secondary was not read
  EXPECT_EQ(plain.commitCounter, 41u);
  EXPECT_EQ(plain.secondaryApplied, 0);
}

TEST_F(ApplierFixture, CreationCollisionsAreReported) {
  MonitorObject created;
  created.Image().id = 21;
  created.Image().kind = kMonitorKindWmi;
  created.Image().revision = 1;
  const auto bytes = created.ToBytes();
  WriteFile(receiver.location.commitFile, Record("Monitor", "console1", {bytes.begin(), bytes.end()}));
  WriteFile(receiver.location.commitFile, Record("Monitor", "console1", {bytes.begin(), bytes.end()}));
  WriteFile(receiver.location.commitFile, Record("Monitor", "console2", {bytes.begin(), bytes.end()}));
  SecurityObject login(201);
  const auto loginBytes = login.ToBytes();
  WriteFile(receiver.location.commitFile, Record("_Login", "console1", {loginBytes.begin(), loginBytes.end()}));
  WriteFile(receiver.location.commitFile, Record("_Login", "console2", {loginBytes.begin(), loginBytes.end()}));
  ResponseObject saved;  // revision 2: an edit, not a creation
  saved.Image().id = 4;
  saved.Image().kind = kResponseKindMail;
  saved.Image().revision = 2;
  const auto responseBytes = saved.ToBytes();
  WriteFile(receiver.location.commitFile, Record("Response", "console1", {responseBytes.begin(), responseBytes.end()}));
  WriteFile(receiver.location.commitFile, Record("Response", "console2", {responseBytes.begin(), responseBytes.end()}));

  std::vector<CommitCollision> seen;
  EXPECT_EQ(ApplyCommitFile(receiver, true, nullptr, [&](const CommitCollision& c) { seen.push_back(c); }),
            kCommitApplyComplete);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].kind, "Monitor");
  EXPECT_EQ(seen[0].id, 21);
  EXPECT_EQ(seen[0].firstSender, "console1");
  EXPECT_EQ(seen[0].secondSender, "console2");
  EXPECT_EQ(seen[1].kind, "_Login");
  EXPECT_EQ(seen[1].id, 201);
}

// One row per kind: the sender changes its model and commits through the
// writer; the receiver applies the file; check compares the two models.
struct KindCase {
  const char* name;
  std::function<void(EngineData& s)> commit;
  std::function<void(EngineData& s, EngineData& r, const std::string& log)> check;
  std::uint32_t counted = 1;
};

TEST_F(ApplierFixture, EveryKindCarriesItsBytes) {
  const std::vector<KindCase> cases = {
      {"Monitor (existing)",
       [](EngineData& s) {
         MonitorObject* m = s.FindMonitor(10, false, false, true);
         Scramble(&m->Image(), 34, 504, 1);
         Scramble(&m->Image(), 512, kMonitorRecordSize, 2);
         m->Image().options = kMonitorWriteEventLog;
         m->Image().revision = 4;
         s.AppendCommitRecord(kCommitMonitor, m->ToBytes());
       },
       [](EngineData& s, EngineData& r, const std::string& log) {
         const MonitorObject* a = s.FindMonitor(10, false, false, true);
         const MonitorObject* b = r.FindMonitor(10, false, false, true);
         ASSERT_NE(b, nullptr);
         EXPECT_TRUE(SameBytes(&a->Image(), &b->Image(), 16, kMonitorRecordSize));
         EXPECT_EQ(b->Image().locator, 0x2000u + 10);  // the receiver keeps its first 16 bytes
         EXPECT_EQ(b->Image().unsettled8[0], 0x00);
         EXPECT_EQ(r.FirstMonitor(), b);
         EXPECT_EQ(b->Next(), nullptr);
         EXPECT_NE(log.find("Monitor. "), std::string::npos);
       }},
      {"Monitor (new, at the chain head)",
       [](EngineData& s) {
         MonitorObject m;
         m.Image().id = 30;
         m.Image().kind = kMonitorKindDiskMemory;
         m.Image().revision = 1;
         m.Image().locator = 0x99;
         m.SetName("Disks");
         s.AppendCommitRecord(kCommitMonitor, m.ToBytes());
       },
       [](EngineData&, EngineData& r, const std::string&) {
         ASSERT_EQ(r.FirstMonitor()->Id(), 30);
         EXPECT_EQ(r.FirstMonitor()->GetName(), "Disks");
         EXPECT_EQ(r.FirstMonitor()->Image().locator, 0u);
         EXPECT_EQ(r.FirstMonitor()->Next()->Id(), 10);
         EXPECT_EQ(r.store.highestMonitorId, 30);
       }},
      {"Monitor (unknown kind dropped)",
       [](EngineData& s) {
         MonitorObject m;
         m.Image().id = 31;
         m.Image().kind = 99;
         s.AppendCommitRecord(kCommitMonitor, m.ToBytes());
       },
       [](EngineData&, EngineData& r, const std::string& log) {
         EXPECT_EQ(r.FindMonitor(31, false, false, true), nullptr);
         EXPECT_NE(log.find("Monitor. Monitor object dropped. "), std::string::npos);
       },
       0},
      {"Monitor (id -1 ignored)",
       [](EngineData& s) {
         MonitorObject m;
         m.Image().id = -1;
         m.Image().kind = kMonitorKindPort;
         s.AppendCommitRecord(kCommitMonitor, m.ToBytes());
       },
       [](EngineData&, EngineData& r, const std::string& log) {
         EXPECT_EQ(r.FirstMonitor()->Id(), 10);
         EXPECT_EQ(log.find("Monitor. "), std::string::npos);
       },
       0},
      {"Response",
       [](EngineData& s) {
         ResponseObject* x = s.FindResponse(4, true);
         Scramble(&x->Image(), 28, 464, 3);
         Scramble(&x->Image(), 468, 504, 4);
         Scramble(&x->Image(), 512, kResponseRecordSize, 5);
         x->Image().options = kResponseTriggerSeverity;
         s.AppendCommitRecord(kCommitResponse, x->ToBytes());
         ResponseObject fresh;
         fresh.Image().id = 9;
         fresh.Image().kind = kResponseKindProcess;
         s.AppendCommitRecord(kCommitResponse, fresh.ToBytes());
       },
       [](EngineData& s, EngineData& r, const std::string&) {
         const ResponseObject* a = s.FindResponse(4, true);
         const ResponseObject* b = r.FindResponse(4, true);
         EXPECT_TRUE(SameBytes(&a->Image(), &b->Image(), 16, kResponseRecordSize));
         EXPECT_EQ(b->Image().locator, 0x2000u + 4);
         EXPECT_EQ(r.FirstResponse()->Id(), 9);
         EXPECT_EQ(r.store.highestResponseId, 9);
       },
       2},
      {"DD_Monitor",
       [](EngineData& s) {
         DynamicData* n = s.FindNode(nullptr, 100, true);
         n->AddMonitorId(10);
         n->AddMonitorId(12);
         n->AddResponseId(4);
         test::CommitWholeNodeMonitors(s, *n);
       },
       [](EngineData& s, EngineData& r, const std::string& log) {
         EXPECT_TRUE(SameBytes(s.FindNode(nullptr, 100, true), r.FindNode(nullptr, 100, true), 628, 820));
         EXPECT_NE(log.find("n100: Monitor/response setup. "), std::string::npos);
       }},
      {"DD_Values",
       [](EngineData& s) {
         DynamicData* n = s.FindNode(nullptr, 101, true);
         n->auditSelection ^= kAuditSoftware;
         n->auditInterval = 12;
         n->changeRequest = (std::uint32_t{kChangeRequestWatchCode} << 16) | kWatchOnline;
         n->flags &= ~kDdAutoDescription;
         n->SetDescription("head|text");
         s.AppendCommitRecord(kCommitNodeValues, NodeValuesPayload(*n));
       },
       [](EngineData& s, EngineData& r, const std::string& log) {
         DynamicData* a = s.FindNode(nullptr, 101, true);
         DynamicData* b = r.FindNode(nullptr, 101, true);
         EXPECT_EQ(b->flags, a->flags | kDdAuditNextCycle);  // the audit selection changed
         b->flags = a->flags;
         EXPECT_TRUE(SameBytes(a, b, 136, 180));
         EXPECT_TRUE(SameBytes(a, b, 308, 628));
         EXPECT_EQ(b->basic.watchCode, kWatchOnline);  // the change request was carried out
         EXPECT_NE(log.find("n101: Setup change. "), std::string::npos);
       }},
      {"DD_Values (automatic description kept, type change)",
       [](EngineData& s) {
         DynamicData* n = s.FindNode(nullptr, 101, true);
         n->flags |= kDdAutoDescription;
         n->SetDescription("other");
         n->changeRequest = (std::uint32_t{kChangeRequestDeviceType} << 16) | 3;
         s.AppendCommitRecord(kCommitNodeValues, NodeValuesPayload(*n));
       },
       [](EngineData&, EngineData& r, const std::string&) {
         DynamicData* b = r.FindNode(nullptr, 101, true);
         EXPECT_EQ(b->Description(), "");
         EXPECT_EQ(b->basic.deviceType, 3);
         EXPECT_EQ(b->flags & kDdAuditNextCycle, 0u);
       }},
      {"DD_Values2",
       [](EngineData& s) {
         DynamicData* n = s.FindNode(nullptr, 200, true);
         Scramble(n, 876, 908, 6);
         s.AppendCommitRecord(kCommitNodeValues2, NodeValues2Payload(*n));
       },
       [](EngineData& s, EngineData& r, const std::string&) {
         EXPECT_TRUE(SameBytes(s.FindNode(nullptr, 200, true), r.FindNode(nullptr, 200, true), 876, 908));
       }},
      {"DD_SLA",
       [](EngineData& s) {
         DynamicData* n = s.FindNode(nullptr, 100, true);
         Scramble(n, 916, 976, 7);
         s.AppendCommitRecord(kCommitNodeSla, NodeSlaPayload(*n));
       },
       [](EngineData& s, EngineData& r, const std::string& log) {
         EXPECT_TRUE(SameBytes(s.FindNode(nullptr, 100, true), r.FindNode(nullptr, 100, true), 916, 976));
         EXPECT_NE(log.find("n100: SLA setup change. "), std::string::npos);
       }},
      {"_Engine, _EngineB, _EngineC",
       [](EngineData& s) {
         Scramble(&s.store, 8, 72, 8);
         s.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
         s.store.upgradeNotice = 2;
         Scramble(&s.store, 222, 224, 9);
         Scramble(&s.store, 76, 92, 10);
         s.AppendCommitRecord(kEngineSection.kind, s.store.SectionBytes(kEngineSection));
         s.AppendCommitRecord(kEngineSection2.kind, s.store.SectionBytes(kEngineSection2));
         s.AppendCommitRecord(kEngineSection3.kind, s.store.SectionBytes(kEngineSection3));
       },
       [](EngineData& s, EngineData& r, const std::string&) {
         EXPECT_TRUE(SameBytes(&s.store, &r.store, 8, 72));
         EXPECT_TRUE(SameBytes(&s.store, &r.store, 222, 224));
         EXPECT_TRUE(SameBytes(&s.store, &r.store, 76, 92));
         EXPECT_EQ(r.conversionPending, 1);
       },
       3},
      {"DWG_Monitor and DWG_Values",
       [](EngineData& s) {
         DomainWorkGroup* d = s.FindDomain(kCorp);
         d->AddMonitorId(10);
         d->AddResponseId(4);
         d->auditInterval = 5;
         d->obsoleteDays = 30;
         Scramble(d, 60, 88, 11);
         test::CommitWholeDomainMonitors(s, *d);
         s.AppendCommitRecord(kCommitDomainValues, DomainValuesPayload(*d));
       },
       [](EngineData& s, EngineData& r, const std::string& log) {
         EXPECT_TRUE(SameBytes(s.FindDomain(kCorp), r.FindDomain(kCorp), 8, 152));
         EXPECT_NE(log.find("corp: [Domain] Monitor/response setup. corp: [Domain] Setup change. "), std::string::npos);
       },
       2},
      {"DWG_Values (deleting a domain)",
       [](EngineData& s) { s.DeleteDomain(kCorp, true); },
       [](EngineData&, EngineData& r, const std::string&) {
         EXPECT_EQ(r.FindDomain(kCorp), nullptr);
         EXPECT_EQ(r.FindNode(nullptr, 100, true)->basic.domainId, static_cast<std::uint16_t>(kDefaultDeviceDomainId));
         EXPECT_EQ(r.FindNode(nullptr, 200, true)->basic.domainId, static_cast<std::uint16_t>(kDefaultUserDomainId));
       }},
      {"DWG_Suffix",
       [](EngineData& s) {
         DomainWorkGroup* d = s.FindDomain(kCorp);
         d->flags |= kDwgUserDefined;
         d->SetCustomSuffix("example.org");
         s.AppendCommitRecord(kCommitDomainValues, DomainValuesPayload(*d));
         s.AppendCommitRecord(kCommitDomainSuffix, DomainSuffixPayload(*d));
       },
       [](EngineData&, EngineData& r, const std::string& log) {
         EXPECT_EQ(r.FindDomain(kCorp)->CustomSuffix(), "example.org");
         EXPECT_NE(log.find("corp: [Domain] Suffix change. "), std::string::npos);
       },
       2},
      {"Merge (nodes and domains)",
       [](EngineData& s) {
         s.AppendCommitRecord(kCommitMerge, MergePayload(0, 100, 101));
         s.AppendCommitRecord(kCommitMerge, MergePayload(1, kCorp, 4));
         s.AppendCommitRecord(kCommitMerge, MergePayload(0, 100, 555));  // not merged, still counted
       },
       [](EngineData&, EngineData& r, const std::string& log) {
         EXPECT_EQ(r.FindNode(nullptr, 101, true), nullptr);
         EXPECT_EQ(r.MergeList().Count(), 2u);
         EXPECT_EQ(r.FindDomain(4), nullptr);
         EXPECT_NE(log.find("n100: merged (step 1) with n101"), std::string::npos);
         EXPECT_NE(log.find(": merged with "), std::string::npos);
       },
       3},
      {"EventState",
       [](EngineData& s) {
         EventObject e(10, 100, false, kMonitorKindPort);
         s.AppendCommitRecord(kCommitEventState, EventStatePayload(e.Key(), true));
       },
       [](EngineData&, EngineData& r, const std::string&) {
         EventObject e(10, 100, false, kMonitorKindPort);
         ASSERT_EQ(r.EventStateQueue().size(), 1u);
         const auto want = EventStatePayload(e.Key(), true);
         EXPECT_EQ(r.EventStateQueue()[0], want);
       }},
      {"PortMap_0, PortMap_1, PortMap_2",
       [](EngineData& s) {
         s.CommitPortMapping(PortMappingEntry{8080, "proxy", true, true}, 0);
         s.CommitPortMapping(PortMappingEntry{3, "printer*"}, 1);
         s.CommitPortMapping(PortMappingEntry{5, "console9"}, 2);
       },
       [](EngineData&, EngineData& r, const std::string& log) {
         EXPECT_EQ(r.PortTable(0)->FindKey(8080), (PortMappingEntry{8080, "proxy", true, true}));
         EXPECT_EQ(r.PortTable(1)->FindKey(3).name, "printer*");
         EXPECT_EQ(r.PortTable(2)->FindKey(5).name, "console9");
         EXPECT_NE(log.find("TCP ports. Ignored devices. Write access. "), std::string::npos);
       },
       3},
      {"MonResPair (unknown locator: new block at the chain head)",
       [](EngineData& s) {
         Pairings::Add(s.PairingChain(), 100, false, 4, 10);
         test::CommitWholePairings(s);
       },
       [](EngineData& s, EngineData& r, const std::string&) {
         const auto a = s.PairingChain()->ToBytes();
         const auto b = r.PairingChain()->ToBytes();
         EXPECT_TRUE(SameBytes(a.data(), b.data(), 8, kPairingsBlockSize));
         EXPECT_EQ(r.PairingChain()->Image().locator, 0u);
         ASSERT_NE(r.PairingChain()->Next(), nullptr);
         EXPECT_EQ(r.PairingChain()->Next()->Image().locator, 0x2000u + 77);
       }},
      {"MonResPair (same locator, and locator 0: replaced in place)",
       [](EngineData& s) {
         s.PairingChain()->Image().locator = 0x2000 + 77;
         Pairings::Add(s.PairingChain(), 100, false, 4, 10);
         test::CommitWholePairings(s);
         s.PairingChain()->Image().locator = 0;
         Pairings::Add(s.PairingChain(), 200, false, 4, 10);
         test::CommitWholePairings(s);
       },
       [](EngineData& s, EngineData& r, const std::string&) {
         EXPECT_EQ(r.PairingChain()->BlockCount(), 1);
         EXPECT_EQ(r.PairingChain()->ToBytes(), s.PairingChain()->ToBytes());
       },
       2},
      {"Email",
       [](EngineData& s) {
         PairingTextEntry entry{};
         entry.Set("anna@example.org", 200, false);
         s.AppendCommitRecord(kCommitEmail, EmailPayload(entry));
       },
       [](EngineData&, EngineData& r, const std::string&) {
         const PairingTextEntry* e = Pairings::FindText(r.AddressTable(), 200, false);
         ASSERT_NE(e, nullptr);
         EXPECT_EQ(e->Text(), "anna@example.org");
       }},
      {"Email (an empty text clears the entry)",
       [](EngineData& s) {
         PairingTextEntry entry{};
         entry.Set("old@example.org", 200, false);
         s.AppendCommitRecord(kCommitEmail, EmailPayload(entry));
         entry.Set("", 200, false);
         s.AppendCommitRecord(kCommitEmail, EmailPayload(entry));
       },
       [](EngineData&, EngineData& r, const std::string& log) {
         EXPECT_EQ(Pairings::FindText(r.AddressTable(), 200, false), nullptr);
         EXPECT_NE(log.find("Email change. Email change. "), std::string::npos);
       },
       2},
      {"_Login",
       [](EngineData& s) {
         SecurityObject* existing = s.FindSecurityObject(200);
         existing->SetDescription("changed");
         s.AppendCommitRecord(kCommitLogin, existing->ToBytes());
         SecurityObject fresh(201);
         fresh.SetDescription("new");
         s.AppendCommitRecord(kCommitLogin, fresh.ToBytes());
         SecurityObject skipped(205);
         s.AppendCommitRecord(kCommitLogin, skipped.ToBytes());
       },
       [](EngineData& s, EngineData& r, const std::string&) {
         EXPECT_EQ(r.FindSecurityObject(200)->ToBytes(), s.FindSecurityObject(200)->ToBytes());
         ASSERT_NE(r.FindSecurityObject(201), nullptr);
         EXPECT_EQ(r.FindSecurityObject(201)->Description(), "new");
         EXPECT_EQ(r.FindSecurityObject(205), nullptr);
         EXPECT_EQ(r.store.highestRecordId, 201);
       },
       3},
      {"_Login (same id, another locator: ignored)",
       [](EngineData& s) {
         SecurityObject other(200);
         other.locator = 0x5000;
         other.SetDescription("other");
         s.AppendCommitRecord(kCommitLogin, other.ToBytes());
       },
       [](EngineData&, EngineData& r, const std::string& log) {
         ASSERT_NE(r.FindSecurityObject(200), nullptr);
         EXPECT_EQ(r.FindSecurityObject(200)->locator, 0x4000u);
         EXPECT_NE(r.FindSecurityObject(200)->Description(), "other");
         EXPECT_NE(log.find("Security setup. "), std::string::npos);
       }},
  };
  for (const KindCase& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempFolder caseFolder;
    EngineData s;
    EngineData r;
    s.senderName = "console1";
    s.location.commitFile = (caseFolder.Path() / "db_commit.bdat").string();
    s.location.secondCommitFile = (caseFolder.Path() / "db_2commit.bdat").string();
    r.location = s.location;
    Populate(s, 0x1000);
    Populate(r, 0x2000);
    c.commit(s);
    std::string caseLog;
    EXPECT_EQ(ApplyCommitFile(r, true, &caseLog), kCommitApplyComplete);
    EXPECT_EQ(r.commitCounter, c.counted);
    c.check(s, r, caseLog);
  }
}

// A commit file far larger than any that consoles write (a sparse file of
// 100 GB) is refused without being read; the other file is still applied.
TEST_F(ApplierFixture, TooLargeFileIsRefusedUnread) {
  const std::string& secondary = receiver.location.secondCommitFile;
  test::WriteFile(secondary, "");
  std::error_code error;
  std::filesystem::resize_file(secondary, std::uint64_t{100} << 30, error);
  if (error) GTEST_SKIP() << "no sparse files here: " << error.message();
  WriteFile(receiver.location.commitFile, Record("_EngineB", "c", {9, 9}));

  EXPECT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_EQ(receiver.store.section2Carried222, 9);
  EXPECT_EQ(receiver.commitCounter, 1u);
  EXPECT_NE(log.find(secondary + " opened. Not applied: it holds 107374182400 bytes"), std::string::npos) << log;

  CommitApplier applier(receiver);
  EXPECT_EQ(applier.ApplyFile(secondary), kCommitApplyTooLarge);
  EXPECT_EQ(applier.Failure().Code(), StatusCode::kTooLarge);
  EXPECT_EQ(applier.AppliedCount(), 0u);
}

// What cannot be opened answers 0 at once with the system's reason kept;
// only a file that is not there is "not found".
TEST_F(ApplierFixture, WhatCannotBeOpenedKeepsItsReason) {
  const auto pipe = folder.Path() / "pipe_commit.bdat";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0660), 0);
  const auto device = folder.Path() / "device_commit.bdat";
  std::filesystem::create_symlink("/dev/zero", device);
  const auto longName = folder.Path() / (std::string(250, 'n') + "_commit.bdat");
  const struct {
    std::filesystem::path path;
    const char* reason;
  } cases[] = {
      {pipe, "named pipe"}, {device, "symbolic link"}, {folder.Path(), "folder"}, {longName, "File name too long"}};
  for (const auto& c : cases) {
    log.clear();
    CommitApplier applier(receiver, &log);
    EXPECT_EQ(applier.ApplyFile(c.path.string()), kCommitApplyMissing) << c.path;
    EXPECT_EQ(log, "Could not open " + c.path.string() + ". ");
    EXPECT_NE(applier.Failure().Text().find(c.reason), std::string::npos) << applier.Failure().Text();
  }
  // A named pipe in place of the secondary file does not stop the primary.
  std::filesystem::rename(pipe, receiver.location.secondCommitFile);
  WriteFile(receiver.location.commitFile, Record("_EngineB", "c", {4, 4}));
  log.clear();
  EXPECT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_EQ(receiver.store.section2Carried222, 4);
}

// Links planted at both commit names, to files of another owner outside the
// database's folder that hold well-formed records: neither is followed, so
// nothing of them is applied, and each open says why.
TEST_F(ApplierFixture, LinksAtTheCommitNamesAreNotFollowed) {
  test::TempFolder outside;
  const std::string& secondary = receiver.location.secondCommitFile;
  const std::string& primary = receiver.location.commitFile;
  for (const std::string* name : {&secondary, &primary}) {
    const auto target = outside.Path() / std::filesystem::path(*name).filename();
    WriteFile(target.string(), Record("_EngineB", "c", {7, 7}));
    std::filesystem::permissions(target, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::create_symlink(target, *name);
  }
  const std::uint8_t before = receiver.store.section2Carried222;
  EXPECT_EQ(Apply(), kCommitApplyMissing);
  EXPECT_EQ(receiver.commitCounter, 0u) << log;
  EXPECT_EQ(receiver.store.section2Carried222, before);
  EXPECT_NE(log.find("Could not open " + secondary + ". "), std::string::npos) << log;
  EXPECT_NE(log.find("Could not open " + primary + ". "), std::string::npos) << log;
  CommitApplier applier(receiver);
  EXPECT_EQ(applier.ApplyFile(primary), kCommitApplyMissing);
  EXPECT_EQ(applier.Failure().Code(), StatusCode::kNotRegularFile);
  EXPECT_NE(applier.Failure().Text().find("symbolic link"), std::string::npos) << applier.Failure().Text();
}

// A file system whose reads fail from the `failFrom`-th read on.
class FailingReads final : public ForwardingFileSystem {
 public:
  explicit FailingReads(int failFrom) : failFrom_(failFrom) {}

 protected:
  std::unique_ptr<File> WrapFile(std::unique_ptr<File> file) override {
    return std::make_unique<Reads>(std::move(file), this);
  }

 private:
  class Reads final : public ForwardingFile {
   public:
    Reads(std::unique_ptr<File> inner, FailingReads* owner) : ForwardingFile(std::move(inner)), owner_(owner) {}
    Result<std::size_t> ReadAt(void* destination, std::size_t size, std::uint64_t offset) override {
      if (owner_->reads_++ >= owner_->failFrom_) return Status::FromErrno(EIO, Path(), "cannot read");
      return ForwardingFile::ReadAt(destination, size, offset);
    }

   private:
    FailingReads* owner_;
  };
  int failFrom_;
  int reads_ = 0;
};

// A file of many chunks applies every record, as the same bytes do from
// memory; a read that fails part-way answers 252 and keeps the records before
// it applied.
TEST_F(ApplierFixture, LargeFilesAreReadInChunks) {
  std::vector<std::uint8_t> image;
  constexpr int kBlocks = 100;  // about 824 KB: several chunks
  for (int i = 0; i < kBlocks; ++i) {
    Pairings block(kPairingsKindPairs);
    block.Image().locator = 0x2000 + 77;  // the receiver's first block
    const auto bytes = block.ToBytes();
    const auto record = Record("MonResPair", "c", {bytes.begin(), bytes.end()});
    image.insert(image.end(), record.begin(), record.end());
    const auto small = Record("_EngineB", "c", {static_cast<std::uint8_t>(i), 1});
    image.insert(image.end(), small.begin(), small.end());
  }
  WriteFile(receiver.location.commitFile, image);
  ASSERT_GT(image.size(), 3 * kCommitReadChunk);

  CommitApplier fromFile(receiver);
  EXPECT_EQ(fromFile.ApplyFile(receiver.location.commitFile), kCommitApplyComplete);
  EXPECT_EQ(fromFile.AppliedCount(), 2u * kBlocks);
  EXPECT_EQ(receiver.store.section2Carried222, kBlocks - 1);
  CommitApplier fromMemory(receiver);
  EXPECT_EQ(fromMemory.ApplyImage(image), kCommitApplyComplete);
  EXPECT_EQ(fromMemory.AppliedCount(), 2u * kBlocks);

  CommitApplier failing(receiver);
  failing.SetFileSystem(std::make_shared<FailingReads>(1));
  EXPECT_EQ(failing.ApplyFile(receiver.location.commitFile), kCommitApplyReadFailed);
  EXPECT_EQ(failing.Failure().Code(), StatusCode::kIo);
  const std::size_t wholeInFirstChunk = kCommitReadChunk / (image.size() / kBlocks);
  EXPECT_GE(failing.AppliedCount(), 2 * wholeInFirstChunk);
  EXPECT_LT(failing.AppliedCount(), 2u * kBlocks);
}

// ---- Field marks: two consoles, different fields of one record.

// One record of a kind that two consoles change, each in a different field,
// each from the record as it was before either change: `payload` cuts the
// record's payload from a model.
struct MergeCase {
  const char* name;
  std::string_view kind;
  std::function<std::vector<std::uint8_t>(EngineData&)> payload;
  std::function<void(EngineData&)> first;
  std::function<void(EngineData&)> second;
  // The receiver holds both changes.
  std::function<void(EngineData&)> check;
};

template <std::size_t N>
std::vector<std::uint8_t> Bytes(const std::array<std::uint8_t, N>& bytes) {
  return {bytes.begin(), bytes.end()};
}
std::vector<std::uint8_t> Bytes(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

struct MarkFixture : ApplierFixture {
  // A console that read the record before the other changed it: it cuts the
  // payload, changes its model and commits the payload with the mark of
  // what changed (or without it).
  void Send(std::string_view sender, std::string_view kind, const MergeCase& c,
            const std::function<void(EngineData&)>& change, bool marked = true) {
    EngineData console;
    Populate(console, 0x1000);
    console.senderName = std::string(sender);
    console.location = receiver.location;
    const std::vector<std::uint8_t> before = c.payload(console);
    change(console);
    const std::vector<std::uint8_t> after = c.payload(console);
    const std::optional<FieldMark> mark = ComputeFieldMark(kind, after, {before});
    ASSERT_TRUE(mark.has_value()) << c.name;
    ASSERT_GT(console.AppendCommitRecord(kind, after, marked ? &*mark : nullptr), 0) << c.name;
  }
  DynamicData& N100(EngineData& m) { return *Node(m, 100); }
};

std::vector<MergeCase> MergeCases() {
  const auto node = [](EngineData& m) -> DynamicData& { return *m.FindNode(nullptr, 100, true); };
  const auto corp = [](EngineData& m) -> DomainWorkGroup& { return *m.FindDomain(kCorp); };
  return {
      {"DD_SLA: warranty and customer number", kCommitNodeSla,
       [=](EngineData& m) { return Bytes(NodeSlaPayload(node(m))); },
       [=](EngineData& m) { node(m).SetWarrantyMonths(12); },
       [=](EngineData& m) { node(m).SetCustomerNumber("CUST-9"); },
       [=](EngineData& m) {
         EXPECT_EQ(node(m).warrantyMonths, 12);
         EXPECT_EQ(node(m).CustomerNumber(), "CUST-9");
       }},
      {"DD_Values: two bits of the flag word", kCommitNodeValues,
       [=](EngineData& m) { return Bytes(NodeValuesPayload(node(m))); },
       [=](EngineData& m) { node(m).flags |= kDdLockedToDomain; },
       [=](EngineData& m) { node(m).flags |= kDdIgnore; },
       [=](EngineData& m) { EXPECT_EQ(node(m).flags & (kDdLockedToDomain | kDdIgnore), kDdLockedToDomain | kDdIgnore); }},
      {"DD_Values2: task user and SNMP login", kCommitNodeValues2,
       [=](EngineData& m) { return Bytes(NodeValues2Payload(node(m))); },
       [=](EngineData& m) { node(m).taskUserId = 200; },
       [=](EngineData& m) { node(m).snmpLoginId = 200; },
       [=](EngineData& m) {
         EXPECT_EQ(node(m).taskUserId, 200u);
         EXPECT_EQ(node(m).snmpLoginId, 200u);
       }},
      {"DD_Monitor: the monitor list and the response list", kCommitNodeMonitors,
       [=](EngineData& m) { return Bytes(NodeMonitorsPayload(node(m))); },
       [=](EngineData& m) { node(m).monitorIds[0] = 10; },
       [=](EngineData& m) { node(m).responseIds[0] = 4; },
       [=](EngineData& m) {
         EXPECT_EQ(node(m).monitorIds[0], 10);
         EXPECT_EQ(node(m).responseIds[0], 4);
       }},
      {"DWG_Values: an interval and an option bit", kCommitDomainValues,
       [=](EngineData& m) { return Bytes(DomainValuesPayload(corp(m))); },
       [=](EngineData& m) { corp(m).scanInterval = 45; },
       [=](EngineData& m) { corp(m).optionsA &= ~kDwgOptionInheritMonitors; },
       [=](EngineData& m) {
         EXPECT_EQ(corp(m).scanInterval, 45);
         EXPECT_EQ(corp(m).optionsA & kDwgOptionInheritMonitors, 0u);
       }},
      {"DWG_Monitor: the monitor list and the response list", kCommitDomainMonitors,
       [=](EngineData& m) { return Bytes(DomainMonitorsPayload(corp(m))); },
       [=](EngineData& m) { corp(m).monitorIds[0] = 10; },
       [=](EngineData& m) { corp(m).responseIds[0] = 4; },
       [=](EngineData& m) {
         EXPECT_EQ(corp(m).monitorIds[0], 10);
         EXPECT_EQ(corp(m).responseIds[0], 4);
       }},
      {"Monitor: the name and an option bit", kCommitMonitor,
       [](EngineData& m) { return Bytes(m.FindMonitor(10, false, false, true)->ToBytes()); },
       [](EngineData& m) { m.FindMonitor(10, false, false, true)->SetName("Web servers"); },
       [](EngineData& m) { m.FindMonitor(10, false, false, true)->Image().options |= kMonitorWriteEventLog; },
       [](EngineData& m) {
         const MonitorObject* monitor = m.FindMonitor(10, false, false, true);
         EXPECT_EQ(monitor->GetName(), "Web servers");
         EXPECT_NE(monitor->Image().options & kMonitorWriteEventLog, 0u);
         EXPECT_EQ(monitor->Image().locator, 0x2000u + 10);
       }},
      {"Response: the name and an option bit", kCommitResponse,
       [](EngineData& m) { return Bytes(m.FindResponse(4, true)->ToBytes()); },
       [](EngineData& m) { m.FindResponse(4, true)->SetName("Mail the admins"); },
       [](EngineData& m) { m.FindResponse(4, true)->Image().options |= kResponsePaused; },
       [](EngineData& m) {
         EXPECT_EQ(m.FindResponse(4, true)->GetName(), "Mail the admins");
         EXPECT_NE(m.FindResponse(4, true)->Image().options & kResponsePaused, 0u);
       }},
      {"_Engine: the idle time and an option bit", kCommitEngine,
       [](EngineData& m) { return Bytes(m.store.SectionBytes(kEngineSection)); },
       [](EngineData& m) { m.store.idleMinutes = 17; },
       [](EngineData& m) { m.store.engineOptions |= kEngineOptionTrendInformation; },
       [](EngineData& m) {
         EXPECT_EQ(m.store.idleMinutes, 17u);
         EXPECT_NE(m.store.engineOptions & kEngineOptionTrendInformation, 0u);
       }},
      {"_Login: the description and a use bit", kCommitLogin,
       [](EngineData& m) { return Bytes(m.FindSecurityObject(200)->ToBytes()); },
       [](EngineData& m) { m.FindSecurityObject(200)->SetDescription("Servers"); },
       [](EngineData& m) { m.FindSecurityObject(200)->SetFlag(kLoginNotForWmi, true); },
       [](EngineData& m) {
         EXPECT_EQ(m.FindSecurityObject(200)->Description(), "Servers");
         EXPECT_NE(m.FindSecurityObject(200)->flags & kLoginNotForWmi, 0u);
       }},
  };
}

TEST_F(MarkFixture, TwoConsolesChangingDifferentFieldsKeepBoth) {
  for (const MergeCase& c : MergeCases()) {
    std::filesystem::remove(sender.location.commitFile);
    EngineData fresh;
    Populate(fresh, 0x2000);
    fresh.location = sender.location;
    Send("pc1", c.kind, c, c.first);
    Send("pc2", c.kind, c, c.second);
    std::string notes;
    EXPECT_EQ(ApplyCommitFile(fresh, true, &notes), kCommitApplyComplete) << c.name;
    EXPECT_EQ(fresh.commitCounter, 2u) << c.name;
    EXPECT_EQ(notes.find("damaged"), std::string::npos) << c.name << ": " << notes;
    SCOPED_TRACE(c.name);
    c.check(fresh);
  }
}

// A record without a mark (every record written before marks) applies
// whole, as it always did: the later one's stale field wins.
TEST_F(MarkFixture, ARecordWithoutMarkAppliesWhole) {
  const MergeCase c = MergeCases().front();
  Send("pc1", c.kind, c, c.first);
  Send("pc2", c.kind, c, c.second, false);
  ASSERT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_EQ(N100(receiver).CustomerNumber(), "CUST-9");
  EXPECT_EQ(N100(receiver).warrantyMonths, N100(sender).warrantyMonths) << "the first console's change is lost";
}

// What stands after an id list's payload decides how it applies: nothing
// (every record written before deltas), the lists whole; a delta, its ids
// added and removed against the lists held, every other id staying; a
// damaged delta, not at all: the held lists stay, never replaced by the
// payload's stale copy, with a note and a warning for any log level. Bytes
// that read as no delta and no field mark (a delta whose magic itself is
// damaged among them) are a damaged delta too.
// The receiver's node holds monitors 10 and 7, of which the sender never
// read 7.
TEST_F(ApplierFixture, IdDeltasApplyAgainstTheListsHeld) {
  const IdDelta delta = {{IdDeltaList::kMonitors, true, 11, {}},
                         {IdDeltaList::kMonitors, false, 10, {}},
                         {IdDeltaList::kResponses, true, 4, {}}};
  const std::vector<std::uint8_t> valid = EncodeIdDelta(delta);
  std::vector<std::uint8_t> wrongVersion = valid;
  wrongVersion[6] = 2;
  std::vector<std::uint8_t> badChange = valid;
  badChange[kIdDeltaHeadSize + 1] = 3;
  std::vector<std::uint8_t> pairingList = valid;
  pairingList[kIdDeltaHeadSize] = 2;
  std::vector<std::uint8_t> zeroId = valid;
  zeroId[kIdDeltaHeadSize + 4] = 0;
  const std::vector<std::uint8_t> negativeId = EncodeIdDelta({delta[0], delta[1], {IdDeltaList::kResponses, true, -5, {}}});
  std::vector<std::uint8_t> damagedMagic = valid;
  damagedMagic[3] = 'E';
  std::vector<std::uint8_t> damagedMark = EncodeFieldMark({{4, 2, 0xFFFF}});
  damagedMark[6] = 2;
  enum class Applied { kWhole, kDelta, kNothing };
  struct Case {
    const char* name;
    std::vector<std::uint8_t> trailer;
    Applied applied;
    const char* note;  // of a damaged delta
  };
  const std::vector<Case> cases = {
      {"no trailer", {}, Applied::kWhole, nullptr},
      {"foreign bytes", {'X', 'Y', 'Z', 0}, Applied::kNothing,
       "4 bytes after the payload begin 58 59 5A 00, neither \"QVID\" nor \"QVFM\""},
      {"a delta whose magic is damaged", damagedMagic, Applied::kNothing,
       "44 bytes after the payload begin 51 56 49 45, neither \"QVID\" nor \"QVFM\""},
      {"fewer bytes than a magic", {'Q', 'V'}, Applied::kNothing, "2 bytes after the payload begin 51 56,"},
      {"a damaged field mark", damagedMark, Applied::kNothing,
       "a damaged field mark stands in its place: version 2, not 1"},
      {"a delta", valid, Applied::kDelta, nullptr},
      {"the magic alone", {'Q', 'V', 'I', 'D', 1}, Applied::kNothing, "5 bytes, too few for its head"},
      {"another version", wrongVersion, Applied::kNothing, "version 2, not 1"},
      {"a count the bytes do not fill", std::vector<std::uint8_t>(valid.begin(), valid.end() - 1), Applied::kNothing,
       "3 entries take 44 bytes, 43 stand there"},
      {"neither added nor removed", badChange, Applied::kNothing, "entry 0 has change 3"},
      {"the pairings' list", pairingList, Applied::kNothing, "entry 0 names list 2"},
      {"no id", zeroId, Applied::kNothing, "entry 0 holds no id"},
      {"a negative id after good entries", negativeId, Applied::kNothing,
       "entry 2 holds id -5, outside the ids 1 to 32767"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove(sender.location.commitFile);
    EngineData fresh;
    Populate(fresh, 0x2000);
    fresh.location = sender.location;
    DynamicData& held = *fresh.FindNode(nullptr, 100, true);
    held.AddMonitorId(10);
    held.AddMonitorId(7);
    DynamicData sent(*Node(sender, 100));
    sent.AddMonitorId(11);
    sent.AddResponseId(4);
    std::vector<std::uint8_t> payload = Bytes(NodeMonitorsPayload(sent));
    payload.insert(payload.end(), c.trailer.begin(), c.trailer.end());
    WriteFile(sender.location.commitFile, Record(kCommitNodeMonitors, "pc2", payload));
    std::string notes;
    std::vector<std::string> warnings;
    CommitApplier applier(fresh, &notes);
    applier.SetWarningHandler([&warnings](const std::string& text) { warnings.push_back(text); });
    EXPECT_EQ(applier.ApplyPending(true), kCommitApplyComplete) << c.name;
    const bool changed = c.applied != Applied::kNothing;
    EXPECT_EQ(held.HasMonitorId(11), changed) << c.name << ": " << notes;
    EXPECT_EQ(held.HasResponseId(4), changed) << c.name;
    EXPECT_EQ(held.HasMonitorId(10), !changed) << c.name;
    EXPECT_EQ(held.HasMonitorId(7), c.applied != Applied::kWhole) << c.name << ": " << notes;
    EXPECT_FALSE(held.HasResponseId(-5)) << c.name;
    if (c.note == nullptr) {
      EXPECT_EQ(notes.find("id delta"), std::string::npos) << c.name << ": " << notes;
      EXPECT_TRUE(warnings.empty()) << c.name;
    } else {
      const std::string said = std::string("Commit record DD_Monitor from [pc2]: id delta damaged (");
      EXPECT_NE(notes.find(said), std::string::npos) << notes;
      EXPECT_NE(notes.find(c.note), std::string::npos) << c.name << ": " << notes;
      EXPECT_NE(notes.find("), not applied. "), std::string::npos) << c.name << ": " << notes;
      ASSERT_EQ(warnings.size(), 1u) << c.name;
      EXPECT_EQ(warnings[0].rfind(said, 0), 0u) << warnings[0];
      EXPECT_NE(warnings[0].find(c.note), std::string::npos) << warnings[0];
      EXPECT_EQ(fresh.commitCounter, 0u) << c.name;
    }
  }
}

// The ids a delta may carry are those of monitors and responses, 1 to
// 32767: a negative one (a new record's -1 among them) is refused as 0 is,
// and so is a pairing whose monitor or response id reads negative; the ends
// of the range are taken.
TEST(IdDeltaRangeTest, IdsOutsideOneTo32767MakeTheDeltaDamaged) {
  const struct {
    const char* kind;
    IdDeltaEntry entry;
    const char* reason;  // null: taken
  } cases[] = {
      {"DD_Monitor", {IdDeltaList::kMonitors, true, 1, {}}, nullptr},
      {"DD_Monitor", {IdDeltaList::kMonitors, true, 32767, {}}, nullptr},
      {"DWG_Monitor", {IdDeltaList::kResponses, false, 32767, {}}, nullptr},
      {"DD_Monitor", {IdDeltaList::kMonitors, true, 0, {}}, "entry 0 holds no id"},
      {"DD_Monitor", {IdDeltaList::kMonitors, true, -5, {}}, "entry 0 holds id -5, outside the ids 1 to 32767"},
      {"DD_Monitor", {IdDeltaList::kResponses, false, -1, {}}, "entry 0 holds id -1, outside the ids 1 to 32767"},
      {"DWG_Monitor", {IdDeltaList::kMonitors, true, -32768, {}},
       "entry 0 holds id -32768, outside the ids 1 to 32767"},
      {"MonResPair", {IdDeltaList::kPairings, true, 0, Pairing{100, 4, 32767}}, nullptr},
      {"MonResPair", {IdDeltaList::kPairings, true, 0, Pairing{100, 4, 0xFFFB}},
       "entry 0 pairs monitor -5 with response 4, outside the ids 1 to 32767"},
      {"MonResPair", {IdDeltaList::kPairings, false, 0, Pairing{100, 0x8000, 10}},
       "entry 0 pairs monitor 10 with response -32768, outside the ids 1 to 32767"},
  };
  for (const auto& c : cases) {
    const IdDeltaRead read = ReadIdDelta(c.kind, EncodeIdDelta({c.entry}));
    const std::string name = std::string(c.kind) + " id " + std::to_string(c.entry.id);
    EXPECT_EQ(read.valid, c.reason == nullptr) << name << ": " << read.reason;
    EXPECT_EQ(read.reason, c.reason == nullptr ? "" : c.reason) << name;
    EXPECT_EQ(read.delta.size(), c.reason == nullptr ? 1u : 0u) << name;
  }
}

// A domain's lists take a delta the same way; an id that no longer fits a
// full list is noted, the others still applied.
TEST_F(ApplierFixture, ADomainDeltaAddsWhatFitsAndNotesTheRest) {
  DomainWorkGroup& corp = *receiver.FindDomain(kCorp);
  for (std::int16_t id = 30; id < 30 + kDomainIdCapacity; ++id) corp.AddMonitorId(id);
  const IdDelta delta = {{IdDeltaList::kMonitors, true, 12, {}}, {IdDeltaList::kResponses, true, 4, {}}};
  ASSERT_GT(CommitDomainMonitorChange(sender, *sender.FindDomain(kCorp), delta), 0);
  ASSERT_EQ(Apply(), kCommitApplyComplete) << log;
  EXPECT_EQ(corp.monitorIds[0], 30) << "the held list stays";
  EXPECT_TRUE(IdListContains(corp.responseIds, kDomainIdCapacity, 4));
  EXPECT_FALSE(IdListContains(corp.monitorIds, kDomainIdCapacity, 12));
  EXPECT_NE(log.find("corp: list full, id 12 not added. "), std::string::npos) << log;
}

// Pairings: the first block carries the pairings added and removed, every
// other block an empty delta; a receiver keeps the pairings the sender
// never read. Without what the sender read, the blocks go whole as before.
TEST_F(ApplierFixture, PairingDeltasKeepThePairingsTheSenderNeverRead) {
  Pairings::Add(sender.PairingChain(), 100, false, 4, 10);
  Pairings::Add(receiver.PairingChain(), 100, false, 4, 10);
  Pairings::Add(receiver.PairingChain(), 101, false, 4, 10);  // made by another console
  const std::vector<Pairing> read = UsedPairings(sender.PairingChain());
  ASSERT_EQ(Pairings::RemoveId(sender.PairingChain(), 100, false), 1);
  ASSERT_EQ(Pairings::Add(sender.PairingChain(), kCorp, true, 4, 10), 1);
  ASSERT_GT(CommitPairingChange(sender, read), 0);
  ASSERT_EQ(Apply(), kCommitApplyComplete) << log;
  EXPECT_FALSE(Pairings::Contains(receiver.PairingChain(), 100, false, 4, 10));
  EXPECT_TRUE(Pairings::Contains(receiver.PairingChain(), kCorp, true, 4, 10));
  EXPECT_TRUE(Pairings::Contains(receiver.PairingChain(), 101, false, 4, 10));
  EXPECT_EQ(receiver.PairingChain()->Image().locator, 0x2000u + 77) << "the receiver's block stays its own";

  std::filesystem::remove(sender.location.commitFile);
  receiver.PairingChain()->Image().locator = sender.PairingChain()->Image().locator;
  ASSERT_GT(test::CommitWholePairings(sender), 0);
  ASSERT_EQ(Apply(), kCommitApplyComplete) << log;
  EXPECT_FALSE(Pairings::Contains(receiver.PairingChain(), 101, false, 4, 10)) << "whole blocks, as before";

  // A block whose delta's magic is damaged is not taken whole: the held
  // pairings stay, and that is said.
  std::filesystem::remove(sender.location.commitFile);
  Pairings::Add(receiver.PairingChain(), 101, false, 4, 10);
  const auto block = sender.PairingChain()->ToBytes();
  std::vector<std::uint8_t> payload(block.begin(), block.end());
  std::vector<std::uint8_t> trailer = EncodeIdDelta({});
  trailer[0] = 'X';
  payload.insert(payload.end(), trailer.begin(), trailer.end());
  WriteFile(sender.location.commitFile, Record(kCommitPairings, "pc2", payload));
  log.clear();
  ASSERT_EQ(Apply(), kCommitApplyComplete) << log;
  EXPECT_TRUE(Pairings::Contains(receiver.PairingChain(), 101, false, 4, 10)) << log;
  EXPECT_NE(log.find("Commit record MonResPair from [pc2]: id delta damaged (8 bytes after the payload begin 58 56 49 "
                     "44, not \"QVID\"), not applied. "),
            std::string::npos)
      << log;
}

// Bytes after the payload that are not a well-formed mark: the record
// applies whole, as a reader without marks applies it; a damaged mark (the
// magic, then no mark) is noted, other bytes are not.
TEST_F(MarkFixture, WhatIsNoMarkAppliesTheRecordWhole) {
  const auto entry = [](std::uint16_t offset, std::uint16_t size, std::uint32_t bits) {
    return FieldMarkEntry{offset, size, bits};
  };
  const std::vector<std::uint8_t> valid = EncodeFieldMark({entry(44, 16, 0xFFFFFFFF)});
  std::vector<std::uint8_t> wrongVersion = valid;
  wrongVersion[6] = 2;
  std::vector<std::uint8_t> countTooHigh = valid;
  countTooHigh[4] = 2;
  struct Trailer {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* note;  // null: no note
  };
  const std::vector<Trailer> trailers = {
      {"foreign bytes", {'X', 'Y', 'Z', 0, 1, 0, 1, 0}, nullptr},
      {"the magic alone", {'Q', 'V', 'F', 'M', 1}, "5 bytes, too few for its head"},
      {"another version", wrongVersion, "version 2, not 1"},
      {"a count the bytes do not fill", countTooHigh, "2 entries take 24 bytes, 16 stand there"},
      {"an entry past the payload", EncodeFieldMark({entry(60, 8, 0xFFFFFFFF)}), "reaches past the 64-byte payload"},
      {"entries overlapping", EncodeFieldMark({entry(44, 16, 0xFFFFFFFF), entry(50, 2, 0xFFFF)}),
       "overlaps or precedes"},
      {"an empty entry", EncodeFieldMark({entry(44, 0, 0)}), "entry 0 is empty"},
      {"bits outside the word", EncodeFieldMark({entry(24, 1, 0x100)}), "takes bits 0x00000100 of a 1-byte word"},
      {"a long range not whole", EncodeFieldMark({entry(44, 16, 0xFF)}), "not all"},
  };
  for (const Trailer& t : trailers) {
    std::filesystem::remove(sender.location.commitFile);
    EngineData fresh;
    Populate(fresh, 0x2000);
    fresh.location = sender.location;
    DynamicData& node = *fresh.FindNode(nullptr, 100, true);
    node.SetWarrantyMonths(12);  // what another console set meanwhile
    DynamicData stale(N100(sender));
    stale.SetCustomerNumber("CUST-9");
    std::vector<std::uint8_t> payload = Bytes(NodeSlaPayload(stale));
    payload.insert(payload.end(), t.bytes.begin(), t.bytes.end());
    WriteFile(sender.location.commitFile, Record(kCommitNodeSla, "pc2", payload));
    std::string notes;
    EXPECT_EQ(ApplyCommitFile(fresh, true, &notes), kCommitApplyComplete) << t.name;
    EXPECT_EQ(node.CustomerNumber(), "CUST-9") << t.name;
    EXPECT_EQ(node.warrantyMonths, stale.warrantyMonths) << t.name << ": applied whole";
    if (t.note == nullptr) {
      EXPECT_EQ(notes.find("field mark"), std::string::npos) << t.name << ": " << notes;
    } else {
      EXPECT_NE(notes.find(std::string("Commit record DD_SLA from [pc2]: field mark damaged (")), std::string::npos)
          << notes;
      EXPECT_NE(notes.find(t.note), std::string::npos) << t.name << ": " << notes;
      EXPECT_NE(notes.find("), applied whole. "), std::string::npos) << notes;
    }
  }
}

// A mark merges onto a record the receiver holds. A record it creates (a
// new monitor, response or login) takes the whole payload; an empty mark
// leaves the held record as it is.
TEST_F(MarkFixture, CreationsTakeTheWholePayloadAndAnEmptyMarkNothing) {
  MonitorObject created;
  created.Image().id = 30;
  created.Image().kind = kMonitorKindDiskMemory;
  created.Image().revision = 1;
  created.SetName("Disks");
  const FieldMark nameOnly = {{static_cast<std::uint16_t>(offsetof(MonitorImage, name)), 1, 0xFF}};
  ASSERT_GT(sender.AppendCommitRecord(kCommitMonitor, created.ToBytes(), &nameOnly), 0);
  DynamicData stale(N100(sender));
  stale.SetCustomerNumber("CUST-9");
  const FieldMark none;
  ASSERT_GT(sender.AppendCommitRecord(kCommitNodeSla, NodeSlaPayload(stale), &none), 0);
  ASSERT_EQ(Apply(), kCommitApplyComplete);
  const MonitorObject* monitor = receiver.FindMonitor(30, false, false, true);
  ASSERT_NE(monitor, nullptr);
  EXPECT_EQ(monitor->Kind(), kMonitorKindDiskMemory);
  EXPECT_EQ(monitor->Image().revision, 1);
  EXPECT_EQ(N100(receiver).CustomerNumber(), "");
  EXPECT_EQ(receiver.commitCounter, 2u);
}

// A login is replaced only when the locators sent and held agree, whatever
// the mark names: the check is made on what was sent.
TEST_F(MarkFixture, ALoginOfAnotherLocatorStaysWhateverTheMark) {
  SecurityObject login = *sender.FindSecurityObject(200);
  login.locator = 0x5000;
  login.SetDescription("Other");
  const FieldMark description = {{static_cast<std::uint16_t>(offsetof(SecurityObject, description)),
                                  static_cast<std::uint16_t>(kSecurityDescriptionSize), 0xFFFFFFFF}};
  ASSERT_GT(sender.AppendCommitRecord(kCommitLogin, login.ToBytes(), &description), 0);
  ASSERT_EQ(Apply(), kCommitApplyComplete);
  EXPECT_EQ(receiver.FindSecurityObject(200)->Description(), "");
}

}  // namespace
}  // namespace qv
