// The domain report without its window, over a model built by hand: the
// three lists, the status texts, the collection pass and its counters, the
// frame and its anchors, the management sections with a fixed "now", the
// statistics sections' split flags, and the page as libxml2 reads it back
// (hostile names stay text; a page that cannot be written says why). Every
// page a test writes passes the strict page check; a run without a report
// writes the summary page; each section says when it has nothing.
#include "console/reports/domain_report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/presentation/html_engine.h"
#include "common/presentation/reporting_unit.h"
#include "common/records/device_type.h"
#include "tests/console/reports/domain_report_fixture.h"
#include "tests/support/html_check.h"
#include "tests/support/source_folder.h"

namespace qv {
namespace {

using test::ReportPage;
using RowId = TreeRowTree::RowId;

const DateTime kNow = DateTime(test::Day(2026, 6, 15).Value() + 0.5);

class DomainReportTest : public ::testing::Test {
 protected:
  DomainReportTest() : report(&data.model, data.choosers) {
    data.AddColumn(true, 13, 5, "Memory", "Installed memory");
    data.AddColumn(true, 2, 3, "IPv4 address", "The IPv4 address");
    data.AddColumn(true, 20, 7, "Watch code", "Watch code of a device");
    data.AddColumn(true, 3, 1, "Logged on user", "not reported", false);
    data.AddColumn(false, 5, 1, "Five", "A user column with locator 5");
    data.AddColumn(false, 11, 1, "Description", "Description");
    report.options.fileName = (folder.Path() / "domainreport.htm").string();
  }

  void Fill() {
    report.FillReportList();
    report.FillDomainList();
    report.FillTypeList();
    DomainReport::SetChildChecks(report.Domains(), TreeRowTree::kNoRow, true);
    DomainReport::SetChildChecks(report.Types(), TreeRowTree::kNoRow, true);
  }
  void Check(int32_t data) {
    const RowId row = report.ReportItem(data);
    ASSERT_NE(row, TreeRowTree::kNoRow) << data;
    report.Reports().SetCheckState(row, RowCheckState::kChecked);
  }
  void Uncheck(RowTree& list, int32_t id) {
    for (const RowId row : list.Children(TreeRowTree::kNoRow)) {
      if (list.Row(row)->id == id) list.SetCheckState(row, RowCheckState::kUnchecked);
    }
  }
  // A run; every page it writes must pass the strict check.
  DomainReportRun Run(DateTime now = kNow) {
    HTMLEngine writer;
    const DomainReportRun run = report.Execute(writer, now, "lab.ydb", "https://example.invalid/");
    if (run.close == HTMLEngine::kDone) {
      const test::HtmlCheck check = test::CheckHtml(Raw());
      EXPECT_TRUE(check.problems.empty()) << test::ProblemText(check);
    }
    return run;
  }
  ReportPage Page() { return test::ParseReport(report.options.fileName); }
  std::string Raw() { return test::ReadFile(report.options.fileName); }
  std::vector<std::string> Captions(RowTree& list, RowId parent) {
    std::vector<std::string> captions;
    for (const RowId row : list.Children(parent)) captions.push_back(list.Row(row)->caption);
    return captions;
  }

