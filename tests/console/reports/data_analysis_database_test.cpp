// The data analysis reports over a real database: written by the engine's
// writer with hand-built records (a user's first link block as the engine
// writes it in the record), stored audits with processor name, clock and
// disk size, mounted by the console's settings object and read through
// ClientListSettings as the window reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "common/base/format_tools.h"
#include "common/model/engine_data.h"
#include "console/framework/row_tree.h"
#include "console/lists/client_list_settings.h"
#include "console/reports/data_analysis.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/audit_builder.h"
#include "tests/support/stored_audits.h"

namespace qv {
namespace {

class DataAnalysisDatabaseTest : public test::DeviceDatabaseFixture {
 protected:
  std::vector<std::string> Run(DataAnalysis& analysis, RowTree& result, int report) {
    analysis.RunReport(report);
    std::vector<std::string> rows;
    for (const TreeRowTree::RowId group : result.Children(TreeRowTree::kNoRow)) {
      rows.push_back(result.Row(group)->caption);
      for (const TreeRowTree::RowId member : result.Children(group)) {
        rows.push_back("  " + result.Row(member)->secondText);
      }
    }
    return rows;
  }
};

TEST_F(DataAnalysisDatabaseTest, HardwareAndUserReportsReadAuditsAndLinkBlocks) {
  for (std::uint32_t id : {1u, 2u, 3u}) {
    DynamicData pc = test::MakeNode(id, "pc-0" + std::to_string(id), 1, 0xFFFF);
    pc.basic.pingResult = 12;
    builder.AddNode(pc);
  }
  DynamicData anna = test::MakeNode(50, "anna", 0, 0xFFFE);
  anna.basic.pingResult = 12;
  // The first link block lives in the record: the next block's locator (0:
  // none), then the device ids.
  const std::uint32_t linked[] = {2, 1};
  std::memcpy(reinterpret_cast<std::uint8_t*>(&anna.plus) + 8, linked, sizeof linked);
  builder.AddNode(anna);
  WriteDatabase();
  auto first = test::MakeAudit("2026-03-10 08:00");
  first->texts[0] = "Xeon Gold";
  first->head.clockMHz = 3100;
  first->head.diskSizeMB = 1024000;
  auto second = test::MakeAudit("2026-03-10 09:00");
  ASSERT_TRUE(test::StoreDeviceAudits(Db(), "pc-01", {first.get()}).IsOk());
  ASSERT_TRUE(test::StoreDeviceAudits(Db(), "pc-02", {second.get()}).IsOk());
  ClientSetupData& setup = Mount();
  ClientListSettings lists(setup);
  RowTree result;
  DataAnalysis analysis(lists, result);

  const std::string small = FormatTools::ByteSizeText(2, 0, 512000);
  const std::string large = FormatTools::ByteSizeText(2, 0, 1024000);
  EXPECT_EQ(Run(analysis, result, kReportCpuModels),
            (std::vector<std::string>{" Intel Core i5  (1)", "  pc-02", "Xeon Gold (1)", "  pc-01"}));
  EXPECT_EQ(Run(analysis, result, kReportCpuFrequency),
            (std::vector<std::string>{FormatTools::FrequencyText(2, 0, 2400) + " (1)", "  pc-02",
                                      FormatTools::FrequencyText(2, 0, 3100) + " (1)", "  pc-01"}));
  EXPECT_EQ(Run(analysis, result, kReportDiskCapacity),
            (std::vector<std::string>{small + " (1)", "  pc-02", large + " (1)", "  pc-01"}));
  EXPECT_EQ(Run(analysis, result, kReportUsersOfDevices),
            (std::vector<std::string>{"pc-01 (1)", "  anna", "pc-02 (1)", "  anna"}));
  EXPECT_EQ(Run(analysis, result, kReportDeviceUsage),
            (std::vector<std::string>{"anna (2)", "  pc-01", "  pc-02"}));
}

}  // namespace
}  // namespace qv
