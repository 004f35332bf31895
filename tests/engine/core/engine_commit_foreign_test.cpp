// A change a console made against one database, taken over by the engine
// after another database took that one's place at the path: it is not
// applied to the record of the same id there, it is kept aside beside the
// database and reported. Real database files, the console's real writer and
// the engine's real take-over and applier.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/model/commit_database_identity.h"
#include "common/model/commit_record.h"
#include "common/model/commit_writer.h"
#include "common/model/engine_data.h"
#include "common/mount/console_mount.h"
#include "engine/core/engine_commit_files.h"
#include "tests/mount/mount_fixture.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

using test::DatabaseBuilder;
using test::MakeNode;

// Devices 1 to 3 named after the database, every console allowed to commit.
DatabaseBuilder Network(const std::string& name) {
  DatabaseBuilder b;
  b.settings.engineOptions &= ~kEngineOptionWriteAccessDeny;
  for (uint32_t id = 1; id <= 3; ++id) b.AddNode(MakeNode(id, name + std::to_string(id), 1, 0xFFFF));
  return b;
}

class EngineCommitForeignTest : public ::testing::Test {
 protected:
  std::string Db() const { return (home_.Path() / "net.ydb").string(); }
  std::string Primary() const { return (home_.Path() / "net_commit.bdat").string(); }
  std::string Secondary() const { return (home_.Path() / "net_2commit.bdat").string(); }

  // A console's mount of the database at the path.
  void Mount(EngineData& model, bool applyCommits) {
    std::string log;
    MountOutcome outcome;
    MountOptions options;
    options.applyCommits = applyCommits;
    ASSERT_EQ(MountDatabaseFile(Db(), "console1", model, options, log, outcome), 1) << log;
  }

  // Device 2's customer number, committed as the device window commits it.
  static int CommitCustomerNumber(EngineData& model, const std::string& number) {
    DynamicData copy(model.FindNode(nullptr, 2, false)->Image());
    copy.SetCustomerNumber(number);
    return model.AppendCommitRecord(kCommitNodeSla, NodeSlaPayload(copy.Image()));
  }

  test::TempHome home_;
};

TEST_F(EngineCommitForeignTest, AChangeForTheReplacedDatabaseIsKeptAsideNotApplied) {
  ASSERT_EQ(Network("first").Write(Db()), 1);
  EngineData before;
  Mount(before, false);
  ASSERT_GT(CommitCustomerNumber(before, "CUST-FIRST"), 0);

  // Another database of the same ids takes the name before the engine's
  // next cycle; a console that mounted it commits as well.
  const std::string other = (home_.Path() / "other.ydb").string();
  ASSERT_EQ(Network("second").Write(other), 1);
  std::filesystem::rename(other, Db());
  EngineData after;
  Mount(after, false);
  ASSERT_NE(after.databaseIdentity, before.databaseIdentity);
  uint8_t payload[kNodeValues2PayloadSize] = {};
  const uint32_t device3 = 3;
  std::memcpy(payload, &device3, sizeof device3);
  ASSERT_GT(after.AppendCommitRecord(kCommitNodeValues2, payload), 0);

  // The engine's model is the database at the path.
  EngineData engine;
  Mount(engine, false);
  std::string log;
  std::vector<EngineCommitForeign> reports;
  EXPECT_EQ(ApplyEngineCommitFiles(engine, Primary(), Secondary(), &log, {}, {}, {}, {},
                                   [&](const EngineCommitForeign& report) { reports.push_back(report); }),
            kEngineCommitTaken);

  // Device 2 of this database never saw the other database's change.
  EXPECT_EQ(engine.FindNode(nullptr, 2, false)->CustomerNumber(), "");
  EXPECT_EQ(engine.commitCounter, 1u);  // the change made against this database
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].records.size(), 1u);
  EXPECT_EQ(reports[0].records[0].kind, "DD_SLA");
  EXPECT_EQ(reports[0].records[0].identity, before.databaseIdentity);
  EXPECT_EQ(reports[0].identity, after.databaseIdentity);
  const std::string kept = (home_.Path() / "net_commit_foreign_1.bdat").string();
  EXPECT_EQ(reports[0].keptAs, kept);
  const std::string text = EngineCommitForeignText(reports[0]);
  EXPECT_NE(text.find("were not applied"), std::string::npos) << text;
  EXPECT_NE(text.find(kept), std::string::npos) << text;
  EXPECT_NE(log.find("not applied"), std::string::npos) << log;

  // The copy holds the change and the identity it was made against, whole.
  std::vector<uint8_t> image;
  ASSERT_TRUE(ReadCommitFile(kept, image));
  const CommitFileScan scan = ScanCommitImage(image);
  ASSERT_TRUE(scan.Complete(image.size()));
  ASSERT_EQ(scan.records.size(), 2u);
  ASSERT_TRUE(IsDatabaseIdentityRecord(scan.records[0].head));
  EXPECT_EQ(ReadDatabaseIdentity(scan.records[0].payload), before.databaseIdentity);
  EXPECT_EQ(scan.records[1].head.Kind(), "DD_SLA");
  DynamicData sent(MakeNode(2, "x", 1, 0xFFFF));
  std::memcpy(reinterpret_cast<uint8_t*>(&sent.Image()) + 916, scan.records[1].payload.data() + 4, 60);
  EXPECT_EQ(sent.CustomerNumber(), "CUST-FIRST");
}

TEST_F(EngineCommitForeignTest, RecordsWithoutAnIdentityApplyAsBefore) {
  ASSERT_EQ(Network("first").Write(Db()), 1);
  DynamicData device = MakeNode(2, "x", 1, 0xFFFF);
  device.SetCustomerNumber("OLD CONSOLE");
  ASSERT_EQ(AppendToCommitFile(Primary(), BuildCommitRecord(kCommitNodeSla, "console2", NodeSlaPayload(device.Image())))
                .code,
            kCommitAppended);
  EngineData engine;
  Mount(engine, false);
  std::vector<EngineCommitForeign> reports;
  EXPECT_EQ(ApplyEngineCommitFiles(engine, Primary(), Secondary(), nullptr, {}, {}, {}, {},
                                   [&](const EngineCommitForeign& report) { reports.push_back(report); }),
            kEngineCommitTaken);
  EXPECT_EQ(engine.FindNode(nullptr, 2, false)->CustomerNumber(), "OLD CONSOLE");
  EXPECT_TRUE(reports.empty());
  EXPECT_FALSE(std::filesystem::exists(home_.Path() / "net_commit_foreign_1.bdat"));
}

}  // namespace
}  // namespace qv
