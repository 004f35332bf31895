// The audit page's walk over a device's stored audits in a real database,
// read through the console's audit cache and its mount thread.
#include "console/information/device_audit_walk.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/model/engine_data.h"
#include "common/presentation/audit_presentation.h"
#include "common/records/port_mappings.h"
#include "console/framework/row_tree.h"
#include "console/information/date_menu.h"
#include "tests/console/information/device_fixture.h"
#include "tests/support/audit_builder.h"
#include "tests/support/stored_audits.h"

namespace qv {
namespace {

TimeTag At(const std::string& text) { return TimeTag::Parse(text).Value(); }

class AuditWalkTest : public test::DeviceDatabaseFixture {
 protected:
  AuditWalkTest() {
    builder.AddNode(test::MakeNode(1, "pc-01", 1, 0xFFFF));
    builder.AddNode(test::MakeNode(2, "pc-02", 1, 0xFFFF));
    WriteDatabase();
  }
  // Audits of the given times (oldest first) stored for the device.
  void Store(const std::string& device, const std::vector<std::string>& times, test::AuditChainShape shape = {}) {
    std::vector<std::unique_ptr<Audit_Information>> audits;
    std::vector<Audit_Information*> raw;
    for (const std::string& time : times) {
      audits.push_back(test::MakeAudit(time));
      raw.push_back(audits.back().get());
    }
    const Status stored = test::StoreDeviceAudits(Db(), device, raw, shape);
    ASSERT_TRUE(stored.IsOk()) << stored.Text();
  }
  DynamicData& Device(uint32_t id) {
    EngineData& model = *settings->Model();
    return *model.FindNode(model.FirstDevice(), id, false);
  }
  // The walk from `start` to `end`; the roots of the tree in `roots`.
  AuditWalkResult Walk(uint32_t id, TimeTag start, std::optional<TimeTag> end,
                       std::vector<std::string>* roots = nullptr) {
    tree.Clear();
    dates.Clear();
    page = std::make_unique<AuditPresentation>();
    page->tree = &tree;
    page->model = settings->Model();
    page->audits = settings.get();
    SetAuditPageDevice(*page, Device(id));
    const AuditWalkResult result =
        ShowDeviceAudits(*page, *settings, Device(id), settings->Model()->MergeMap(), {start, end}, dates);
    if (roots != nullptr) {
      roots->clear();
      for (const TreeRowTree::RowId root : tree.Children(TreeRowTree::kNoRow)) roots->push_back(tree.Row(root)->caption);
    }
    return result;
  }
  std::vector<std::string> DateItems() const {
    std::vector<std::string> items;
    for (const DateMenu::Month& month : dates.Months()) {
      for (const DateMenu::Item& item : month.items) items.push_back(item.caption);
    }
    return items;
  }

