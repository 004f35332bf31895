#include "common/presentation/reporting_unit.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/presentation/html_engine.h"
#include "common/records/dynamic_data.h"
#include "tests/support/file_contents.h"
#include "tests/support/model_nodes.h"
#include "tests/support/recording_rich_text.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// Audits by record id.
struct FakeAudits : ReportAuditReader {
  std::optional<ReportAuditFacts> AuditFacts(const DynamicData& record) override {
    ++reads;
    const auto it = facts.find(record.recordId);
    if (it == facts.end()) return std::nullopt;
    return it->second;
  }
  std::map<std::uint32_t, ReportAuditFacts> facts;
  int reads = 0;
};

std::unique_ptr<DynamicData> Device(std::uint32_t id, std::uint8_t type = 1) {
  return test::MakeNode(type, id, ("dev" + std::to_string(id)).c_str(), 1);
}

std::vector<std::string> Texts(const test::RecordingRichTextSink& sink) {
  std::vector<std::string> out;
  for (const auto& line : sink.Lines()) out.push_back((line.style.bold ? "H " : "V ") + line.text);
  return out;
}

TEST(ReportingUnit, StartsEmptyWithTheStartValues) {
  ReportingUnit unit(nullptr, nullptr, "EUR");
  EXPECT_TRUE(unit.IsEmpty());
  EXPECT_EQ(unit.U32All.minimum, 4294967295u);
  EXPECT_EQ(unit.DoubleAll.minimum, 4294967295.0);
  EXPECT_EQ(unit.I64All.minimum, INT64_MAX);
  auto d = Device(1);
  d->basic.loggedOnUserId = 7;
  EXPECT_EQ(unit.AddRecord(*d, 3), 1);
  EXPECT_FALSE(unit.IsEmpty());
}

