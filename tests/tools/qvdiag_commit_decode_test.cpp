// qvdiag commit-list --decode over a commit file holding a record of every
// kind the commit writer writes, each built from its record the way a
// console builds it.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "common/base/fixed_text.h"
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
#include "tests/support/run_command.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::Qvdiag;

template <typename Bytes>
std::vector<std::uint8_t> Copy(const Bytes& bytes) {
  return {bytes.begin(), bytes.end()};
}

std::vector<std::uint8_t> Span(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

struct DecodeCase {
  std::string kind;
  std::vector<std::uint8_t> payload;
  std::vector<std::string> fields;  // "name=value" lines the record must show
};

// One record of every kind, with values that tell its fields apart.
std::vector<DecodeCase> EveryKind() {
  std::vector<DecodeCase> cases;

  MonitorObject ports;
  ports.Image().id = 7;
  ports.Image().kind = kMonitorKindPort;
  ports.Image().revision = 1;
  ports.Image().severity = 60;
  ports.SetName("Web ports");
  ports.SetPort(0, 80, true);
  ports.SetPort(1, 443, false);
  cases.push_back(
      {"Monitor",
       Copy(ports.ToBytes()),
       {"id=7", "kind=2", "severity=60", "revision=1", "name=Web ports", "ports.ports=80,443", "ports.portOptions=0"}});
  MonitorObject wmi;
  wmi.Image().id = 8;
  wmi.Image().kind = kMonitorKindWmi;
  wmi.SetLocation("root\\cimv2");
  wmi.SetQueryText("SELECT Name FROM Win32_Service");
  wmi.Image().query.valueKind = kValueKindNumber;
  wmi.Image().query.expectedNumber = 2.5;
  cases.push_back({"Monitor",
                   Copy(wmi.ToBytes()),
                   {"id=8", "kind=4", "query.location=root\\cimv2", "query.query=SELECT Name FROM Win32_Service",
                    "query.valueKind=3", "query.expectedNumber=2.5"}});

  ResponseObject mail;
  mail.Image().id = 3;
  mail.Image().kind = kResponseKindMail;
  mail.Image().mailPort = 25;
  mail.SetName("Mail ops");
  mail.SetTargets("ops@example.invalid");
  cases.push_back({"Response",
                   Copy(mail.ToBytes()),
                   {"id=3", "kind=1", "mailPort=25", "name=Mail ops", "targets=ops@example.invalid"}});

  DynamicData node(1);
  node.recordId = 12;
  node.monitorIds[0] = 7;
  node.monitorIds[1] = 9;
  node.responseIds[0] = 3;
  node.optionsA = 0x10;
  node.auditSelection = 0x0003;
  node.taskUserId = 44;
  node.snmpLoginId = 5;
  node.purchaseValue = 1200;
  node.devaluation = kDevaluationPercentBit | 20;
  node.warrantyMonths = 24;
  StoreFixedText(node.slaNumber, "SLA-9");
  node.SetDescription("Rack 4");
  cases.push_back({"DD_Monitor", Copy(NodeMonitorsPayload(node)), {"recordId=12", "monitorIds=7,9", "responseIds=3"}});
  cases.push_back({"DD_Values",
                   Copy(NodeValuesPayload(node)),
                   {"recordId=12", "optionsA=0x00000010", "auditSelection=0x0003",
                    "description=" + ReadFixedWideTextUtf8(node.description, kDynamicDataDescriptionUnits)}});
  cases.push_back({"DD_Values2", Copy(NodeValues2Payload(node)), {"recordId=12", "taskUserId=44", "snmpLoginId=5"}});
  cases.push_back({"DD_SLA",
                   Copy(NodeSlaPayload(node)),
                   {"recordId=12", "purchaseValue=1200", "devaluation=20", "devaluationPercent=1", "warrantyMonths=24",
                    "slaNumber=SLA-9", "slaEnd=none"}});

  DomainWorkGroup domain("lab", 4, nullptr);
  domain.monitorIds[0] = 7;
  domain.responseIds[0] = 3;
  domain.scanInterval = 15;
  domain.flags |= kDwgUserDefined;
  domain.SetCustomSuffix("lab.example");
  cases.push_back({"DWG_Monitor", Copy(DomainMonitorsPayload(domain)), {"id=4", "monitorIds=7", "responseIds=3"}});
  cases.push_back({"DWG_Values", Copy(DomainValuesPayload(domain)), {"id=4", "scanInterval=15"}});
  cases.push_back({"DWG_Suffix", Copy(DomainSuffixPayload(domain)), {"id=4", "suffix=lab.example"}});

  EngineDataStore store;
  store.SetDefaults();
  store.probeTimeoutMs = 1500;
  store.SetReminderHour(7);
  cases.push_back({"_Engine",
                   Span(store.SectionBytes(kEngineSection)),
                   {"probeTimeoutMs=1500", "workerThreadLimit=4", "logLevel=3", "idleMinutes=5"}});
  cases.push_back({"_EngineB", Span(store.SectionBytes(kEngineSection2)), {"reminderHour=7"}});
  cases.push_back({"_EngineC", Span(store.SectionBytes(kEngineSection3)), {"rediscoverMinutes=60"}});

  cases.push_back({"Merge", Copy(MergePayload(1, 4, 5)), {"kind=1", "keptId=4", "mergedId=5"}});
  const EventKey key{7, kEventSourceDomain | 4, 0, 2, 0, 0, 0, 1};
  cases.push_back({"EventState",
                   Copy(EventStatePayload(key, true)),
                   {"monitorId=7", "sourceId=4", "sourceDomain=1", "kind=2", "flags=0x00000001", "handled=1"}});

  PortMappingEntry entry;
  entry.key = 8080;
  entry.name = "http-alt";
  entry.locked = true;
  for (int table = 0; table < 3; ++table) {
    cases.push_back({PortMappingKind(table),
                     Copy(PortMappingPayload(entry)),
                     {"key=8080", "locked=1", "definedOnline=0", "name=http-alt"}});
  }

  Pairings pairs(kPairingsKindPairs);
  Pairings::Add(&pairs, 12, false, 3, 7);
  Pairings::Add(&pairs, 4, true, 5, 9);
  cases.push_back({"MonResPair",
                   Copy(pairs.ToBytes()),
                   {"kind=0", "pairs[0].target=12", "pairs[0].domain=0", "pairs[0].responseId=3",
                    "pairs[0].monitorId=7", "pairs[1].target=4", "pairs[1].domain=1"}});
  Pairings texts(kPairingsKindTexts);
  Pairings::AddText(&texts, 12, false, "ops@example.invalid");
  cases.push_back(
      {"MonResPair", Copy(texts.ToBytes()), {"kind=1", "texts[0].id=12", "texts[0].text=ops@example.invalid"}});

  PairingTextEntry address{};
  address.Set("a@example.invalid", 12, false);
  cases.push_back({"Email", Copy(EmailPayload(address)), {"id=12", "flag=0", "text=a@example.invalid"}});

  SecurityObject login(21);
  login.SetUserNameUtf8("LAB\\svc");
  login.SetDescription("audit");
  EXPECT_EQ(login.SetPasswordUtf8("Secr3t-pass"), 1);
  cases.push_back(
      {"_Login", Copy(login.ToBytes()), {"id=21", "description=audit", "userName=LAB\\svc", "password=set"}});
  SecurityObject noPassword(22);
  cases.push_back({"_Login", Copy(noPassword.ToBytes()), {"id=22", "password=empty"}});
  return cases;
}

struct ListedRecord {
  std::string head;
  std::set<std::string> fields;
};

// The records of commit-list --decode: a head line, then its "  name=value" lines.
std::vector<ListedRecord> Records(const std::string& out) {
  std::vector<ListedRecord> records;
  std::size_t at = 0;
  while (at < out.size()) {
    const std::size_t end = out.find('\n', at);
    const std::string line = out.substr(at, end - at);
    at = end == std::string::npos ? out.size() : end + 1;
    if (line.starts_with("  ")) {
      if (!records.empty()) records.back().fields.insert(line.substr(2));
    } else if (line.starts_with("kind=")) {
      records.push_back({line, {}});
    }
  }
  return records;
}

class QvdiagCommitDecode : public ::testing::Test {
 protected:
  std::string Db() const { return (folder.Path() / "net.ydb").string(); }
  std::string CommitFile() const { return (folder.Path() / "net_commit.bdat").string(); }

  void Commit(const std::string& kind, const std::vector<std::uint8_t>& payload) {
    const std::string file = (folder.Path() / "payload.bin").string();
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(payload.data()), static_cast<std::streamsize>(payload.size()));
    const auto r = Qvdiag(
        {"commit", "--db", Db(), "--sender", "pc1", "--kind", kind, "--policy", "allow", "--payload-file", file});
    ASSERT_EQ(r.exitCode, 0) << kind << ": " << r.err;
  }

  test::TempFolder folder;
};

