#include "common/presentation/audit_presentation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/records/audit_information.h"
#include "common/records/dynamic_data.h"
#include "tests/support/audit_builder.h"
#include "tests/support/memory_tree_rows.h"
#include "tests/support/model_nodes.h"

namespace qv {
namespace {

using RowId = TreeRowTree::RowId;
using test::AppendNode;
using test::AuditText;

class AuditPresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    page_.tree = &tree_;
    page_.model = &model_;
  }

  // The row with this caption under `parent` (any depth below it).
  RowId Find(RowId parent, const std::string& caption) const {
    for (const RowId child : tree_.Children(parent)) {
      if (tree_.Row(child)->caption == caption) return child;
      if (const RowId below = Find(child, caption); below != TreeRowTree::kNoRow) return below;
    }
    return TreeRowTree::kNoRow;
  }
  const TreeRowRecord& Row(RowId parent, const std::string& caption) const {
    const RowId row = Find(parent, caption);
    EXPECT_NE(row, TreeRowTree::kNoRow) << caption;
    static const TreeRowRecord none;
    return row == TreeRowTree::kNoRow ? none : *tree_.Row(row);
  }
  std::vector<std::string> Captions(RowId parent) const {
    std::vector<std::string> out;
    for (const RowId child : tree_.Children(parent)) out.push_back(tree_.Row(child)->caption);
    return out;
  }

  EngineData model_;
  test::MemoryTreeRows tree_;
  AuditPresentation page_;
};

TEST_F(AuditPresentationTest, AnAuditWithoutListsShowsTheFixedSections) {
  auto audit = test::MakeAudit("2024-03-01 10:05");
  ASSERT_EQ(page_.Show(audit.get()), 1);
  ASSERT_EQ(tree_.Children(TreeRowTree::kNoRow).size(), 1u);
  const RowId root = tree_.Children(TreeRowTree::kNoRow)[0];
  EXPECT_EQ(page_.lastRoot, root);
  EXPECT_EQ(tree_.Row(root)->caption, "2024-03-01, 10:05");
  EXPECT_EQ(tree_.Row(root)->flags, 0x1001);
  EXPECT_EQ(page_.lastDateTimeText, "2024-03-01, 10:05");
  EXPECT_EQ(page_.oldestTime, audit->head.time);
  EXPECT_EQ(Captions(root), (std::vector<std::string>{"Operating System", "System", "Network address", "Memory",
                                                      "Disk drives", "Processor"}));

  const TreeRowRecord& system = Row(root, "System");
  EXPECT_EQ(system.secondText, "Dell Inc.. SN-42. OptiPlex 7010.");
  EXPECT_EQ(system.flags, 0x2000);
  EXPECT_EQ(Row(root, "Processor").secondText, "Intel Core i5");
  EXPECT_EQ(Row(root, "Processor").id, 0x201);
  EXPECT_EQ(Row(root, "Installed").secondText, "2020-01-15");
  EXPECT_EQ(Row(root, "Build").secondText, "7601");
  EXPECT_EQ(Row(root, "Network address").secondText, "IPv4: 10.1.2.3");
  // Partitions is a plain row while the audit has no logical disks.
  const TreeRowRecord& partitions = Row(root, "Partitions");
  EXPECT_EQ(partitions.id, 388);
  EXPECT_EQ(partitions.flags, 0);
  EXPECT_EQ(partitions.secondText, "(2)");
  // Physical cores differ from the logical processors; one socket.
  EXPECT_EQ(Row(root, "Physical cores").secondText, "2");
  EXPECT_NE(Find(root, "Multicore"), TreeRowTree::kNoRow);

  // A second audit is a second root; the oldest time follows the older one.
  auto older = test::MakeAudit("2023-01-01 08:00");
  older->head.build = 0;
  older->head.installDate = 0x7FFFFFFF;
  ASSERT_EQ(page_.Show(older.get()), 1);
  const RowId second = tree_.Children(TreeRowTree::kNoRow)[1];
  EXPECT_EQ(page_.oldestTime, older->head.time);
  EXPECT_EQ(Find(second, "Build"), TreeRowTree::kNoRow);
  EXPECT_EQ(Find(second, "Installed"), TreeRowTree::kNoRow);

  EXPECT_EQ(page_.Show(nullptr), -1);
  AuditPresentation noTree;
  EXPECT_EQ(noTree.Show(audit.get()), -1);
}

