#include "console/main_window/mount_state_texts.h"

#include <gtest/gtest.h>

#include "common/model/engine_data.h"
#include "console/framework/write_access_refusal.h"
#include "common/records/engine_data_store.h"
#include "common/records/port_mappings.h"

namespace qv {
namespace {

DateTime At(int year, int month, int day, int hour, int minute) {
  return *DateTime::FromCivil({year, month, day, hour, minute});
}

TEST(MountStateTextsTest, CommitsSinceTheMountFollowInBraces) {
  EXPECT_EQ(MountPanelText("2026-05-03, 09:30", true, 3), "2026-05-03, 09:30 {3}");
  EXPECT_EQ(MountPanelText("2026-05-03, 09:30", true, 0), "2026-05-03, 09:30");
  EXPECT_EQ(MountPanelText("Not mounted", false, 3), "Not mounted");
}

TEST(MountStateTextsTest, TheHintNamesWarningsAndTheScanTimes) {
  MountHintFacts facts;
  EXPECT_EQ(MountStateHint(facts), "Not mounted\n");

  facts.mounted = true;
  facts.registryKnown = true;
  facts.registryResult = 1;
  facts.scanStart = At(2026, 5, 3, 9, 0);
  facts.lastWrite = At(2026, 5, 3, 9, 30);
  facts.scanIntervalMinutes = 45;
  EXPECT_EQ(MountStateHint(facts),
            "Mounted\nScan started: 2026-05-03, 09:00\nScan ended: 2026.05.03, 09:30\nNext scan: 2026-05-03, 10:15");

  facts.frontStateText = "Readonly. ";
  facts.registryResult = -4;
  EXPECT_EQ(MountStateHint(facts),
            "Mounted\n\nWarning: Readonly. Offline database\n\nScan ended: 2026-05-03, 09:30");
  facts.frontStateText.clear();
  facts.registryResult = -2;
  EXPECT_EQ(MountStateHint(facts), "Mounted\n\nWarning: Registry load error. \n\nScan ended: 2026-05-03, 09:30");
  facts.lastWrite = DateTime();
  EXPECT_EQ(MountStateHint(facts), "Mounted\n\nWarning: Registry load error. \n\n");
}

// Why the write-access list refuses this console, by the list's policy: with
// the deny policy only the listed consoles may send changes, with the allow
// policy the listed ones may not.
TEST(MountStateTextsTest, TheWriteAccessRefusalSaysWhy) {
  EngineData model;
  model.senderName = "desk7";
  model.store.engineOptions = kEngineOptionWriteAccessDeny;
  EXPECT_EQ(WriteAccessRefusal(model), "This console is not on the database's write-access list");
  model.store.engineOptions = 0;
  EXPECT_EQ(WriteAccessRefusal(model), "");
  PortMappings& list = model.EnsurePortTable(kPortMapWriteAccess);
  list.AddNameIfMissing("DESK7");
  EXPECT_EQ(WriteAccessRefusal(model),
            "The database's write-access list names this console among those that may not send changes");
  model.store.engineOptions = kEngineOptionWriteAccessDeny;
  EXPECT_EQ(WriteAccessRefusal(model), "");

  MountHintFacts facts;
  facts.mounted = true;
  facts.writeAccessRefusal = "This console is not on the database's write-access list";
  EXPECT_EQ(MountStateHint(facts), "Mounted\n\nWarning: This console is not on the database's write-access list. \n\n");
}

}  // namespace
}  // namespace qv