// Each row: the code, how records are set, and what the unit holds after.
TEST(ReportingUnit, GathersByFieldCode) {
  struct Case {
    int code;
    std::function<void(DynamicData&, int)> set;  // record and its index
    int records;
    int result;
    std::int32_t valueCount, offered;
    std::uint32_t min, max;
    std::uint64_t sum;
    std::int64_t combined;
    std::vector<std::string> values;
  };
  const std::vector<Case> cases = {
      {2, [](DynamicData& d, int i) { d.plus.identity.ipv4 = i == 0 ? 0 : 0x0A000000u + i; }, 3, 1, 2, 3, 0x0A000001, 0x0A000002, 0x14000003, 0, {}},
      {6, [](DynamicData& d, int i) { d.basic.pingResult = static_cast<std::uint16_t>(i == 2 ? 0x8005 : 0x1000 | (i + 4)); }, 3, 1, 2, 3, 4, 5, 9, 0, {}},
      {8, [](DynamicData& d, int i) { d.trackingCount = static_cast<std::uint32_t>(i); }, 2, 1, 2, 2, 0, 1, 1, 0, {}},
      {13, [](DynamicData& d, int i) { d.plus.identity.memoryMb = i == 0 ? 1024 : 16384; }, 2, 1, 2, 2, 1024, 16384, 17408, 17408, {}},
      {14, [](DynamicData& d, int i) { d.plus.identity.osBuild = static_cast<std::uint16_t>(i == 1 ? 0 : 7601); }, 3, 1, 0, 3, 4294967295u, 0, 0, 0, {"7601"}},
      // Languages by name, never by locale id; an id of 0 is no language.
      {15, [](DynamicData& d, int i) { d.plus.identity.osLanguage = static_cast<std::uint16_t>(i == 1 ? 0 : i == 0 ? 0x0409 : 0x0407); }, 4, 1, 0, 4, 4294967295u, 0, 0, 0, {"English (US)", "German (Germany)"}},
      {20, [](DynamicData& d, int) { d.basic.watchCode = 0; }, 2, 1, 2, 2, 0, 0, 0, 0, {}},
      {36, [](DynamicData& d, int i) { d.basic.hardwareBits = i == 1 ? 1u : 2u; }, 3, 1, 1, 3, 4294967295u, 0, 0, 0, {}},
      {43, [](DynamicData& d, int i) { d.flags = i == 0 ? 0x2000u : 0; }, 2, 1, 1, 2, 4294967295u, 0, 0, 0, {}},
      // Two big values pass 2^32 in the sum: it is kept in 64 bits.
      {13, [](DynamicData& d, int) { d.plus.identity.memoryMb = 0xF0000000u; }, 2, 1, 2, 2, 0xF0000000u, 0xF0000000u, 0x1E0000000ull, 0x1E0000000ll, {}},
      // Used space above the disk size is no free space, never a wrapped value.
      {23, [](DynamicData& d, int i) { d.plus.diskTotalGb = 100; d.diskInUseGb = static_cast<std::uint16_t>(i == 0 ? 40 : 150); }, 2, 1, 2, 2, 0, 60, 60, 60, {}},
      // Type 99 and above are skipped without being offered.
      {2, [](DynamicData& d, int) { d.basic.deviceType = 99; d.plus.identity.ipv4 = 1; }, 2, 0, 0, 0, 4294967295u, 0, 0, 0, {}},
      // Unknown codes are offered but answer -1.
      {17, [](DynamicData&, int) {}, 1, -1, 0, 1, 4294967295u, 0, 0, 0, {}},
      {57, [](DynamicData&, int) {}, 1, -1, 0, 1, 4294967295u, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("code " + std::to_string(c.code));
    ReportingUnit unit(nullptr, nullptr, "EUR");
    int last = 0;
    for (int i = 0; i < c.records; ++i) {
      auto d = Device(static_cast<std::uint32_t>(i + 1));
      c.set(*d, i);
      last = unit.AddRecord(*d, c.code);
    }
    EXPECT_EQ(last, c.result);
    EXPECT_EQ(unit.ValueCount, c.valueCount);
    EXPECT_EQ(unit.OfferedCount, c.offered);
    EXPECT_EQ(unit.U32All.minimum, c.min);
    EXPECT_EQ(unit.U32All.maximum, c.max);
    EXPECT_EQ(unit.U32All.sum, c.sum);
    EXPECT_EQ(unit.CombinedTotal, c.combined);
    std::vector<std::string> values;
    for (const auto& item : unit.Values.Items()) values.push_back(item.text);
    EXPECT_EQ(values, c.values);
  }
}

TEST(ReportingUnit, Code16CountsARecordOnceAndSplitsServers) {
  ReportingUnit unit(nullptr, nullptr, "");
  unit.SplitServers = true;
  auto server = Device(1, 3);
  server->basic.openEvents = 2;
  auto network = Device(2, 10);
  network->basic.openEvents = 1;
  auto user = Device(3, 0);
  EXPECT_EQ(unit.AddRecord(*server, 16), 1);
  EXPECT_EQ(unit.AddRecord(*network, 16), 1);
  EXPECT_EQ(unit.AddRecord(*user, 16), 1);
  EXPECT_EQ(unit.ValueCount, 2);
  EXPECT_EQ(unit.ServerCount, 1);
  EXPECT_EQ(unit.ClientCount, 1);
  EXPECT_EQ(unit.I64All.maximum, 2);
  EXPECT_EQ(unit.I64Servers.minimum, 2);
  EXPECT_EQ(unit.I64Clients.maximum, 1);
  ASSERT_EQ(unit.Members.Items().size(), 2u);
}

TEST(ReportingUnit, WithoutSplitTheGroupsKeepTheirStartValues) {
  ReportingUnit unit(nullptr, nullptr, "");
  auto d = Device(1, 3);
  d->plus.identity.memoryMb = 5;
  unit.AddRecord(*d, 13);
  EXPECT_EQ(unit.ServerCount, 0);
  EXPECT_EQ(unit.ClientCount, 0);
  EXPECT_EQ(unit.U32Servers.minimum, 4294967295u);
  EXPECT_EQ(unit.U32Servers.sum, 0u);
}

TEST(ReportingUnit, TextOrderIgnoresAnEmptyTextOnceATextFollows) {
  ReportingUnit unit(nullptr, nullptr, "");
  unit.AddText("b", false);
  unit.AddText("", false);
  unit.AddText("a", false);
  EXPECT_EQ(unit.TextAll.minimum, "a");
  EXPECT_EQ(unit.TextAll.maximum, "b");
  EXPECT_EQ(unit.ValueCount, 3);
}

TEST(ReportingUnit, AuditCodesAskTheAuditReader) {
  FakeAudits audits;
  ReportAuditFacts facts;
  facts.partitions = -2;
  facts.processorName = "Xeon";
  facts.processorMhz = 2400;
  facts.osInstallDate = 0x7FFFFFFF;
  facts.firewallState = 0x100;
  audits.facts[1] = facts;
  facts.processorName = "";
  facts.processorMhz = 3000;
  audits.facts[2] = facts;
  struct Case {
    int code;
    std::int32_t valueCount;
    std::int64_t combined;
    std::size_t distinct;
  };
  for (const Case& c : std::vector<Case>{{25, 2, -4, 0}, {29, 2, 5400, 0}, {30, 0, 0, 1}, {32, 0, 0, 0}, {56, 2, 0, 0}, {31, 0, 0, 0}}) {
    SCOPED_TRACE(c.code);
    ReportingUnit unit(nullptr, &audits, "");
    for (std::uint32_t id : {1u, 2u, 3u}) EXPECT_EQ(unit.AddRecord(*Device(id), c.code), 1);
    EXPECT_EQ(unit.ValueCount, c.valueCount);
    EXPECT_EQ(unit.CombinedTotal, c.combined);
    EXPECT_EQ(unit.Values.Items().size(), c.distinct);
  }
  // Without a reader the audit codes add nothing.
  ReportingUnit bare(nullptr, nullptr, "");
  EXPECT_EQ(bare.AddRecord(*Device(1), 29), 1);
  EXPECT_TRUE(bare.IsEmpty());
}

TEST(ReportingUnitRichText, WritesSummariesAndDetails) {
  struct Case {
    int code;
    std::function<void(ReportingUnit&)> fill;
    bool devices;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {4, [](ReportingUnit& u) { for (int i = 0; i < 10; ++i) { auto d = Device(i + 1); if (i < 3) d->plus.identity.osVersion = 0x6010; u.AddRecord(*d, 5); } }, true,
       {"V 3 devices with 1 unique values", "V ", "V 0 (3)", "V "}},
      {36, [](ReportingUnit& u) { for (int i = 0; i < 12; ++i) { auto d = Device(i + 1, 0); d->SetName(std::string(1, static_cast<char>('l' - i))); d->basic.hardwareBits = i < 4 ? 1 : 0; u.AddRecord(*d, 36); } }, false,
       {"V Discovered in 4 out of 12 users", "V ", "H Present on", "V i", "V j", "V k", "V l", "V "}},
      {2, [](ReportingUnit&) {}, true, {"V Nothing found on 0 devices", "V "}},
      {46, [](ReportingUnit& u) { for (std::uint32_t v : {10u, 20u, 40u}) u.AddUnsigned(v, false), u.CombinedTotal += v; }, true,
       {"V Discovered in 3 out of 0 devices", "V ", "H Range", "V From 10% to 40%\n", "H Average", "V 23 %", "V "}},
      {13, [](ReportingUnit& u) { for (std::uint32_t v : {1024u, 16384u}) { auto d = Device(v); d->plus.identity.memoryMb = v; u.AddRecord(*d, 13); } }, true,
       {"V Discovered in 2 out of 2 devices", "V ", "H Range", "V From 1024 MB to 16 GB\n", "H Combined capacity", "V 17 GB\n", "H Average capacity", "V 8704 MB", "V "}},
      {33, [](ReportingUnit& u) { u.Values.Add("id"); u.OfferedCount = 1; }, true, {"V 1 devices with 1 unique values", "V ", "V "}},
      {50, [](ReportingUnit& u) { u.Members.Add("srv-02"); u.Members.Add("pc-01"); u.ValueCount = 2; u.OfferedCount = 3; }, true,
       {"V Discovered in 2 out of 3 devices", "V ", "H Devices in warranty (2)", "V pc-01 (1)", "V srv-02 (1)", "V "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    ReportingUnit unit(nullptr, nullptr, "EUR");
    c.fill(unit);
    test::RecordingRichTextSink sink;
    unit.WriteRichText(sink, c.code, c.devices);
    EXPECT_EQ(Texts(sink), c.lines);
    for (const auto& line : sink.Lines()) {
      EXPECT_EQ(line.fontName, "Arial");
      EXPECT_EQ(line.pointSize, 8);
    }
  }
}

class ReportingUnitHtml : public ::testing::Test {
 protected:
  std::string Write(ReportingUnit& unit, int code, bool devices = true) {
    const std::string path = (folder_.Path() / "r.html").string();
    HTMLEngine engine;
    EXPECT_EQ(engine.Open(path, "r", false, ""), 1);
    unit.WriteHTML(engine, code, devices);
    EXPECT_EQ(engine.Close(false), 1);
    std::string bytes = test::ReadFile(path);
    const std::string body = "marginheight='0' >\r\n";
    bytes = bytes.substr(bytes.find(body) + body.size());
    bytes = bytes.substr(0, bytes.size() - std::string("</body></html>").size());
    std::string out;
    for (char ch : bytes) if (ch != '\r') out += ch;
    return out;
  }
  test::TempFolder folder_;
};

TEST_F(ReportingUnitHtml, Code6WithSplitAndOnlyServers) {
  ReportingUnit unit(nullptr, nullptr, "");
  unit.SplitServers = true;
  for (std::uint32_t i = 1; i <= 3; ++i) {
    auto d = Device(i, 3);
    d->basic.pingResult = static_cast<std::uint16_t>(i * 10);
    unit.AddRecord(*d, 6);
  }
  EXPECT_EQ(Write(unit, 6),
            "<div ><table class=ReportContent cellpadding = '2' cellspacing = '0' border = '0' width = '80%' >"
            "<tr ><th >&nbsp;</th><th >Min</th><th >Max</th><th >Average</th></tr>\n"
            "<tr ><td >All</td><td >10 ms</td><td >30 ms</td><td >20 ms</td></tr>\n"
            "<tr ><td >Server</td><td >10 ms</td><td >30 ms</td><td >20 ms</td></tr>\n"
            "</table>\n"
            "<div  style='font-size: 10px;'  >Discovered in 3 out of 3 devices (3 servers, 0 clients)</div>\n"
            "</div>\n");
}

TEST_F(ReportingUnitHtml, DistinctCodesListTheirTextsAndEmptyColumnsSaySo) {
  // A text column lists its distinct texts, escaped, with their counts.
  ReportingUnit distinct(nullptr, nullptr, "");
  distinct.Values.Add("Windows <11>");
  distinct.Values.Add("Debian");
  distinct.Values.Add("Debian");
  distinct.OfferedCount = 4;
  EXPECT_EQ(Write(distinct, 4),
            "<div ><table class=ReportContent cellpadding = '2' cellspacing = '0' border = '0' width = '80%' >"
            "<tr ><th >Value</th><th >Count</th></tr>\n"
            "<tr ><td >Debian</td><td >2</td></tr>\n"
            "<tr ><td >Windows &lt;11&gt;</td><td >1</td></tr>\n"
            "</table>\n"
            "<div  style='font-size: 10px;'  >3 devices with 2 unique values</div>\n"
            "</div>\n");
  // A yes/no column: the summary alone.
  ReportingUnit counted(nullptr, nullptr, "");
  auto described = Device(1);
  described->SetDescription("x");
  counted.AddRecord(*described, 11);
  counted.AddRecord(*Device(2), 11);
  // A yes-count with texts behind it (descriptions) lists them, escaped,
  // above its summary; one without texts writes the summary alone.
  auto described2 = Device(3);
  described2->SetDescription("Linux <6.1>");
  counted.AddRecord(*described2, 11);
  auto described3 = Device(4);
  described3->SetDescription("x");
  counted.AddRecord(*described3, 11);
  EXPECT_EQ(Write(counted, 11),
            "<div ><table class=ReportContent cellpadding = '2' cellspacing = '0' border = '0' width = '80%' >"
            "<tr ><th >Value</th><th >Count</th></tr>\n"
            "<tr ><td >Linux &lt;6.1&gt;</td><td >1</td></tr>\n"
            "<tr ><td >x</td><td >2</td></tr>\n"
            "</table>\n"
            "<div  style='font-size: 10px;'  >Discovered in 3 out of 4 devices</div>\n"
            "</div>\n");
  ReportingUnit yesNo(nullptr, nullptr, "");
  auto logged = Device(1);
  logged->basic.loggedOnUserId = 7;
  yesNo.AddRecord(*logged, 3);
  yesNo.AddRecord(*Device(2), 3);
  EXPECT_EQ(Write(yesNo, 3), "<div  style='font-size: 10px;'  >Discovered in 1 out of 2 devices</div>\n");
  // Records without a value, of a text column and of range columns (whose
  // table would show the start values of the ranges): nothing found.
  const std::string nothing =
      "<div  style='color: red; font-weight: bold; font-size: 10px;'  >Nothing found in 1 devices<br /></div>\n";
  for (const int code : {4, 32, 2, 6}) {
    SCOPED_TRACE(code);
    ReportingUnit blank(nullptr, nullptr, "");
    blank.AddRecord(*Device(1), code);
    EXPECT_EQ(Write(blank, code), nothing);
  }
  ReportingUnit none(nullptr, nullptr, "");
  EXPECT_EQ(Write(none, 6, false),
            "<div  style='color: red; font-weight: bold; font-size: 10px;'  >Nothing found in 0 users<br /></div>\n");
}

TEST_F(ReportingUnitHtml, RatioBarOnlyWithSplitAndUnitsOnEveryNumber) {
  for (bool split : {false, true}) {
    ReportingUnit unit(nullptr, nullptr, "");
    unit.SplitServers = split;
    unit.ShowRatio = true;
    for (std::uint32_t i = 1; i <= 4; ++i) {
      auto d = Device(i, i <= 1 ? 3 : 1);
      d->trackingCount = i;
      unit.AddRecord(*d, 8);
    }
    const std::string page = Write(unit, 8);
    if (!split) {
      EXPECT_EQ(page.find("Ratio:"), std::string::npos);
    } else {
      const std::size_t p = page.find("</table>\n");
      ASSERT_NE(p, std::string::npos);
      EXPECT_NE(page.find("Ratio: Combined (1 : 9)", p), std::string::npos);
      EXPECT_NE(page.find("<td >Client</td><td >2</td><td >4</td><td >9</td><td >3</td>"), std::string::npos);
    }
  }
  ReportingUnit users(nullptr, nullptr, "");
  auto u = Device(1, 0);
  u->devicesInUse = 3;
  users.AddRecord(*u, 19);
  EXPECT_NE(Write(users, 19, false).find("<td >3 device(s)</td><td >3 device(s)</td><td >3 device(s)</td><td >3 device(s)</td>"),
            std::string::npos);
}

TEST_F(ReportingUnitHtml, SizedRatiosUseTheUnitOfTheirCells) {
  struct Case {
    int code;
    std::uint32_t server;
    std::uint32_t client;
    std::string ratio;
    std::string serverCell;  // the server row's "Combined" cell
  };
  const std::vector<Case> cases = {
      {13, 24103, 8192, "Ratio: Combined (24 GB : 8 GB)", "<td >24 GB</td>"},
      {13, 4096, 2048, "Ratio: Combined (4096 MB : 2048 MB)", "<td >4096 MB</td>"},
      {13, 24103, 0, "Ratio: Combined (24 GB : 0 GB)", "<td >24 GB</td>"},
      {22, 20480, 500, "Ratio: Combined (20 TB : 0 TB)", "<td >20 TB</td>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    ReportingUnit unit(nullptr, nullptr, "");
    unit.SplitServers = true;
    unit.ShowRatio = true;
    auto server = Device(1, 3);
    auto client = Device(2, 1);
    if (c.code == 13) {
      server->plus.identity.memoryMb = c.server;
      client->plus.identity.memoryMb = c.client;
    } else {
      server->plus.diskTotalGb = static_cast<std::uint16_t>(c.server);
      client->plus.diskTotalGb = static_cast<std::uint16_t>(c.client);
    }
    unit.AddRecord(*server, c.code);
    unit.AddRecord(*client, c.code);
    const std::string page = Write(unit, c.code);
    EXPECT_NE(page.find(c.ratio), std::string::npos) << page;
    const std::size_t row = page.find("<td >Server</td>");
    ASSERT_NE(row, std::string::npos) << page;
    EXPECT_NE(page.find(c.serverCell, row), std::string::npos) << page;
  }
}

TEST(ReportingUnit, OperatingSystemComesFromTheRecordElseFromItsAudit) {
  FakeAudits audits;
  ReportAuditFacts facts;
  facts.osName = "Windows 10";
  audits.facts[2] = facts;
  audits.facts[3] = ReportAuditFacts{};  // an audit without a version word
  ReportingUnit unit(nullptr, &audits, "");
  auto own = Device(1);
  own->plus.identity.SetOsVersion(6, 1, 0);
  const std::string ownName = own->plus.identity.OsName();
  auto ownAndAudited = Device(2);
  ownAndAudited->plus.identity.SetOsVersion(6, 1, 0);
  for (auto* record : {own.get(), ownAndAudited.get()}) EXPECT_EQ(unit.AddRecord(*record, 4), 1);
  EXPECT_EQ(audits.reads, 0) << "a record with its own version word needs no audit";
  EXPECT_EQ(unit.AddRecord(*Device(2), 4), 1);
  EXPECT_EQ(unit.AddRecord(*Device(3), 4), 1);
  EXPECT_EQ(unit.AddRecord(*Device(4), 4), 1);
  EXPECT_EQ(unit.OfferedCount, 5);
  std::map<std::string, std::int32_t> counts;
  for (const UniqueCounterItem& item : unit.Values.Items()) counts[item.text] = item.count;
  EXPECT_EQ(counts, (std::map<std::string, std::int32_t>{{ownName, 2}, {"Windows 10", 1}}));
}

TEST_F(ReportingUnitHtml, CombinedAndAverageDoNotWrapPastFourBillion) {
  ReportingUnit unit(nullptr, nullptr, "");
  for (std::uint32_t i = 1; i <= 3; ++i) {
    auto d = Device(i);
    d->basic.pingResult = 0;
    d->trackingCount = 0xF0000000u;
    unit.AddRecord(*d, 8);
  }
  // 3 x 4026531840 = 12079595520; average 4026531840.
  EXPECT_NE(Write(unit, 8).find("<td >12079595520</td><td >4026531840</td>"), std::string::npos);
}

}  // namespace
}  // namespace qv