TEST_F(AuditPresentationTest, TheLoggedOnUserFoundOrDeleted) {
  auto user = test::MakeNode(0, 77, "jdoe", 3);
  user->SetDescription("Jane Doe");
  model_.AppendNode(std::move(user));
  auto audit = test::MakeAudit();
  audit->head.userId = 77 | 0x80000000u;
  ASSERT_EQ(page_.Show(audit.get()), 1);
  const RowId root = page_.lastRoot;
  EXPECT_EQ(Captions(root)[1], "User");
  const RowId section = Find(root, "User");
  EXPECT_EQ(Captions(section), (std::vector<std::string>{"Username", "Full Name"}));
  EXPECT_EQ(Row(section, "Username").secondText, "jdoe");
  EXPECT_EQ(Row(section, "Full Name").secondText, "Jane Doe");

  audit->head.userId = 78;
  ASSERT_EQ(page_.Show(audit.get()), 1);
  const RowId gone = Find(page_.lastRoot, "User");
  EXPECT_EQ(tree_.Row(gone)->secondText, "[n/a]");
  ASSERT_EQ(tree_.Children(gone).size(), 1u);
  const TreeRowRecord& only = *tree_.Row(tree_.Children(gone)[0]);
  EXPECT_EQ(only.caption, "User");
  EXPECT_EQ(only.secondText, "Unknown (The user is deleted)");
}

TEST_F(AuditPresentationTest, ListsAndTheirGroups) {
  auto audit = test::MakeAudit();
  PK_WMI_Common& c = *audit->Common();
  for (const char* name : {"Spooler", "Netlogon", "W32Time"}) {
    PK_WMI_Services* s = AppendNode(c.services);
    s->displayName = AuditText(name);
    s->caption = AuditText(name);
    s->startMode = 2;
    s->started = 1;
  }
  ReplaceAuditText(c.services->caption, nullptr);  // a caption that differs from the display name shows
  test::AddDisk(*audit, "C:", "System", 100000, 40000);
  test::AddDisk(*audit, "E:", "", 0, 0);
  PK_WMI_CPU* cpu = AppendNode(c.processors);
  cpu->manufacturer = AuditText("GenuineIntel");
  cpu->currentClockSpeed = 2400;
  cpu->maxClockSpeed = 2400;
  PK_WMI_CacheData* cache = AppendNode(c.cacheList);
  cache->level = 3;
  cache->installedSize = 512;
  PK_WMI_HDData* drive = AppendNode(c.diskDrives);
  drive->model = AuditText("Disk model");
  drive->name = AuditText("\\\\.\\PHYSICALDRIVE0");
  drive->partitions = 2;
  PK_WMI_MemoryBlocks* module = AppendNode(c.memoryBlocks);
  module->capacity = 4096;
  PK_WMI_Printers* printer = AppendNode(c.printers);
  printer->name = AuditText("Laser");
  printer->isDefault = 1;
  AppendNode(c.printers)->name = AuditText("Fax");
  test::AddAdapter(*audit, "Ethernet", "10.1.2.3;fe80::1", 0x001C4A0BBB01ull)->speed = 0xFFFFFFFF;

  ASSERT_EQ(page_.Show(audit.get()), 1);
  const RowId root = page_.lastRoot;
  EXPECT_EQ(Captions(root), (std::vector<std::string>{"Operating System", "System", "Network address", "Memory",
                                                      "Disk drives", "Processor", "Printers",
                                                      "Processes & Services"}));
  // Count groups show their element count; three services give "(3)".
  EXPECT_EQ(Row(root, "Services").secondText, "(3)");
  EXPECT_EQ(Row(root, "Services").flags, 0x4000);
  EXPECT_EQ(Row(root, "Modules").secondText, "(1)");
  EXPECT_EQ(Row(root, "Modules").id, 340);
  EXPECT_EQ(Row(root, "Network Adapters").secondText, "(1)");
  // Details, Cache and Drive Information never get a count.
  EXPECT_EQ(Row(root, "Details").secondText, "");
  EXPECT_EQ(Row(root, "Cache").secondText, "");
  EXPECT_EQ(Row(root, "Drive Information").secondText, "");
  // Instance indexes in the id's high word.
  const RowId services = Find(root, "Services");
  const std::vector<RowId> each = tree_.Children(services);
  ASSERT_EQ(each.size(), 3u);
  EXPECT_EQ(tree_.Row(each[2])->id, (2 << 16) | 896);
  EXPECT_NE(Find(each[0], "Caption"), TreeRowTree::kNoRow);
  EXPECT_EQ(Find(each[1], "Caption"), TreeRowTree::kNoRow);
  // Partitions: a group now; volumes in brackets; a disk of size 0 without sizes.
  EXPECT_EQ(Row(root, "Partitions").flags, 0x4000);
  EXPECT_EQ(Captions(Find(root, "Partitions")), (std::vector<std::string>{"C: [System]", "E:"}));
  EXPECT_NE(Find(Find(root, "C: [System]"), "Size"), TreeRowTree::kNoRow);
  EXPECT_EQ(Find(Find(root, "E:"), "Size"), TreeRowTree::kNoRow);
  EXPECT_EQ(Row(root, "Settings").flags, 0x200);
  // Equal clocks: no "Max frequency".
  EXPECT_EQ(Find(root, "Max frequency"), TreeRowTree::kNoRow);
  // Printers: the default one flagged, the section counts them.
  EXPECT_EQ(Row(root, "Printers").secondText, "(2)");
  EXPECT_EQ(Row(root, "Laser").flags, 0x200);
  EXPECT_EQ(Row(root, "Fax").flags, 0);
  EXPECT_EQ(Row(root, "Fax").id, (1 << 16) | 0x240);
  EXPECT_NE(Find(Find(root, "Laser"), "Default printer"), TreeRowTree::kNoRow);
  // An adapter speed that was not reported is not shown.
  EXPECT_EQ(Find(root, "Adapter speed"), TreeRowTree::kNoRow);
  EXPECT_EQ(Row(root, "IP Addresses").secondText, "10.1.2.3; fe80::1");
}