  test::TempFolder folder;
  test::ReportModel data;
  DomainReport report;
};

// ---- lists and texts ----

TEST_F(DomainReportTest, ReportListHoldsGroupsManagementAndMarkedColumnsByCategory) {
  Fill();
  RowTree& list = report.Reports();
  ASSERT_EQ(Captions(list, TreeRowTree::kNoRow),
            (std::vector<std::string>{"Management", "Device reports", "User reports"}));
  for (const RowId group : list.Children(TreeRowTree::kNoRow)) {
    EXPECT_EQ(list.Row(group)->flags, kReportGroupFlags);
    EXPECT_EQ(list.CheckType(group), RowCheckType::kNone);
  }
  EXPECT_EQ(list.Row(report.ManagementGroup())->imageIndex, 47);
  EXPECT_EQ(list.Row(report.DeviceGroup())->imageIndex, 59);
  EXPECT_EQ(list.Row(report.UserGroup())->imageIndex, 115);
  EXPECT_EQ(Captions(list, report.ManagementGroup()),
            (std::vector<std::string>{"Inventory value analysis", "Warranty analysis"}));
  // "Address" (3) before "Memory" (5) before "Monitoring" (7); the column
  // without the mark is left out.
  EXPECT_EQ(Captions(list, report.DeviceGroup()),
            (std::vector<std::string>{"IPv4 address", "Memory", "Watch code"}));
  EXPECT_EQ(Captions(list, report.UserGroup()), (std::vector<std::string>{"Description", "Five"}));
  EXPECT_NE(report.ReportItem(kUserReportBit + 5), TreeRowTree::kNoRow);
  EXPECT_EQ(list.Row(report.ReportItem(13))->flags, kReportItemFlags);
  // The console's column list keeps its own order.
  EXPECT_EQ(data.choosers.devices.Elements().front()->id, 13);
}

TEST_F(DomainReportTest, DomainListFollowsTheOfflineAndObsoleteBoxes) {
  data.AddDomain("lab", 1);
  data.AddDomain("gone", 2, 0, false);
  DomainWorkGroup* old = data.AddDomain("old", 3, 0, false);
  old->obsoleteDays = 30;
  old->lastSeen = test::Tag(DateTime(DateTime::Now().Value() - 400));  // offline and obsolete
  const struct {
    bool offline, obsolete;
    std::vector<std::string> domains;
  } cases[] = {
      {true, false, {"[default]", "[local users]", "lab", "gone"}},
      {false, false, {"[default]", "[local users]", "lab"}},
      {true, true, {"[default]", "[local users]", "lab", "gone", "old"}},
  };
  for (const auto& c : cases) {
    report.options.offlineDomains = c.offline;
    report.options.obsoleteDomains = c.obsolete;
    report.FillDomainList();
    std::vector<std::string> captions = Captions(report.Domains(), TreeRowTree::kNoRow);
    for (std::string& caption : captions) caption = caption.substr(0, caption.find('.'));
    EXPECT_EQ(captions, c.domains) << c.offline << c.obsolete;
    EXPECT_EQ(report.DomainCount(), static_cast<int>(c.domains.size()));
    EXPECT_TRUE(DomainReport::CheckedRows(report.Domains()).empty()) << "a refill leaves every domain unchecked";
  }
}

TEST_F(DomainReportTest, TypeListRunsFromTheHighestNamedCodeDown) {
  report.FillTypeList();
  std::vector<int32_t> codes;
  for (const RowId row : report.Types().Children(TreeRowTree::kNoRow)) {
    codes.push_back(report.Types().Row(row)->id);
    EXPECT_EQ(report.Types().Row(row)->caption, DeviceTypeName(report.Types().Row(row)->id));
  }
  std::vector<int32_t> expected{20};
  for (int code = 15; code >= 0; --code) expected.push_back(code);
  EXPECT_EQ(codes, expected);
  EXPECT_EQ(report.TypeCount(), 17);
}

TEST_F(DomainReportTest, StatusPanelsAndSelectEntries) {
  data.AddDomain("lab", 1);
  Fill();
  EXPECT_EQ(report.StatusPanels(),
            (std::array<std::string, 4>{"0 reports", "All domains", "All types", report.options.fileName}));
  const struct {
    int tag;
    int management, devices, users;
  } cases[] = {
      {kSelectDeviceReports, 0, 3, 0},  {kSelectAllReports, 2, 3, 2},    {kUnselectUserReports, 2, 3, 0},
      {kUnselectManagementReports, 0, 3, 0}, {kSelectUserReports, 0, 3, 2}, {kUnselectDeviceReports, 0, 0, 2},
      {kSelectManagementReports, 2, 0, 2}, {kUnselectAllReports, 0, 0, 0},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(report.SelectReports(c.tag));
    const auto checked = [&](RowId group) {
      int n = 0;
      for (const RowId row : report.Reports().Children(group)) n += report.Reports().CheckState(row) == RowCheckState::kChecked;
      return n;
    };
    EXPECT_EQ(checked(report.ManagementGroup()), c.management) << c.tag;
    EXPECT_EQ(checked(report.DeviceGroup()), c.devices) << c.tag;
    EXPECT_EQ(checked(report.UserGroup()), c.users) << c.tag;
  }
  EXPECT_FALSE(report.SelectReports(5));
  Check(13);
  Check(kUserReportBit + 11);
  Uncheck(report.Domains(), 1);
  Uncheck(report.Types(), 0);
  const std::array<std::string, 4> panels = report.StatusPanels();
  EXPECT_EQ(panels[0], "2 reports");
  EXPECT_EQ(panels[1], "2 domains");
  EXPECT_EQ(panels[2], "16 types");
}

TEST_F(DomainReportTest, InformationTextOfItemsAndGroups) {
  Fill();
  EXPECT_EQ(report.InformationText(report.ReportItem(13)), "Memory:\r\nInstalled memory");
  EXPECT_EQ(report.InformationText(report.ReportItem(kUserReportBit + 5)), "Five:\r\nA user column with locator 5");
  EXPECT_EQ(report.InformationText(report.ReportItem(kInventoryReport)), "Inventory value analysis");
  EXPECT_EQ(report.InformationText(report.DeviceGroup()), "");
  EXPECT_EQ(report.InformationText(TreeRowTree::kNoRow), "");
}

// ---- the collection pass ----

class DomainReportPassTest : public DomainReportTest {
 protected:
  DomainReportPassTest() {
    data.AddDomain("lab", 1);
    data.AddDomain("corp", 2, kDwgDirectoryEnabled);
    data.AddDevice(1, "ws-on", 1, 1);
    data.AddDevice(2, "ws-off", 1, 1, false);
    test::ReportModel::MakeObsolete(*data.AddDevice(3, "ws-old", 1, 2), kNow);
    DynamicData* sql = data.AddDevice(4, "sql", 2, 3);
    sql->basic.serverTypes = 0x4 | 0x8;  // MS SQL server and domain controller
    sql->basic.loggedOnUserId = 20;
    data.AddDevice(5, "vm", 2, 4, false);
    data.AddDevice(6, "router", 2, 12);
    data.AddUser(20, "anna", 2);
    data.AddUser(21, "bob", 2, false);
    data.AddUser(22, "local", -2);
    data.model.RebuildNodeIndex();
    Fill();
  }
};

TEST_F(DomainReportPassTest, CountersFollowTheFilters) {
  const struct {
    bool includeOffline, includeObsolete;
    std::vector<uint32_t> ids;
    int32_t servers, onlineServers, clients, onlineClients;
  } cases[] = {
      // Offline records are out unless included; the obsolete one needs both
      // boxes.
      {false, false, {1, 4, 6, 20, 22}, 1, 1, 2, 2},
      {false, true, {1, 4, 6, 20, 22}, 1, 1, 2, 2},
      {true, false, {1, 2, 4, 5, 6, 20, 21, 22}, 2, 1, 3, 2},
      {true, true, {1, 2, 3, 4, 5, 6, 20, 21, 22}, 2, 1, 4, 2},
  };
  for (const auto& c : cases) {
    report.options.includeOffline = c.includeOffline;
    report.options.includeObsolete = c.includeObsolete;
    report.CollectRecords(kNow);
    std::vector<uint32_t> ids = report.ObjectIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.ids) << c.includeOffline << c.includeObsolete;
    const DomainReportCounters& n = report.Counters();
    EXPECT_EQ(n.servers, c.servers);
    EXPECT_EQ(n.onlineServers, c.onlineServers);
    EXPECT_EQ(n.clients, c.clients) << "a router (12) counts as a client";
    EXPECT_EQ(n.onlineClients, c.onlineClients);
  }
  report.options.includeOffline = true;
  report.CollectRecords(kNow);
  const DomainReportCounters& n = report.Counters();
  EXPECT_EQ(n.msSqlServers, 1);
  EXPECT_EQ(n.domainServers, 1);
  EXPECT_EQ(n.virtualServers, 1) << "type 4 is a server and a virtual server";
  EXPECT_EQ(n.loggedOnDevices, 1);
  EXPECT_EQ(n.directoryUsers, 2);
  EXPECT_EQ(n.onlineDirectoryUsers, 1);
  EXPECT_EQ(n.localUsers, 1);
  EXPECT_EQ(n.onlineLocalUsers, 1);
  // Each domain label once, however many records it gave.
  ASSERT_EQ(report.DomainLabels().Items().size(), 3u);
  EXPECT_EQ(report.DomainLabels().Total(), 9);
}

TEST_F(DomainReportPassTest, UncheckedUserTypeCountsNoUser) {
  Check(20);
  Uncheck(report.Types(), 0);
  ASSERT_EQ(Run().open, 1);
  EXPECT_EQ(report.Counters().directoryUsers + report.Counters().localUsers, 0);
  const ReportPage page = Page();
  EXPECT_EQ(page.RowAfter("Directory users", 2), (std::vector<std::string>{"0", "0"}));
  EXPECT_EQ(page.RowAfter("Local users", 2), (std::vector<std::string>{"0", "0"}));
}

TEST_F(DomainReportPassTest, StaleDomainNodeCoversNothing) {
  // The model is mounted again without "corp" after the list was filled.
  Uncheck(report.Domains(), 1);
  Uncheck(report.Domains(), -1);
  Uncheck(report.Domains(), -2);
  data.model.DeleteDomain(2, false);
  report.CollectRecords(kNow);
  EXPECT_TRUE(report.ObjectIds().empty()) << "id 0 would have selected every domain";
  EXPECT_TRUE(report.DomainLabels().Items().empty());
}

TEST_F(DomainReportPassTest, AddObjectIdKeepsEachIdOnceInFirstOrder) {
  EXPECT_TRUE(report.AddObjectId(7));
  EXPECT_TRUE(report.AddObjectId(3));
  EXPECT_FALSE(report.AddObjectId(7));
  EXPECT_EQ(report.ObjectIds(), (std::vector<uint32_t>{7, 3}));
}

// ---- the frame ----

TEST_F(DomainReportPassTest, NoReportChosenWritesTheSummaryPage) {
  std::ofstream(report.options.fileName) << "earlier";
  const DomainReportRun run = Run();
  EXPECT_EQ(run.open, 1);
  EXPECT_EQ(run.close, HTMLEngine::kDone) << run.error;
  EXPECT_TRUE(run.sections.empty());
  const std::string raw = Raw();
  const ReportPage page = Page();
  ASSERT_TRUE(page.parsed);
  // Title row, navigation stamp, report settings, overview, page end.
  EXPECT_EQ(raw.find("earlier"), std::string::npos);
  EXPECT_NE(raw.find("Domain report"), std::string::npos);
  EXPECT_NE(raw.find("<small>Generated "), std::string::npos);
  EXPECT_EQ(std::count(page.divs.begin(), page.divs.end(), "Report settings"), 1);
  EXPECT_NE(raw.find("There are data from 3 domains included in this report"), std::string::npos);
  EXPECT_EQ(std::count(page.divs.begin(), page.divs.end(), "Overview"), 1);
  EXPECT_TRUE(page.HasCell("Servers"));
  EXPECT_TRUE(page.HasCell("Directory users"));
  EXPECT_NE(raw.find("Written from the database lab.ydb."), std::string::npos);
  EXPECT_NE(raw.find("</body></html>"), std::string::npos);
  // No group heading and no link of a report that was not chosen.
  for (const char* title : {"Management reports", "Device reports", "User reports"}) {
    EXPECT_EQ(std::count(page.divs.begin(), page.divs.end(), title), 0) << title;
  }
  for (const std::string& link : page.links) {
    EXPECT_EQ(link.find("_report"), std::string::npos) << link;
  }

  // With both optional sections off the page is the frame and its end.
  report.options.showDetails = false;
  report.options.showSummary = false;
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const ReportPage bare = Page();
  EXPECT_EQ(std::count(bare.divs.begin(), bare.divs.end(), "Report settings"), 0);
  EXPECT_EQ(std::count(bare.divs.begin(), bare.divs.end(), "Overview"), 0);
  EXPECT_NE(Raw().find("</body></html>"), std::string::npos);
}

TEST_F(DomainReportPassTest, PageOfOneReportIsWholeAndItsSettingsListDomainsOnceSorted) {
  Check(20);
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const ReportPage page = Page();
  ASSERT_TRUE(page.parsed);
  const std::string raw = Raw();
  EXPECT_NE(raw.find("Domain report"), std::string::npos);
  EXPECT_NE(raw.find("There are data from 3 domains included in this report"), std::string::npos);
  // Sorted labels: "[local users]" (as its full name) after "[default]",
  // then the named domains.
  const std::size_t corp = raw.find(">corp");
  const std::size_t lab = raw.find(">lab");
  ASSERT_NE(corp, std::string::npos);
  EXPECT_LT(corp, lab);
  EXPECT_EQ(std::count(page.divs.begin(), page.divs.end(), "Overview"), 1);
  EXPECT_TRUE(page.HasCell("Servers"));
  EXPECT_NE(raw.find("Offline items are included in this report"), std::string::npos);
  EXPECT_EQ(raw.find("Obsolete items are included"), std::string::npos);
  EXPECT_NE(raw.find("Written from the database lab.ydb."), std::string::npos);
  EXPECT_NE(raw.find("</body></html>"), std::string::npos);
  EXPECT_NE(std::find(page.anchors.begin(), page.anchors.end(), "pc_report1000"), page.anchors.end());
  EXPECT_NE(raw.find("1 Virtual servers detected"), std::string::npos);
  // The title links the maker's address without fetching anything.
  EXPECT_EQ(page.Count("img"), 0);
  EXPECT_NE(std::find(page.links.begin(), page.links.end(), "https://example.invalid/?from=report"), page.links.end());
}

TEST_F(DomainReportPassTest, OptionsShapeTheFrame) {
  Check(20);
  report.options.serverDivide = false;
  report.options.showDetails = false;
  Uncheck(report.Domains(), 2);  // no SQL server, no virtual server left
  ASSERT_EQ(Run().open, 1);
  const ReportPage page = Page();
  EXPECT_FALSE(page.HasCell("Servers"));
  EXPECT_FALSE(page.HasCell("Clients"));
  EXPECT_TRUE(page.HasCell("All"));
  EXPECT_EQ(Raw().find("Report settings"), std::string::npos);
  EXPECT_EQ(std::find(page.anchors.begin(), page.anchors.end(), "pc_report1000"), page.anchors.end())
      << "no Notes without their counters";
  // Settings without offline items say so.
  report.options.showDetails = true;
  report.options.includeOffline = false;
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  EXPECT_NE(Raw().find("<li>Only online items are included in this report</li>"), std::string::npos);
  EXPECT_EQ(Raw().find("Offline items are included"), std::string::npos);
}

TEST_F(DomainReportPassTest, EverySectionSaysWhenItHasNothing) {
  // No covered device has an operating system, a memory figure or an
  // address; the management sections cover no device once only users are
  // chosen.
  data.AddColumn(true, 4, 8, "Operating system", "Operating system without service pack");
  report.FillReportList();
  Check(4);
  Check(13);
  Check(2);
  Check(kInventoryReport);
  Check(kWarrantyReport);
  for (const RowId row : report.Types().Children(TreeRowTree::kNoRow)) {
    report.Types().SetCheckState(row, report.Types().Row(row)->id == 0 ? RowCheckState::kChecked
                                                                        : RowCheckState::kUnchecked);
  }
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const std::string raw = Raw();
  for (const char* anchor : {"pc_report4", "pc_report13", "pc_report2"}) {
    const std::size_t at = raw.find(std::string("<a name='") + anchor + "'");
    ASSERT_NE(at, std::string::npos) << anchor;
    const std::size_t next = raw.find("<a name=", at + 1);
    EXPECT_NE(raw.substr(at, next - at).find(">Nothing found in 0 devices<br />"), std::string::npos) << anchor;
  }
  for (const char* anchor : {"man_report1", "man_report2"}) {
    const std::size_t at = raw.find(std::string("<a name='") + anchor + "'");
    ASSERT_NE(at, std::string::npos) << anchor;
    const std::size_t next = raw.find("<a name=", at + 1);
    const std::string section = raw.substr(at, next - at);
    EXPECT_NE(section.find(">No device is covered by this report<br />"), std::string::npos) << anchor;
    EXPECT_EQ(section.find("<table"), std::string::npos) << anchor;
  }
  // With devices of a known system: the section lists it.
  DomainReport::SetChildChecks(report.Types(), TreeRowTree::kNoRow, true);
  data.model.FindNode(nullptr, 1, false)->plus.identity.osVersion = 0x0A00;
  data.model.FindNode(nullptr, 4, false)->plus.identity.osVersion = 0x0A00;
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const ReportPage page = Page();
  const std::string name = data.model.FindNode(nullptr, 1, false)->plus.identity.OsName();
  ASSERT_FALSE(name.empty());
  EXPECT_EQ(page.RowAfter(name, 1), std::vector<std::string>{"2"});
  // The two devices that have a system, of the five covered.
  EXPECT_NE(page.text.find("2 devices with 1 unique values"), std::string::npos) << page.text;
}

TEST_F(DomainReportPassTest, EveryNavigationLinkFindsItsAnchor) {
  report.SelectReports(kSelectAllReports);
  const DomainReportRun run = Run();
  ASSERT_EQ(run.close, HTMLEngine::kDone);
  const ReportPage page = Page();
  ASSERT_EQ(page.links.size(), 8u);  // the title and seven reports
  for (std::size_t i = 1; i < page.links.size(); ++i) {
    ASSERT_EQ(page.links[i][0], '#');
    EXPECT_NE(std::find(page.anchors.begin(), page.anchors.end(), page.links[i].substr(1)), page.anchors.end())
        << page.links[i];
  }
  EXPECT_NE(std::find(page.anchors.begin(), page.anchors.end(), "user_report65541"), page.anchors.end());
  EXPECT_NE(std::find(page.anchors.begin(), page.anchors.end(), "man_report2"), page.anchors.end());
  ASSERT_EQ(run.sections.size(), 7u);
  EXPECT_EQ(run.sections.front().anchor, "man_report1");
}

// ---- statistics ----

TEST_F(DomainReportPassTest, SplitAndRatioFollowTheBoxesAndNeverReachUsers) {
  data.model.FindNode(nullptr, 1, false)->basic.watchCode = 2;
  data.model.FindNode(nullptr, 4, false)->basic.watchCode = 5;
  const struct {
    bool split, ratio;
    bool rows, bar;
  } cases[] = {{false, true, false, false}, {true, false, true, false}, {true, true, true, true}};
  Check(20);
  Check(kUserReportBit + 11);
  for (const auto& c : cases) {
    report.options.serverDivide = c.split;
    report.options.showRatio = c.ratio;
    ASSERT_EQ(Run().close, HTMLEngine::kDone);
    const std::string raw = Raw();
    const std::size_t users = raw.find("<a name='user_report65547'");
    ASSERT_NE(users, std::string::npos);
    const std::string devicePart = raw.substr(0, users);
    const std::string userPart = raw.substr(users);
    EXPECT_EQ(devicePart.find(">Server</td>") != std::string::npos, c.rows) << c.split << c.ratio;
    EXPECT_EQ(devicePart.find("#FFB64F") != std::string::npos, c.bar) << c.split << c.ratio;
    EXPECT_EQ(userPart.find(">Server</td>"), std::string::npos);
    EXPECT_EQ(userPart.find("#FFB64F"), std::string::npos);
  }
}

TEST_F(DomainReportPassTest, SameLocatorAsDeviceAndUserReportAndAnEmptyColumn) {
  data.AddColumn(true, 5, 1, "Five", "A device column with locator 5");
  report.FillReportList();
  Check(5);
  Check(kUserReportBit + 5);
  Check(13);  // no covered device has a memory figure
  const DomainReportRun run = Run();
  ASSERT_EQ(run.close, HTMLEngine::kDone);
  const ReportPage page = Page();
  for (const char* anchor : {"pc_report5", "user_report65541", "pc_report13"}) {
    EXPECT_NE(std::find(page.anchors.begin(), page.anchors.end(), anchor), page.anchors.end()) << anchor;
  }
  EXPECT_NE(std::find(page.divs.begin(), page.divs.end(), "Memory"), page.divs.end()) << "the heading stands";
}

// The summaries count the records that have a value: a described server is
// a server in the split, and a processor found on one of three devices is
// one device's text, not three.
TEST_F(DomainReportPassTest, SummariesCountTheRecordsThatHaveTheirValue) {
  struct OneProcessor : ReportAuditReader {
    std::optional<ReportAuditFacts> AuditFacts(const DynamicData& record) override {
      if (record.recordId != 1) return std::nullopt;
      ReportAuditFacts facts;
      facts.processorName = "Xeon E-2236";
      return facts;
    }
  } audits;
  report.audits = &audits;
  data.AddColumn(true, 11, 1, "Description", "Description");
  data.AddColumn(true, 30, 1, "Processor", "Processor name");
  report.FillReportList();
  Check(11);
  Check(30);
  data.model.FindNode(nullptr, 4, false)->SetDescription("Database server");
  // Online devices only: the workstation, the server and the router.
  report.options.includeOffline = false;
  report.options.serverDivide = true;
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const ReportPage page = Page();
  const auto saysIt = [&page](const std::string& text) {
    return std::find(page.divs.begin(), page.divs.end(), text) != page.divs.end();
  };
  EXPECT_TRUE(saysIt("Discovered in 1 out of 3 devices (1 servers, 0 clients)")) << page.text;
  EXPECT_TRUE(saysIt("1 devices with 1 unique values")) << page.text;
  EXPECT_TRUE(page.HasCell("Xeon E-2236"));
  EXPECT_TRUE(page.HasCell("Database server"));
}

// ---- management ----


class DomainReportManagementTest : public DomainReportTest {
 protected:
  DomainReportManagementTest() { data.AddDomain("lab", 1); }
  DynamicData* Device(uint32_t id, const std::string& name) { return data.AddDevice(id, name, 1, 1); }
  void Finish() {
    data.model.RebuildNodeIndex();
    Fill();
  }
};

TEST_F(DomainReportManagementTest, InventoryRowsValuesAndTotals) {
  DynamicData* beta = Device(1, "beta");
  beta->purchaseDate = test::Tag(test::Day(2024, 3, 1));
  beta->purchaseValue = 1000;
  beta->SetDevaluationMode(true);
  beta->SetDevaluationPercent(20);
  DynamicData* alpha = Device(2, "Alpha");
  alpha->purchaseDate = test::Tag(test::Day(2026, 1, 10));
  alpha->SetDevaluationMode(false);
  alpha->SetDevaluationAmount(150);
  Device(3, "_plain");
  data.AddUser(9, "aaa-user", 1);
  Finish();
  Check(kInventoryReport);
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const ReportPage page = Page();
  // Device names: "Alpha" before "beta"; "_" (0x5F) after the folded
  // letters; the user makes no row.
  const auto at = [&](const char* cell) {
    return std::find(page.cells.begin(), page.cells.end(), cell) - page.cells.begin();
  };
  EXPECT_LT(at("Alpha"), at("beta"));
  EXPECT_LT(at("beta"), at("_plain"));
  EXPECT_FALSE(page.HasCell("aaa-user"));
  EXPECT_EQ(page.RowAfter("beta", 7), (std::vector<std::string>{"2024-03-01", "1,000.00", "20 %", "600.00",
                                                                 "545.45", "495.86", "450.78"}));
  EXPECT_EQ(page.RowAfter("Alpha", 3), (std::vector<std::string>{"2026-01-10", "\xC2\xA0", "150.00 EUR"}));
  EXPECT_TRUE(page.HasCell("NPV, 2027"));
  EXPECT_TRUE(page.HasCell("NPV, 2029"));
  EXPECT_EQ(page.RowAfter("Sum", 4), (std::vector<std::string>{"\xC2\xA0", "1,000.00", "\xC2\xA0", "600.00"}));
  EXPECT_EQ(page.RowAfter("Average (1 items)", 4),
            (std::vector<std::string>{"\xC2\xA0", "1,000.00", "\xC2\xA0", "600.00"}));
  EXPECT_NE(Raw().find("NPV discount rate: 10%. Values in EUR"), std::string::npos);
}

TEST_F(DomainReportManagementTest, NoPurchaseValueAndNoNpv) {
  Device(1, "plain");
  Finish();
  Check(kInventoryReport);
  report.options.includeNpv = false;
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const ReportPage page = Page();
  EXPECT_FALSE(page.HasCell("NPV, 2027"));
  EXPECT_EQ(page.RowAfter("Yearly devaluation", 2), (std::vector<std::string>{"Current value", "plain"}))
      << "the header row ends with the current value";
  EXPECT_EQ(page.RowAfter("Sum", 5),
            (std::vector<std::string>{"\xC2\xA0", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0", "\xC2\xA0"}));
  EXPECT_EQ(Raw().find("Average"), std::string::npos);
  EXPECT_NE(Raw().find("<div><small>Values in EUR</small></div>"), std::string::npos);
}

TEST_F(DomainReportManagementTest, WithoutACurrencySymbolNoUnitIsNamed) {
  auto settings = std::make_unique<DefaultRegistrySettings>();
  settings->SetCurrencySymbol("");
  data.model.SetRegistrySettings(std::move(settings));
  DynamicData* device = Device(1, "amount");
  device->purchaseValue = 900;
  device->SetDevaluationMode(false);
  device->SetDevaluationAmount(150);
  Finish();
  Check(kInventoryReport);
  for (const bool npv : {true, false}) {
    report.options.includeNpv = npv;
    ASSERT_EQ(Run().close, HTMLEngine::kDone);
    const std::string raw = Raw();
    EXPECT_EQ(raw.find("Values in"), std::string::npos) << npv;
    EXPECT_EQ(Page().RowAfter("amount", 3), (std::vector<std::string>{"\xC2\xA0", "900.00", "150.00"})) << npv;
    EXPECT_EQ(raw.find("NPV discount rate: 10%.</small>") != std::string::npos, npv);
  }
}

TEST_F(DomainReportManagementTest, WarrantyAndSlaStayGreenUntilADayAfterTheirEnd) {
  DynamicData* device = Device(1, "covered");
  device->purchaseDate = test::Tag(test::Day(2025, 6, 15));
  device->warrantyMonths = 12;
  device->slaEnd = test::Tag(test::Day(2026, 6, 15));
  device->ownerUserId = 77;  // names no user
  device->SetSlaNumber("SLA-1");
  device->SetCustomerNumber("C-9");
  Finish();
  Check(kWarrantyReport);
  const struct {
    double after;
    bool green;
  } cases[] = {{0.5, true}, {0.99, true}, {1.01, false}, {3, false}};
  for (const auto& c : cases) {
    ASSERT_EQ(Run(DateTime(test::Day(2026, 6, 15).Value() + c.after)).close, HTMLEngine::kDone);
    const ReportPage page = Page();
    EXPECT_EQ(page.RowAfter("covered", 7), (std::vector<std::string>{"2025-06-15", "\xC2\xA0", "C-9", "12 months",
                                                                      "2026-06-15", "SLA-1", "2026-06-15"}));
    EXPECT_EQ(page.greenCells.size(), c.green ? 2u : 0u) << c.after;
  }
}

TEST_F(DomainReportManagementTest, OwnerNamesTheUser) {
  data.AddUser(30, "owner", 1);
  Device(1, "owned")->ownerUserId = 30;
  Finish();
  Check(kWarrantyReport);
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  EXPECT_EQ(Page().RowAfter("owned", 2), (std::vector<std::string>{"\xC2\xA0", "owner"}));
}

TEST_F(DomainReportManagementTest, SortIsAStrictOrderOverDevicesUsersAndGoneIds) {
  Device(5, "b");
  Device(6, "B");
  Device(7, "a");
  data.AddUser(8, "0user", 1);
  Finish();
  std::vector<uint32_t> ids{99, 8, 5, 6, 7, 98};
  report.SortByDeviceName(ids);
  EXPECT_EQ(ids, (std::vector<uint32_t>{7, 5, 6, 8, 98, 99}));
}

// ---- hostile texts and failures ----

TEST_F(DomainReportManagementTest, HostileNamesStayText) {
  const std::string hostile = "<b>&\"x'";
  data.AddDomain(hostile, 2, kDwgUserDefined);
  DynamicData* device = data.AddDevice(1, hostile, 2, 1);
  device->SetCustomerNumber("<i>c");
  device->SetSlaNumber("<u>s");
  device->ownerUserId = 40;
  device->warrantyMonths = 1;
  data.AddUser(40, "<script>u", 2);
  Finish();
  Check(kWarrantyReport);
  ASSERT_EQ(Run().close, HTMLEngine::kDone);
  const ReportPage page = Page();
  for (const char* tag : {"b", "i", "u"}) EXPECT_EQ(page.Count(tag), 0) << tag;
  EXPECT_EQ(page.Count("script"), 1) << "only the page's own ToggleDiv";
  EXPECT_TRUE(page.HasCell(hostile));
  EXPECT_TRUE(page.HasCell("<i>c"));
  EXPECT_TRUE(page.HasCell("<script>u"));
  EXPECT_NE(page.text.find(hostile + " User defined domain"), std::string::npos) << "the domain label";
}

TEST_F(DomainReportTest, UnwritableFolderIsReportedWithItsReason) {
  Fill();
  Check(kInventoryReport);
  report.options.fileName = (folder.Path() / "missing" / "domainreport.htm").string();
  const DomainReportRun run = Run();
  EXPECT_EQ(run.open, HTMLEngine::kCannotCreate);
  EXPECT_NE(run.error.find(report.options.fileName), std::string::npos) << run.error;
  EXPECT_NE(run.error.find("No such file or directory"), std::string::npos) << run.error;
  EXPECT_TRUE(run.sections.empty());
}

TEST_F(DomainReportTest, PlantedLinkIsLeftUntouched) {
  Fill();
  Check(kInventoryReport);
  const std::filesystem::path target = folder.Path() / "victim.txt";
  std::ofstream(target) << "keep";
  std::filesystem::create_symlink(target, report.options.fileName);
  EXPECT_EQ(Run().open, HTMLEngine::kCannotCreate);
  EXPECT_EQ(test::ReadFile(target), "keep");
}

TEST(DomainReportMaster, ShippedReportMarksNameCodesTheStatisticsKnow) {
  FieldChooserMainControl choosers;
  choosers.LoadFromFiles(test::SourceFolder() / "console", test::SourceFolder() / "no-such-folder");
  ASSERT_GT(choosers.devices.Count(), 0u);
  DynamicData device(1);
  DynamicData user(0);
  int marked[2] = {0, 0};
  for (const bool devices : {true, false}) {
    for (const auto& element : (devices ? choosers.devices : choosers.users).Elements()) {
      if (!element->report) continue;
      ++marked[devices ? 0 : 1];
      ReportingUnit unit(nullptr, nullptr, "EUR");
      EXPECT_NE(unit.AddRecord(devices ? device : user, element->id), -1)
          << (devices ? "device" : "user") << " column " << element->id << " makes a section that stays empty";
    }
  }
  EXPECT_GT(marked[0], 0);
  EXPECT_GT(marked[1], 0) << "the user reports need marked user columns";
}

}  // namespace
}  // namespace qv
