#include "common/model/pairing_edit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/model/commit_applier.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/records/domain_work_group.h"
#include "common/records/dynamic_data.h"
#include "common/records/pairings.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

constexpr std::int16_t kOffice = 3;

// A console's model and the engine's, both read from a database that
// never held a pairing: neither has a pairing table. Node 100 has monitor
// 10 and response 4.
struct PairingEditFixture : ::testing::Test {
  test::TempFolder folder;
  EngineData console;
  EngineData engine;

  PairingEditFixture() {
    for (EngineData* model : {&console, &engine}) {
      model->location.commitFile = (folder.Path() / "db_commit.bdat").string();
      model->store.engineOptions &= ~kEngineOptionWriteAccessDeny;
      model->AppendDomain(std::make_unique<DomainWorkGroup>("office", kOffice, nullptr));
      auto node = std::make_unique<DynamicData>(1);
      node->recordId = 100;
      node->basic.recordId = 100;
      node->basic.domainId = kOffice;
      node->AddMonitorId(10);
      node->AddResponseId(4);
      model->AppendNode(std::move(node));
      model->SetPairingChain(nullptr);
    }
    console.senderName = "console1";
  }
};

TEST_F(PairingEditFixture, APairingOnAModelWithoutATableIsSentAndThenTaken) {
  PairingEdit edit(console);
  ASSERT_NE(edit.Chain(), nullptr) << "a table to change, also where the model had none";
  EXPECT_FALSE(edit.Changed());
  ASSERT_EQ(Pairings::Add(edit.Chain(), 100, false, 4, 10), 1);
  ASSERT_EQ(Pairings::Add(edit.Chain(), 100, false, 4, 99), 1);  // monitor 99 is not the node's
  EXPECT_EQ(edit.ClearStale(), 1);
  EXPECT_TRUE(edit.Changed());
  EXPECT_TRUE(UsedPairings(console.PairingChain()).empty()) << "the model waits for the commit";
  ASSERT_GT(edit.Commit(), 0);
  EXPECT_TRUE(UsedPairings(console.PairingChain()).empty());
  edit.Adopt();
  EXPECT_TRUE(Pairings::Contains(console.PairingChain(), 100, false, 4, 10));
  EXPECT_FALSE(Pairings::Contains(console.PairingChain(), 100, false, 4, 99));

  ASSERT_EQ(ApplyCommitFile(engine, false, nullptr), kCommitApplyComplete);
  EXPECT_TRUE(Pairings::Contains(engine.PairingChain(), 100, false, 4, 10)) << "the engine makes its table too";

  // The same pairings again: nothing to send.
  PairingEdit same(console);
  ASSERT_EQ(Pairings::RemoveId(same.Chain(), 100, false), 1);
  ASSERT_EQ(Pairings::Add(same.Chain(), 100, false, 4, 10), 1);
  EXPECT_FALSE(same.Changed());
  const auto size = std::filesystem::file_size(console.location.commitFile);
  EXPECT_EQ(same.Commit(), 0);
  EXPECT_EQ(std::filesystem::file_size(console.location.commitFile), size);
}

// A change that was not written is not taken: the model keeps its pairings.
TEST_F(PairingEditFixture, APairingNotWrittenLeavesTheModelAsItWas) {
  console.store.engineOptions |= kEngineOptionWriteAccessDeny;  // no list: nobody may commit
  PairingEdit edit(console);
  ASSERT_EQ(Pairings::Add(edit.Chain(), 100, false, 4, 10), 1);
  EXPECT_EQ(edit.Commit(), kCommitNotAllowed);
  EXPECT_TRUE(UsedPairings(console.PairingChain()).empty());
  EXPECT_FALSE(std::filesystem::exists(console.location.commitFile));
}

}  // namespace
}  // namespace qv