TEST_F(AuditPresentationTest, ProcessesWithoutServicesAndProgramsWithoutHotFixes) {
  auto audit = test::MakeAudit();
  PK_WMI_Process* p = AppendNode(audit->Common()->processes);
  p->caption = AuditText("svchost.exe");
  p->commandLine = AuditText("-k net");
  AppendNode(audit->Common()->software)->description = AuditText("Editor");
  PK_WMI_QFE* fix = AppendNode(audit->Common()->hotFixes);
  fix->servicePackInEffect = AuditText("SP1");
  ASSERT_EQ(page_.Show(audit.get()), 1);
  const RowId both = Find(page_.lastRoot, "Processes & Services");
  EXPECT_EQ(Captions(both), std::vector<std::string>{"Processes"});
  EXPECT_EQ(Row(both, "Command line").secondText, "-k net");
  const RowId programs = Find(page_.lastRoot, "Program information");
  EXPECT_EQ(Captions(programs), (std::vector<std::string>{"Hotfixes", "Programs"}));
  EXPECT_EQ(Row(programs, "SP1").id, 1025);
}

TEST_F(AuditPresentationTest, RowCodesGiveTheirStyles) {
  struct Case {
    std::uint32_t code;
    std::uint16_t style;
  };
  const Case cases[] = {{0x30000, 0x1001}, {0x10000, 0x2000}, {0x20000, 0x4000}, {0x40000, 0x2400},
                        {0x80000, 0x200},  {0x100000, 0x100}, {0x200000, 0x200}, {0x400000, 0x400},
                        {0x300000, 0x100}, {0x110000, 0x2100}, {0x480000, 0x600}, {5, 0}};
  for (const Case& c : cases) {
    const RowId row = page_.AddRow(TreeRowTree::kNoRow, c.code | 0x1234, "x", "y", 3);
    EXPECT_EQ(tree_.Row(row)->flags, c.style) << std::hex << c.code;
    EXPECT_EQ(tree_.Row(row)->id, (3 << 16) | ((c.code | 0x1234) & 0xFFFF));
  }
}

