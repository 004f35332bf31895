// The data analysis reports and filters over a model built by hand: every
// report over one fixture (groups, their order and captions, member texts
// and states), the uptime bands, the logins, the filters and the member
// orders.
#include "console/reports/data_analysis.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <algorithm>

#include "common/base/format_tools.h"
#include "common/base/os_tools.h"
#include "common/base/time_tag.h"
#include "common/records/device_type.h"
#include "common/records/domain_work_group.h"
#include "common/records/engine_data_store.h"
#include "common/records/security_object.h"
#include "tests/console/lists/list_fixture.h"

namespace qv {
namespace {

using test::FakeListSettings;

TimeTag DaysFromNow(double days) {
  return TimeTag::FromRaw(TimeTag::Pack(DateTime(DateTime::Now().Value() + days)));
}

class DataAnalysisTest : public ::testing::Test {
 protected:
  DataAnalysisTest() : analysis(lists, result) {
    lists.AddDomain("lab", 1);
    lists.AddDomain("office", 2, kDwgUserDefined);
    lists.AddDomain("corp", 3, kDwgDirectoryEnabled);
  }

  // "caption" for a group, "  text [id] flags" for a member, tree order.
  std::vector<std::string> Dump() const {
    std::vector<std::string> rows;
    for (const TreeRowTree::RowId group : result.Children(TreeRowTree::kNoRow)) {
      const TreeRowRecord* g = result.Row(group);
      rows.push_back(g->caption + " #" + std::to_string(g->id));
      for (const TreeRowTree::RowId member : result.Children(group)) {
        const TreeRowRecord* m = result.Row(member);
        rows.push_back("  " + m->secondText + " [" + std::to_string(m->id) + "] " + std::to_string(m->flags));
      }
    }
    return rows;
  }
  std::vector<std::string> Run(int report) {
    analysis.RunReport(report);
    return Dump();
  }
  DynamicData* Device(std::uint32_t id, const char* name, std::int16_t domain = 1, std::uint8_t type = 1,
                      bool online = true) {
    return lists.AddNode(type, id, name, domain, online);
  }
  DynamicData* User(std::uint32_t id, const char* name, std::int16_t domain = 1, bool online = true) {
    return lists.AddNode(0, id, name, domain, online);
  }

