#include "common/settings/model_location.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/temp_home.h"
#include "tests/support/whole_list_commits.h"

namespace qv {
namespace {

TEST(ModelLocationTest, FilledFromTheConnection) {
  struct Case {
    const char* path;
    const char* machine;
    ModelLocation expected;
  };
  const Case cases[] = {
      {"/var/lib/quorvantis/Net.ydb",
       "PC1",
       {"/var/lib/quorvantis/Net.ydb", "/var/lib/quorvantis/Net_commit.bdat", "/var/lib/quorvantis/Net_2commit.bdat",
        ""}},
      {"\\\\SRV\\C$\\Data\\Net.YDB",
       "pc1",
       {"\\\\SRV\\C$\\Data\\Net.YDB", "\\\\SRV\\C$\\Data\\Net_commit.bdat", "\\\\SRV\\C$\\Data\\Net_2commit.bdat",
        "srv"}},
      {"d:\\data\\net.ydb", "pc1", {"d:\\data\\net.ydb", "d:\\data\\net_commit.bdat", "d:\\data\\net_2commit.bdat", ""}},
      {"/srv/q/net.old", "pc1", {"/srv/q/net.old", "/srv/q/net.old_commit.bdat", "/srv/q/net.old_2commit.bdat", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    FileConnectionControl connection;
    connection.SetLocation(c.path, c.machine);
    const ModelLocation location = ModelLocationFrom(connection);
    EXPECT_EQ(location.databasePath, c.expected.databasePath);
    EXPECT_EQ(location.commitFile, c.expected.commitFile);
    EXPECT_EQ(location.secondCommitFile, c.expected.secondCommitFile);
    EXPECT_EQ(location.server, c.expected.server);
  }
}

TEST(ModelLocationTest, TheModelCommitsBesideTheDatabase) {
  test::TempHome home;
  const std::filesystem::path database = home.Path() / "Net.ydb";
  FileConnectionControl connection;
  connection.SetLocation(database.string(), "pc1");
  EngineData model;
  model.senderName = "pc1";
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;  // every console may commit
  model.location = ModelLocationFrom(connection);
  ASSERT_GT(test::CommitWholePairings(model), 0) << model.LastCommitResult();
  // The name keeps its case: on Linux "net_commit.bdat" would be another file.
  EXPECT_TRUE(std::filesystem::exists(home.Path() / "Net_commit.bdat"));
  EXPECT_FALSE(std::filesystem::exists(home.Path() / "net_commit.bdat"));
}

}  // namespace
}  // namespace qv