TEST_F(AuditPresentationTest, FillInChangesWhatIsShownNotTheAudit) {
  auto audit = test::MakeAudit();
  audit->head.totalMemoryMB = 0;
  audit->Common()->macAddress = 0;
  page_.deviceMemoryMb = 4096;
  page_.deviceId.low = 42;
  page_.deviceId.high = kObjectIdNumberFlag;
  page_.possiblyVirtual = true;
  auto host = test::MakeNode(3, 42, "hyperhost", 3);
  model_.AppendNode(std::move(host));
  const Audit_Information& shared = *audit;
  ASSERT_EQ(page_.Show(&shared), 1);
  EXPECT_EQ(Row(page_.lastRoot, "Memory").secondText, "4096 MB");
  // The device's number id makes the audit's missing MAC a plain number: a
  // possible alias of the host with that id.
  EXPECT_EQ(Row(page_.lastRoot, "Possible virtual/alias device").flags, 0x200);
  EXPECT_EQ(Row(page_.lastRoot, "Host server").secondText, "hyperhost");
  EXPECT_EQ(audit->head.totalMemoryMB, 0u);
  EXPECT_EQ(audit->Common()->macAddress, 0u);

  // Without fill-in the audit's own values show.
  page_.fillIn = false;
  page_.possiblyVirtual = false;
  ASSERT_EQ(page_.Show(&shared), 1);
  EXPECT_EQ(Row(page_.lastRoot, "Memory").secondText, "0 MB");
}

TEST_F(AuditPresentationTest, VirtualMachineMacShowsItsMaker) {
  auto audit = test::MakeAudit();
  page_.deviceId.low = 0x56000001;  // 00-50-56-00-00-01
  page_.deviceId.high = 0x0050;
  ASSERT_EQ(page_.Show(audit.get()), 1);
  const TreeRowRecord& provider = Row(page_.lastRoot, "Virtual machine provider");
  EXPECT_EQ(provider.flags, 0x200);
  EXPECT_EQ(provider.id, 64);
  EXPECT_FALSE(provider.secondText.empty());
  EXPECT_EQ(Row(page_.lastRoot, "MAC address").secondText, "00-50-56-00-00-01");
}

TEST_F(AuditPresentationTest, WmiQueriesOfSectionsAndGroups) {
  auto audit = test::MakeAudit();
  test::AddAdapter(*audit, "Ethernet", "10.1.2.3", 0x001C4A0BBB01ull);
  ASSERT_EQ(page_.Show(audit.get()), 1);
  std::string query, nameSpace;
  const RowId os = Find(page_.lastRoot, "Operating System");
  EXPECT_EQ(page_.CanBrowseWMI(os), 1);
  const int length = page_.WMIQueryForNode(os, query, nameSpace);
  EXPECT_EQ(query, "SELECT * FROM Win32_OperatingSystem");
  EXPECT_EQ(length, static_cast<int>(query.size()));
  EXPECT_EQ(nameSpace, "cimv2");
  const RowId adapters = Find(page_.lastRoot, "Network Adapters");
  EXPECT_EQ(page_.CanBrowseWMI(adapters), 1);
  page_.WMIQueryForNode(adapters, query, nameSpace);
  EXPECT_EQ(query, "SELECT * FROM Win32_NetworkAdapter WHERE NetConnectionStatus >= 0");
  // A section without a class, a plain row, no row and a missing row.
  EXPECT_EQ(page_.CanBrowseWMI(Find(page_.lastRoot, "Memory")), 0);
  EXPECT_EQ(page_.WMIQueryForNode(Find(page_.lastRoot, "Memory"), query, nameSpace), 0);
  EXPECT_EQ(query, "");
  EXPECT_EQ(page_.CanBrowseWMI(Find(page_.lastRoot, "Build")), 0);
  EXPECT_EQ(page_.CanBrowseWMI(TreeRowTree::kNoRow), -1);
  EXPECT_EQ(page_.CanBrowseWMI(100000), -2);
}

}  // namespace
}  // namespace qv