  FakeListSettings lists;
  RowTree result;
  DataAnalysis analysis;
};

using Rows = std::vector<std::string>;

TEST(DataAnalysisUptime, BandsCaptionsIdsAndMemberTexts) {
  const struct {
    double percent;
    const char* caption;
    int32_t id;
    const char* text;
  } cases[] = {
      {0, "Less than 1%", 0, " (0%)"},
      {0.5, "Less than 1%", 0, " (.5%)"},
      {0.001, "Less than 1%", 0, " (0%)"},
      {1, "Between 1% and 5%", 50, " (1%)"},
      {4.99, "Between 1% and 5%", 50, " (4.99%)"},
      {5, "Between 5% and 10%", 100, " (5%)"},
      {50, "Between 50% and 55%", 550, " (50%)"},
      {94.99, "Between 90% and 95%", 950, " (94.99%)"},
      {95, "Between 95% and 99%", 990, " (95%)"},
      {96, "Between 95% and 99%", 990, " (96%)"},
      {97.5, "Between 95% and 99%", 990, " (97.5%)"},
      {98.99, "Between 95% and 99%", 990, " (98.99%)"},
      {99, "Between 99% and 99.9%", 995, " (99%)"},
      {99.5, "Between 99% and 99.9%", 995, " (99.5%)"},
      {99.89, "Between 99% and 99.9%", 995, " (99.89%)"},
      {99.9, "Above 99.9%", 1000, " (99.9%)"},
      {100, "Above 99.9%", 1000, " (100%)"},
  };
  for (const auto& c : cases) {
    const UptimeBand band = UptimeBandOf(c.percent);
    EXPECT_EQ(band.caption, c.caption) << c.percent;
    EXPECT_EQ(band.id, c.id) << c.percent;
    EXPECT_EQ(UptimePercentText(c.percent), c.text) << c.percent;
  }
}

TEST_F(DataAnalysisTest, UptimeReportSortsTheBandsAndNeverSeenReadsZero) {
  const struct {
    std::uint32_t up;
    std::uint32_t down;
  } times[] = {{999, 1}, {0, 0}, {995, 5}, {96, 4}, {1, 99}, {95, 5}};
  std::uint32_t id = 1;
  for (const auto& t : times) {
    DynamicData* d = Device(id, ("d" + std::to_string(id)).c_str());
    d->secondsOnline = t.up;
    d->secondsOffline = t.down;
    ++id;
  }
  EXPECT_EQ(Run(kReportDeviceUptime), (Rows{"Less than 1% (1) #0", "  d2 (0%) [2] 256",
                                            "Between 1% and 5% (1) #50", "  d5 (1%) [5] 256",
                                            "Between 95% and 99% (2) #990", "  d4 (96%) [4] 256", "  d6 (95%) [6] 256",
                                            "Between 99% and 99.9% (1) #995", "  d3 (99.5%) [3] 256",
                                            "Above 99.9% (1) #1000", "  d1 (99.9%) [1] 256"}));
  EXPECT_EQ(analysis.Status().panels[2], "5 groups with 6 members");
  // The users' report reads the user chain.
  User(50, "anna")->secondsOnline = 10;
  EXPECT_EQ(Run(kReportUserUptime), (Rows{"Above 99.9% (1) #1000", "  anna (100%) [50] 256"}));
}

TEST_F(DataAnalysisTest, DeviceReportsGroupAndOrder) {
  DynamicData* a = Device(1, "alpha", 1, 1);
  DynamicData* b = Device(2, "bravo", 1, kDeviceWebServer);  // a server type of 20 and above
  DynamicData* c = Device(3, "charlie", 1, 1, false);
  lists.model.RebuildNodeIndex();
  analysis.filter.includeOffline = true;
  a->basic.serverTypes = kSvTypeSqlServer | kSvTypeDomainController;
  b->basic.serverTypes = kSvTypeSqlServer;
  a->plus.identity.processors = 4;
  b->plus.identity.processors = 16;
  c->plus.identity.processors = 4;
  a->plus.identity.memoryMb = 16384;
  b->plus.identity.memoryMb = 8192;
  const std::string sql = OsTools::ServerTypeText(kSvTypeSqlServer, 0);
  const std::string dc = OsTools::ServerTypeText(kSvTypeDomainController, 0);
  EXPECT_EQ(Run(kReportNetworkRoles),
            (Rows{sql + " (2) #4", "  alpha [1] 256", "  bravo [2] 256", dc + " (1) #8", "  alpha [1] 256"}));
  EXPECT_EQ(Run(kReportCpuCores), (Rows{"4 cores (2) #4", "  alpha [1] 256", "  charlie [3] 1024", "16 cores (1) #16",
                                        "  bravo [2] 256"}));
  EXPECT_EQ(Run(kReportMemory), (Rows{FormatTools::ByteSizeText(2, 0, 8192) + " (1) #8192", "  bravo [2] 256",
                                      FormatTools::ByteSizeText(2, 0, 16384) + " (1) #16384", "  alpha [1] 256"}));
  const Rows types = Run(kReportDeviceTypes);
  ASSERT_EQ(types.size(), 5u);
  EXPECT_EQ(types[0], a->TypeName() + " (2) #1");
  EXPECT_EQ(types[3], b->TypeName() + " (1) #20");
  // Operating systems group by caption; the option shows with its note.
  const Rows os = Run(kReportOperatingSystems);
  ASSERT_EQ(os.size(), 4u);
  EXPECT_EQ(os[0], a->OsName(false) + " (3) #-1");
  EXPECT_TRUE(analysis.ServicePackShown());
  EXPECT_EQ(analysis.OptionNote(), "");
  analysis.includeServicePack = true;
  Run(kReportOperatingSystems);
  EXPECT_EQ(analysis.OptionNote(), "Service Pack");
  EXPECT_EQ(analysis.Status().panels[1], "Service Pack");
  Run(kReportMemory);
  EXPECT_FALSE(analysis.ServicePackShown());
  EXPECT_EQ(analysis.OptionNote(), "");
}

TEST_F(DataAnalysisTest, HardwareReportsReadTheStoredAudit) {
  DynamicData* a = Device(1, "alpha");
  DynamicData* b = Device(2, "bravo");
  Device(3, "charlie");  // no audit: left out
  RecordAuditFacts fa;
  fa.processorName = "Xeon E5";
  fa.clockMHz = 2600;
  fa.diskSizeMB = 512000;
  RecordAuditFacts fb = fa;
  fb.processorName = "xeon e5";  // the same group, case ignored
  fb.clockMHz = 3200;
  fb.diskSizeMB = 0;  // no capacity: left out of the disk report
  lists.SetAudit(a, fa);
  lists.SetAudit(b, fb);
  EXPECT_EQ(Run(kReportCpuModels), (Rows{"Xeon E5 (2) #-1", "  alpha [1] 256", "  bravo [2] 256"}));
  EXPECT_EQ(Run(kReportCpuFrequency), (Rows{FormatTools::FrequencyText(2, 0, 2600) + " (1) #2600", "  alpha [1] 256",
                                            FormatTools::FrequencyText(2, 0, 3200) + " (1) #3200", "  bravo [2] 256"}));
  EXPECT_EQ(Run(kReportDiskCapacity), (Rows{FormatTools::ByteSizeText(2, 0, 512000) + " (1) #512000",
                                            "  alpha [1] 256"}));
}

TEST_F(DataAnalysisTest, ManagementReports) {
  User(50, "anna");
  DynamicData* a = Device(1, "alpha");
  DynamicData* b = Device(2, "bravo");
  DynamicData* c = Device(3, "charlie");
  lists.model.RebuildNodeIndex();
  a->ownerUserId = 50;
  b->ownerUserId = 51;  // no such user
  a->purchaseValue = 1500;
  c->purchaseValue = 250;
  EXPECT_EQ(Run(kReportSystemOwner), (Rows{"anna (1) #50", "  alpha [1] 256"}));
  EXPECT_EQ(Run(kReportPurchaseValue),
            (Rows{"250.00 EUR (1) #250", "  charlie [3] 256", "1500.00 EUR (1) #1500", "  alpha [1] 256"}));
  const Rows current = Run(kReportCurrentValue);
  ASSERT_EQ(current.size(), 4u);
  EXPECT_EQ(current[0], "250.00 EUR (1) #250");  // no purchase date: no devaluation
}

TEST_F(DataAnalysisTest, UserReportsFollowLinkedDevices) {
  DynamicData* pc = Device(1, "pc-01");
  Device(2, "pc-02", 1, 1, false);
  DynamicData* anna = User(50, "anna");
  DynamicData* bert = User(51, "bert");
  lists.model.RebuildNodeIndex();
  lists.linked[50] = {1, 2, 99};
  lists.linked[51] = {1};
  EXPECT_EQ(Run(kReportUsersOfDevices), (Rows{"pc-01 (2) #1", "  anna [50] 256", "  bert [51] 256", "pc-02 (1) #2",
                                              "  anna [50] 256"}));
  // Each device row shows the device's own image and state.
  EXPECT_EQ(Run(kReportDeviceUsage), (Rows{"anna (2) #50", "  pc-01 [1] 256", "  pc-02 [2] 1024", "bert (1) #51",
                                           "  pc-01 [1] 256"}));
  const TreeRowTree::RowId first = result.Children(result.Children(TreeRowTree::kNoRow)[0])[0];
  EXPECT_EQ(result.Row(first)->imageIndex, pc->ImageIndex(false));
  // Online count: one device, two over the allowed logins.
  anna->devicesInUse = 1;
  anna->basic.watchCode = 1;
  bert->devicesInUse = 3;
  bert->basic.watchCode = 0;
  User(52, "cleo")->devicesInUse = 0;
  EXPECT_EQ(Run(kReportOnlineCount), (Rows{"Offline (1) #0", "  cleo [52] 256", "1 device (1) #1", "  anna [50] 256",
                                           "3 devices (1) #3", "  bert (Too many logins - 0 allowed) [51] 257"}));
  anna->basic.watchCode = 0;
  EXPECT_EQ(Run(kReportOnlineCount)[3], "  anna (Too many logins - 0 allowed) [50] 257");
}

TEST_F(DataAnalysisTest, DeadlinesCountOnlySetWords) {
  Device(1, "late")->taskDeadline = DaysFromNow(-2);
  Device(2, "soon")->taskDeadline = DaysFromNow(3);
  Device(3, "later")->taskDeadline = DaysFromNow(40);
  Device(4, "unset")->taskDeadline = TimeTag::FromRaw(0);
  // The other "not set" word is no date either.
  Device(5, "unset-too")->taskDeadline = TimeTag::FromRaw(0x7FFFFFFF);
  const std::string late = DaysFromNow(-2).DateText();
  EXPECT_EQ(Run(kReportDeviceDeadlines),
            (Rows{"Task deadline reached (1) #0", "  late (" + late + ") [1] 256",
                  "Pending (" + DaysFromNow(3).DateText() + ") (1) #-1", "  soon [2] 256",
                  "Pending (" + DaysFromNow(40).DateText() + ") (1) #-1", "  later [3] 256"}));
  const auto groups = result.Children(TreeRowTree::kNoRow);
  EXPECT_EQ(result.Row(groups[0])->imageIndex, kImageReached);
  EXPECT_EQ(result.Row(groups[1])->imageIndex, kImagePending);
  User(50, "anna")->taskDeadline = DaysFromNow(-1);
  EXPECT_EQ(Run(kReportUserDeadlines).size(), 2u);
}

TEST_F(DataAnalysisTest, ObsoleteIgnoresTheFilterAndShowsFutureDatesOnRequest) {
  DynamicData* gone = Device(1, "gone", 1, 1, false);
  gone->obsoleteDays = 10;
  gone->lastSeen = DaysFromNow(-30);
  DynamicData* going = Device(2, "going", 1, 1, false);
  going->obsoleteDays = 60;
  going->lastSeen = DaysFromNow(-30);
  Device(3, "never");
  analysis.filter.deviceFilter = "zzz";  // no device passes the filter
  EXPECT_EQ(Run(kReportObsolete), (Rows{"Obsolete (1) #-1", "  gone (" + gone->ObsoleteDateText() + ") [1] 1024"}));
  EXPECT_TRUE(analysis.FutureDatesShown());
  EXPECT_EQ(analysis.Status().panels[0], "Filter: <n/a>");
  analysis.includeFutureDates = true;
  EXPECT_EQ(Run(kReportObsolete), (Rows{"Obsolete (1) #-1", "  gone (" + gone->ObsoleteDateText() + ") [1] 1024",
                                        "Obsolete as of " + going->ObsoleteDateText() + " (1) #-1",
                                        "  going [2] 1024"}));
  EXPECT_EQ(analysis.Status().panels[1], "Future dates");
}

TEST_F(DataAnalysisTest, LoginAsResolvesAsTheLoginColumn) {
  const auto login = [&](std::int32_t id, const char* user) {
    auto object = std::make_unique<SecurityObject>(id);
    object->SetUserNameUtf8(user);
    lists.model.AddLogin(std::move(object));
  };
  login(1, "own-admin");
  login(2, "lab-admin");
  login(3, "engine-admin");
  lists.model.FindDomain(1)->loginId = 2;
  lists.model.store.defaultLoginId = 3;
  Device(1, "own")->loginId = 1;
  Device(2, "domain")->loginId = 0;
  Device(3, "engine", 2)->loginId = 0;  // office has no login: the engine default
  Device(4, "none")->loginId = kLoginNoneChoice;
  Device(5, "missing")->loginId = 77;
  EXPECT_EQ(Run(kReportLogins), (Rows{"(Run as) (2) #-1", "  none [4] 256", "  missing [5] 256",
                                      "engine-admin (1) #-1", "  engine [3] 256", "lab-admin (1) #-1",
                                      "  domain [2] 256", "own-admin (1) #-1", "  own [1] 256"}));
}

TEST_F(DataAnalysisTest, AHeaderRowEmptiesTheResultAndPanelTwo) {
  Device(1, "alpha")->plus.identity.processors = 2;
  Run(kReportCpuCores);
  EXPECT_EQ(analysis.Status().panels[2], "1 groups with 1 members");
  EXPECT_TRUE(Run(0).empty());
  EXPECT_EQ(analysis.Status().panels[2], "");
  EXPECT_EQ(analysis.Groups(), 0);
  EXPECT_EQ(analysis.Members(), 0);
}

TEST_F(DataAnalysisTest, ReportListOrder) {
  RowTree reports;
  FillReportList(reports);
  std::vector<std::string> rows;
  for (const TreeRowTree::RowId header : reports.Children(TreeRowTree::kNoRow)) {
    const TreeRowRecord* h = reports.Row(header);
    EXPECT_EQ(h->id, kReportHeaderValue);
    EXPECT_EQ(h->flags, kAnalysisGroupFlags);
    rows.push_back(h->caption);
    for (const TreeRowTree::RowId report : reports.Children(header)) {
      rows.push_back(" " + reports.Row(report)->caption + " " + std::to_string(reports.Row(report)->id));
    }
  }
  EXPECT_EQ(rows, (Rows{"Devices", " Device types 3", " Login as 8", " Obsolete 7", " Operating systems 2",
                        " Network roles 1", " Task deadlines 6", " Uptime 4", " Users 5", "Hardware",
                        " Disk capacity 19", " RAM 20", " CPU frequency 17", " CPU cores 18", " CPU Models 16",
                        "Users", " Device usage 33", " Online count 32", " Task deadlines 35", " Uptime 34",
                        "Management", " System owner 48", " Purchase value 49", " Current value 50"}));
}

TEST_F(DataAnalysisTest, FiltersAndTheirStatus) {
  Device(1, "lab-pc", 1);
  Device(2, "office-pc", 2);
  Device(3, "corp-pc", 3);
  Device(4, "default-pc", -1);
  Device(5, "orphan-pc", 44);  // its domain no longer exists
  Device(6, "lab-printer", 1, kDevicePrinter);
  Device(7, "lab-off", 1, 1, false);
  const auto names = [&] {
    std::vector<std::string> shown;
    for (DynamicData* d = lists.model.FirstDevice(); d != nullptr; d = d->Next()) {
      if (analysis.PassesFilter(d)) shown.push_back(d->Name());
    }
    return shown;
  };
  // Offline and obsolete members are left out from the start: the status
  // says so.
  EXPECT_TRUE(analysis.FilterActive());
  EXPECT_EQ(analysis.ShowStatus("").panels[0], "Filter: no offline, no obsolete");
  EXPECT_EQ(names(), (Rows{"lab-pc", "office-pc", "corp-pc", "default-pc", "orphan-pc", "lab-printer"}));
  EXPECT_FALSE(analysis.PassesFilter(nullptr));

  // Two domains from the menu: a device of either passes (the members of a
  // vanished domain pass the domain checks).
  analysis.DomainMenuClick("lab");
  analysis.DomainMenuClick("office");
  EXPECT_EQ(analysis.filter.domainFilter, "lab;office");
  EXPECT_EQ(names(), (Rows{"lab-pc", "office-pc", "orphan-pc", "lab-printer"}));
  EXPECT_EQ(analysis.ShowStatus("-").panels[0], "Filter active: no offline, no obsolete");
  analysis.filter.domainFilter = " OFF ; ;";
  EXPECT_EQ(names(), (Rows{"office-pc", "orphan-pc"}));
  analysis.filter.domainFilter.clear();

  // Prefix pattern lists, case ignored.
  analysis.filter.deviceFilter = "LAB,corp";
  EXPECT_EQ(names(), (Rows{"lab-pc", "corp-pc", "lab-printer"}));
  analysis.filter.deviceFilter.clear();

  // The type menu in code order; the checked types make the filter text.
  const std::vector<AnalysisMenuEntry> types = analysis.TypeMenu();
  ASSERT_FALSE(types.empty());
  EXPECT_TRUE(std::is_sorted(types.begin(), types.end(),
                             [](const AnalysisMenuEntry& a, const AnalysisMenuEntry& b) { return a.tag < b.tag; }));
  analysis.TypeMenuClick(kDevicePrinter, true);
  EXPECT_EQ(analysis.filter.typeFilter, "Printer");
  EXPECT_EQ(names(), (Rows{"lab-printer"}));
  analysis.TypeMenuClick(1, true);
  EXPECT_EQ(analysis.filter.typeFilter, "Computer;Printer");
  analysis.TypeMenuClick(kDevicePrinter, false);
  analysis.TypeMenuClick(1, false);
  EXPECT_EQ(analysis.filter.typeFilter, "");

  // Domain kinds.
  const struct {
    DomainKindBox box;
    std::vector<std::string> shown;
  } kinds[] = {{DomainKindBox::kDefault, {"lab-pc", "office-pc", "corp-pc", "orphan-pc", "lab-printer"}},
               {DomainKindBox::kDirectory, {"lab-pc", "office-pc", "default-pc", "orphan-pc", "lab-printer"}},
               {DomainKindBox::kCustom, {"lab-pc", "corp-pc", "default-pc", "orphan-pc", "lab-printer"}},
               {DomainKindBox::kWorkgroup, {"office-pc", "corp-pc", "orphan-pc"}}};
  for (const auto& k : kinds) {
    analysis.filter.Box(k.box) = false;
    EXPECT_EQ(names(), k.shown) << static_cast<int>(k.box);
    EXPECT_TRUE(analysis.FilterActive());
    analysis.filter.Box(k.box) = true;
  }

  // Offline members only with "Include offline items"; "Clear filter"
  // keeps both "Include" boxes.
  analysis.filter.includeOffline = true;
  analysis.filter.includeObsolete = true;
  analysis.filter.userFilter = "x";
  analysis.filter.Box(DomainKindBox::kCustom) = false;
  analysis.ClearFilter();
  EXPECT_TRUE(analysis.filter.includeOffline);
  EXPECT_TRUE(analysis.filter.includeObsolete);
  EXPECT_TRUE(analysis.filter.customDomains);
  EXPECT_EQ(analysis.filter.userFilter, "");
  EXPECT_EQ(names().size(), 7u);
  // Everything included and nothing chosen: no filter at all.
  EXPECT_FALSE(analysis.FilterActive());
  EXPECT_EQ(analysis.ShowStatus("-").panels[0], "No filter");
  analysis.filter.includeObsolete = false;
  EXPECT_EQ(analysis.ShowStatus("-").panels[0], "Filter: no obsolete");
  analysis.filter.deviceFilter = "lab";
  analysis.filter.includeObsolete = true;
  EXPECT_EQ(analysis.ShowStatus("-").panels[0], "Filter active");
}

TEST_F(DataAnalysisTest, DomainMenuHidesObsoleteDomainsUnlessIncluded) {
  DomainWorkGroup* old = lists.AddDomain("attic", 9);
  old->lastSeen = DaysFromNow(-400);
  old->obsoleteDays = 30;
  const auto captions = [&] {
    std::vector<std::string> out;
    for (const AnalysisMenuEntry& e : analysis.DomainMenu()) out.push_back(e.caption);
    return out;
  };
  ASSERT_TRUE(old->IsObsolete());
  EXPECT_EQ(captions(), (Rows{"[default]", "[local users]", "corp", "lab", "office"}));
  analysis.filter.includeObsolete = true;
  EXPECT_EQ(captions(), (Rows{"[default]", "[local users]", "attic", "corp", "lab", "office"}));
}

TEST_F(DataAnalysisTest, MembersOpenTheirWindows) {
  // The cores report lists servers of every type.
  Device(1, "srv", 1, kDeviceWebServer)->plus.identity.processors = 8;
  Device(2, "pc", 1, 1);
  User(50, "anna")->devicesInUse = 2;
  lists.model.RebuildNodeIndex();
  Run(kReportCpuCores);
  const TreeRowTree::RowId group = result.Children(TreeRowTree::kNoRow)[0];
  const TreeRowTree::RowId member = result.Children(group)[0];
  EXPECT_FALSE(analysis.OpenOrder(group)) << "a group row opens nothing";
  const auto order = analysis.OpenOrder(member);
  ASSERT_TRUE(order) << "servers of types 20 to 28 open too";
  EXPECT_EQ(order->group, 1);
  EXPECT_EQ(order->id, 1);
  EXPECT_EQ(analysis.RowStatusText(group), "8 cores (1). 1 members");
  EXPECT_EQ(analysis.RowStatusText(member), "srv. Double click for member information");

  // A flagged member ("Too many logins") opens nothing; a plain user opens
  // the user window.
  Run(kReportOnlineCount);
  const TreeRowTree::RowId flagged = result.Children(result.Children(TreeRowTree::kNoRow)[0])[0];
  EXPECT_FALSE(analysis.OpenOrder(flagged));
  lists.model.FindNode(nullptr, 50, true)->basic.watchCode = 5;
  Run(kReportOnlineCount);
  const auto user = analysis.OpenOrder(result.Children(result.Children(TreeRowTree::kNoRow)[0])[0]);
  ASSERT_TRUE(user);
  EXPECT_EQ(user->group, 2);
  EXPECT_EQ(user->id, 50);
}

TEST_F(DataAnalysisTest, CopiesEscapeEveryText) {
  DynamicData* d = Device(1, "a<b>&c");
  d->purchaseValue = 10;
  lists.currency = "<EUR>";
  Run(kReportPurchaseValue);
  EXPECT_EQ(analysis.ResultText(), "10.00 <EUR> (1)\t\r\n\t\ta<b>&c\r\n");
  const std::string html = analysis.ResultHtml();
  EXPECT_NE(html.find("<caption>Result</caption>"), std::string::npos);
  EXPECT_NE(html.find("10.00 &lt;EUR&gt; (1)"), std::string::npos);
  EXPECT_NE(html.find("a&lt;b&gt;&amp;c"), std::string::npos);
  EXPECT_EQ(html.find("<EUR>"), std::string::npos);
}

TEST_F(DataAnalysisTest, RestrictedConsoleDisablesTheWindow) {
  // No console of the write-access list may commit: a restricted console.
  lists.model.store.engineOptions |= kEngineOptionWriteAccessDeny;
  lists.model.store.restrictionWord = kRestrictDataAnalysis << 1;
  ASSERT_TRUE(lists.model.IsRestrictedClient());
  EXPECT_TRUE(analysis.Enabled()) << "restricted, but not from data analysis";
  lists.model.store.restrictionWord |= kRestrictDataAnalysis;
  EXPECT_FALSE(analysis.Enabled());
  lists.model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  EXPECT_TRUE(analysis.Enabled()) << "a console that may commit is not restricted";
}

}  // namespace
}  // namespace qv