TEST_F(QvdiagCommitDecode, EveryKindShowsItsFieldsByName) {
  const std::vector<DecodeCase> cases = EveryKind();
  std::set<std::string> covered;
  for (const DecodeCase& c : cases) {
    Commit(c.kind, c.payload);
    covered.insert(c.kind);
  }
  for (const CommitKindInfo& info : CommitKinds()) {
    EXPECT_TRUE(covered.contains(std::string(info.kind))) << "no record of kind " << info.kind;
  }

  const auto r = Qvdiag({"commit-list", CommitFile(), "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<ListedRecord> records = Records(r.out);
  ASSERT_EQ(records.size(), cases.size()) << r.out;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(records[i].head.substr(0, records[i].head.find(' ')), "kind=" + cases[i].kind);
    for (const std::string& field : cases[i].fields) {
      EXPECT_TRUE(records[i].fields.contains(field)) << cases[i].kind << " lacks " << field << "\n" << r.out;
    }
  }
  // A password is never shown, in any form the scrambler leaves it in.
  EXPECT_EQ(r.out.find("Secr3t"), std::string::npos);
  // Without --decode the listing stays one line a record.
  const auto plain = Qvdiag({"commit-list", CommitFile()});
  EXPECT_EQ(plain.out.find("\n  "), std::string::npos) << plain.out;
}

// A record shorter than its kind decodes the fields its bytes hold, and no
// read goes past them.
TEST_F(QvdiagCommitDecode, AShortPayloadDecodesAsFarAsItGoes) {
  std::vector<std::uint8_t> shortMonitor(40, 0);
  shortMonitor[16] = 9;  // id
  shortMonitor[31] = kMonitorKindPort;
  Commit("Monitor", shortMonitor);
  Commit("_EngineB", {});
  const auto r = Qvdiag({"commit-list", CommitFile(), "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<ListedRecord> records = Records(r.out);
  ASSERT_EQ(records.size(), 2u) << r.out;
  EXPECT_TRUE(records[0].fields.contains("id=9")) << r.out;
  EXPECT_TRUE(records[0].fields.contains("kind=2")) << r.out;
  EXPECT_TRUE(records[0].fields.contains("revision=0")) << r.out;
  // From byte 40 on nothing is there: no dates, no name, no port setup.
  for (const std::string& field : records[0].fields) {
    EXPECT_FALSE(field.starts_with("created=") || field.starts_with("name=") || field.starts_with("ports.")) << field;
  }
  EXPECT_TRUE(records[1].fields.empty()) << r.out;
}

// An id list's delta shows as the ids added and removed of each list, a
// pairing as monitor/response/target; an empty delta as unchanged, a
// damaged one (bytes that read as no delta, a damaged magic among them) as
// taking no ids.
TEST_F(QvdiagCommitDecode, AnIdDeltaShowsTheIdsAddedAndRemoved) {
  const auto withDelta = [](std::vector<std::uint8_t> payload, const std::vector<std::uint8_t>& trailer) {
    payload.insert(payload.end(), trailer.begin(), trailer.end());
    return payload;
  };
  DynamicData node(1);
  node.recordId = 3;
  node.AddMonitorId(5);
  const IdDelta lists = {{IdDeltaList::kMonitors, false, 2, {}},
                         {IdDeltaList::kMonitors, true, 5, {}},
                         {IdDeltaList::kMonitors, true, 7, {}},
                         {IdDeltaList::kResponses, true, 1, {}}};
  Commit("DD_Monitor", withDelta(Copy(NodeMonitorsPayload(node)), EncodeIdDelta(lists)));
  Pairings block(kPairingsKindPairs);
  const IdDelta pairs = {{IdDeltaList::kPairings, true, 0, Pairing{3, 1, 5}},
                         {IdDeltaList::kPairings, false, 0, Pairing{kPairingDomainFlag | 2, 4, 6}}};
  Commit("MonResPair", withDelta(Copy(block.ToBytes()), EncodeIdDelta(pairs)));
  Commit("MonResPair", withDelta(Copy(block.ToBytes()), EncodeIdDelta({})));
  Commit("DD_Monitor", withDelta(Copy(NodeMonitorsPayload(node)), {'Q', 'V', 'I', 'D', 1, 0, 2, 0}));
  std::vector<std::uint8_t> damagedMagic = EncodeIdDelta(lists);
  damagedMagic[0] = 'O';
  Commit("DD_Monitor", withDelta(Copy(NodeMonitorsPayload(node)), damagedMagic));
  std::vector<std::uint8_t> damagedPairs = EncodeIdDelta(pairs);
  damagedPairs[2] = 'J';
  Commit("MonResPair", withDelta(Copy(block.ToBytes()), damagedPairs));
  const auto r = Qvdiag({"commit-list", CommitFile(), "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::vector<ListedRecord> records = Records(r.out);
  ASSERT_EQ(records.size(), 6u) << r.out;
  EXPECT_EQ(records[0].head, "kind=DD_Monitor sender=pc1 n=252") << r.out;
  for (const char* field : {"monitorIds.added=5,7", "responseIds.added=1", "monitorIds.removed=2"}) {
    EXPECT_TRUE(records[0].fields.contains(field)) << field << "\n" << r.out;
  }
  EXPECT_TRUE(records[1].fields.contains("pairs.added=5/1/3")) << r.out;
  EXPECT_TRUE(records[1].fields.contains("pairs.removed=6/4/d2")) << r.out;
  EXPECT_TRUE(records[2].fields.contains("ids=unchanged")) << r.out;
  EXPECT_TRUE(records[3].fields.contains("ids=none (the id delta is damaged: version 2, not 1)")) << r.out;
  // A magic that is itself damaged: no lists are taken whole, and it is said.
  EXPECT_TRUE(records[4].fields.contains("ids=none (the id delta is damaged: 56 bytes after the payload begin 4F 56 "
                                         "49 44, neither \"QVID\" nor \"QVFM\")"))
      << r.out;
  EXPECT_TRUE(records[5].fields.contains("ids=none (the id delta is damaged: 32 bytes after the payload begin 51 56 "
                                         "4A 44, not \"QVID\")"))
      << r.out;
}

// Texts of a record reach the terminal with their control bytes escaped.
TEST_F(QvdiagCommitDecode, ControlBytesInATextAreEscaped) {
  MonitorObject monitor;
  monitor.Image().id = 5;
  monitor.Image().kind = kMonitorKindPort;
  StoreFixedText(monitor.Image().name, "a\x1b[2Jb\x07%\nc");
  Commit("Monitor", Copy(monitor.ToBytes()));
  const auto r = Qvdiag({"commit-list", CommitFile(), "--decode"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\n  name=a%1B[2Jb%07%25%0Ac\n"), std::string::npos) << r.out;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.out.find('\x07'), std::string::npos);
}

}  // namespace
}  // namespace qv