  RowTree tree;
  DateMenu dates;
  std::unique_ptr<AuditPresentation> page;
};

TEST_F(AuditWalkTest, FromTheNewestBackToTheFilterStart) {
  Store("pc-01", {"2026-01-01 08:00", "2026-02-01 00:00", "2026-03-01 08:00"});
  Mount();
  std::vector<std::string> roots;
  const TimeTag now = At("2026-06-01");
  // A record exactly at the start is listed; the one before ends the walk.
  AuditWalkResult walk = Walk(1, At("2026-02-01"), now, &roots);
  EXPECT_TRUE(walk.collected);
  EXPECT_EQ(walk.count, 2);
  EXPECT_EQ(walk.statusText, "Audit - 2 shown");
  EXPECT_EQ(roots, (std::vector<std::string>{"2026-03-01, 08:00", "2026-02-01, 00:00"}));
  EXPECT_EQ(DateItems(), (std::vector<std::string>{"2026-02-01, 00:00", "2026-03-01, 08:00"}));
  walk = Walk(1, At("2026-02-01 00:01"), now, &roots);
  EXPECT_EQ(walk.count, 1);

  // An end date: the records at or after it get only their date items.
  walk = Walk(1, At("2025-01-01"), At("2026-02-01"), &roots);
  EXPECT_EQ(walk.count, 3);
  EXPECT_EQ(walk.statusText, "Audit - 3 shown");
  EXPECT_EQ(roots, (std::vector<std::string>{"2026-01-01, 08:00"}));
  EXPECT_EQ(DateItems().size(), 3u);
  walk = Walk(1, At("2025-01-01"), At("2025-06-01"), &roots);
  EXPECT_TRUE(roots.empty());
  EXPECT_EQ(DateItems().size(), 3u);
  // "Now": no end at all, so an audit of this very minute shows too.
  walk = Walk(1, At("2026-03-01 08:00"), std::nullopt, &roots);
  EXPECT_EQ(roots, (std::vector<std::string>{"2026-03-01, 08:00"}));

  // A device without audits.
  walk = Walk(2, At("2025-01-01"), now, &roots);
  EXPECT_FALSE(walk.collected);
  EXPECT_EQ(walk.count, 0);
  EXPECT_EQ(walk.statusText, kAuditNotCollected);
  EXPECT_EQ(walk.boxCaption, kAuditNotCollected);
  EXPECT_TRUE(roots.empty());
}

// A chain that links back used to loop the user-interface thread: the walk
// ends where it meets a record already visited, and never visits more
// records than the device counts.
TEST_F(AuditWalkTest, ALoopingChainOrAShortCountEndsTheWalk) {
  test::AuditChainShape loop;
  loop.oldestNamesItself = true;
  loop.count = 100;
  Store("pc-01", {"2026-01-01 08:00", "2026-02-01 08:00", "2026-03-01 08:00"}, loop);
  test::AuditChainShape counted;
  counted.count = 2;
  Store("pc-02", {"2026-01-01 08:00", "2026-02-01 08:00", "2026-03-01 08:00"}, counted);
  Mount();
  std::vector<std::string> roots;
  AuditWalkResult walk = Walk(1, At("2020-01-01"), At("2026-06-01"), &roots);
  EXPECT_EQ(walk.count, 3);
  EXPECT_EQ(roots, (std::vector<std::string>{"2026-03-01, 08:00", "2026-02-01, 08:00", "2026-01-01, 08:00"}));
  walk = Walk(2, At("2020-01-01"), At("2026-06-01"), &roots);
  EXPECT_EQ(walk.count, 2);
  EXPECT_EQ(roots.size(), 2u);
}

TEST_F(AuditWalkTest, AMergedDevicesAuditsGoOnThroughTheMergeMappings) {
  Store("pc-01", {"2026-02-01 08:00", "2026-03-01 08:00"});
  Store("pc-02", {"2026-01-01 08:00"});
  Mount();
  EngineData& model = *settings->Model();
  // The oldest audit of pc-01 maps to pc-02's audit.
  const Audit_Information* newest =
      settings->LoadAuditInformation(static_cast<uint32_t>(Device(1).auditLocator),
                                     static_cast<uint32_t>(Device(1).auditLocator >> 32), 0)
          .get();
  ASSERT_NE(newest, nullptr);
  const uint64_t oldest = newest->head.previousLocator;
  auto merges = std::make_unique<MergeMappings>();
  ASSERT_TRUE(merges->SetEntry(0, oldest, Device(2).auditLocator));
  model.SetMergeMap(std::move(merges));
  std::vector<std::string> roots;
  AuditWalkResult walk = Walk(1, At("2020-01-01"), At("2026-06-01"), &roots);
  EXPECT_EQ(walk.count, 2) << "the device counts two audits";
  // With a count that takes the merged audit in, it is shown.
  Device(1).auditCount = 3;
  walk = Walk(1, At("2020-01-01"), At("2026-06-01"), &roots);
  EXPECT_EQ(walk.count, 3);
  EXPECT_EQ(roots.back(), "2026-01-01, 08:00");
  // Under the filter start the mapped record ends the walk.
  walk = Walk(1, At("2026-01-15"), At("2026-06-01"), &roots);
  EXPECT_EQ(walk.count, 2);
}

// Bit 14 of the device's peripheral word reaches the audit view through the
// cached audit's common section.
TEST_F(AuditWalkTest, TheForwardedBitIsSetInTheCachedAudit) {
  Store("pc-01", {"2026-03-01 08:00"});
  Mount();
  Device(1).basic.hardwareBits |= kAuditForwardedFlag;
  Walk(1, At("2020-01-01"), At("2026-06-01"));
  const auto audit = settings->LoadAuditInformation(static_cast<uint32_t>(Device(1).auditLocator),
                                                    static_cast<uint32_t>(Device(1).auditLocator >> 32), 0);
  ASSERT_NE(audit, nullptr);
  ASSERT_NE(audit->Common(), nullptr);
  EXPECT_NE(audit->Common()->presence & kAuditForwardedFlag, 0u);
}

}  // namespace
}  // namespace qv
