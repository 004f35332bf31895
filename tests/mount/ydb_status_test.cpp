#include "common/mount/ydb_status.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_format.h"
#include "tests/support/temp_home.h"
#include "tests/support/ydb_test_util.h"

namespace qv {
namespace {

constexpr YDB_MountState kMounted{true, false};
constexpr YDB_MountState kPending{false, true};
constexpr YDB_MountState kIdle{false, false};

class YdbStatusTest : public ::testing::Test {
 protected:
  std::string Path(const std::string& name = "net.ydb") const { return (folder_.Path() / name).string(); }

  // A real database file whose header carries the given versions.
  std::string MakeDatabase(uint32_t writtenVersion, uint32_t readVersion, const std::string& name = "net.ydb") {
    const std::string path = Path(name);
    YDB_DataBaseEngine writer;
    EXPECT_EQ(writer.CreateDatabase(path, kYdbCreatorCode, 0, "status test"), 1);
    EXPECT_GE(writer.Close(false), 1);
    test::PatchValue<uint32_t>(path, offsetof(YDB_FileHeader, writtenVersion), writtenVersion);
    test::PatchValue<uint32_t>(path, offsetof(YDB_FileHeader, readVersion), readVersion);
    return path;
  }

  static void Touch(const std::string& path) { std::ofstream(path) << "x"; }

  test::TempFolder folder_;
};

TEST_F(YdbStatusTest, CurrentDatabaseMountedHasNoWarning) {
  const std::string path = MakeDatabase(kYdbWrittenVersion, kYdbReadVersion);
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path, false), 1);
  YDB_Status s;
  s.Fill(&engine, 1, path);

  EXPECT_EQ(s.databaseIdentity, engine.Info()->databaseIdentity);
  EXPECT_EQ(s.status, 0u);
  EXPECT_EQ(s.server, ".");
  EXPECT_EQ(s.fileName, "net");
  EXPECT_EQ(s.folder, "");
  EXPECT_EQ(s.path, path);
  EXPECT_EQ(s.note, "");
  EXPECT_TRUE(s.cacheOn);
  EXPECT_FALSE(s.remoteServer);
  EXPECT_FALSE(s.notCurrentGeneration);
  EXPECT_FALSE(s.IsOtherHost());

  EXPECT_EQ(s.StateCode(kMounted), YDB_Status::kStateReady);
  EXPECT_FALSE(s.HasWarning(kMounted));
  EXPECT_EQ(s.StateText(" | ", kMounted), "");
  EXPECT_EQ(s.StateImageIndex(kMounted), 43);
  EXPECT_EQ(s.StateImageIndex(kPending), 45);

  s.Clear();
  EXPECT_EQ(s.StateCode(kIdle), YDB_Status::kStateNone);
  EXPECT_EQ(s.StateImageIndex(kIdle), 44);
  EXPECT_EQ(s.path, "");
}

TEST_F(YdbStatusTest, OlderDatabaseIsNamedWithItsVersion) {
  const std::string path = MakeDatabase(0x30006, 0x30006);
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path, false), 1);
  YDB_Status s;
  s.Fill(&engine, 1, path);
  EXPECT_TRUE(s.olderDatabase);
  EXPECT_EQ(s.StateCode(kMounted), YDB_Status::kStateReady);
  EXPECT_TRUE(s.HasWarning(kMounted));
  EXPECT_EQ(s.StateText("|", kMounted), "An older database is mounted (YDB v3.6)|");
}

TEST_F(YdbStatusTest, OtherGenerationIsReadOnly) {
  const std::string path = MakeDatabase(kYdbWrittenVersion, kYdbReadVersion);
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path, false), 1);
  YDB_Status s;
  s.Fill(&engine, YDB_Status::kGenerationPelmorik, path);
  EXPECT_TRUE(s.notCurrentGeneration);
  EXPECT_TRUE(s.IsOtherHost());
  EXPECT_EQ(s.StateCode(kMounted), YDB_Status::kStateReadOnly);
  EXPECT_EQ(s.StateText("|", kMounted), "Readonly|Pelmorik database|");
  EXPECT_EQ(s.StateImageIndex(kMounted), 43);
}

TEST_F(YdbStatusTest, DatabaseThatNeedsANewerProgram) {
  const std::string path = MakeDatabase(kYdbWrittenVersion, 0x30009);
  YDB_DataBaseEngine engine;
  EXPECT_EQ(engine.Open(path, false), -27);
  YDB_Status s;
  s.Fill(&engine, 0, path);
  EXPECT_EQ(s.status, 6u);
  EXPECT_TRUE(s.updateRequired);
  EXPECT_EQ(s.StateCode(kIdle), YDB_Status::kStateFailed);
  EXPECT_EQ(s.StateImageIndex(kIdle), 46);
  EXPECT_EQ(s.StateText("|", kIdle),
            "Readonly|Update required (YDB v3.9 compliance required)|Unknown host database|");
}

TEST_F(YdbStatusTest, MissingFileShowsTheNotFoundNote) {
  const std::string path = Path("gone.ydb");
  YDB_DataBaseEngine engine;
  EXPECT_LT(engine.Open(path, false), 0);
  for (const YDB_DataBaseEngine* e : {static_cast<const YDB_DataBaseEngine*>(&engine),
                                      static_cast<const YDB_DataBaseEngine*>(nullptr)}) {
    YDB_Status s;
    s.Fill(e, 0, path);
    EXPECT_EQ(s.status, YDB_Status::kStatusUnreachable);
    EXPECT_EQ(s.note, "Database not found. ");
    EXPECT_FALSE(s.IsOtherHost());
    EXPECT_EQ(s.StateCode(kIdle), YDB_Status::kStateFailed);
    EXPECT_EQ(s.StateImageIndex(kIdle), 46);
    EXPECT_EQ(s.StateText("|", kIdle), "Readonly|Database not found. ");
  }
}

TEST_F(YdbStatusTest, ReachedAgainClearsTheNote) {
  const std::string path = MakeDatabase(kYdbWrittenVersion, kYdbReadVersion);
  YDB_Status s;
  s.Fill(nullptr, 1, path);
  EXPECT_EQ(s.note, "Database not found. ");
  YDB_DataBaseEngine engine;
  ASSERT_EQ(engine.Open(path, false), 1);
  s.Fill(&engine, 1, "");  // a change check keeps the path
  EXPECT_EQ(s.path, path);
  EXPECT_EQ(s.note, "");
  EXPECT_EQ(s.StateText("|", kMounted), "");
}

TEST(YdbStatusPathTest, ServerAndFileNameFromThePath) {
  struct Case {
    const char* path;
    const char* server;
    const char* fileName;
    bool remote;
  };
  const Case cases[] = {
      {"\\\\srv\\C$\\Data\\Net.ydb", "srv", "Net", true},
      {"C:\\Data\\net.ydb", ".", "net", false},
      {"/var/lib/quorvantis/Net.YDB", ".", "Net", false},
      // Only the extension goes; ".ydb" inside the name stays.
      {"/data/old.ydb.copy.ydb", ".", "old.ydb.copy", false},
      {"/data/plain", ".", "plain", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    YDB_Status s;
    s.Fill(nullptr, 0, c.path);
    EXPECT_EQ(s.server, c.server);
    EXPECT_EQ(s.fileName, c.fileName);
    EXPECT_EQ(s.remoteServer, c.remote);
    EXPECT_EQ(s.folder, "");
  }
}

TEST(YdbStatusPathTest, HostKindTexts) {
  const std::pair<int32_t, const char*> cases[] = {
      {1, "Quorvantis Pro"}, {2, "Pelmorik"}, {3, "Quorvantis"}, {0, "Unknown host"}, {-1210, "Unknown host"}};
  for (const auto& [result, text] : cases) {
    YDB_Status s;
    s.mountResult = result;
    EXPECT_EQ(s.HostKindText(), text);
  }
}

TEST_F(YdbStatusTest, CommitFilePendingBesideTheDatabase) {
  YDB_Status s;
  EXPECT_FALSE(s.CommitFilePending(kIdle));  // no path

  s.Fill(nullptr, 0, Path("Net.ydb"));
  EXPECT_FALSE(s.CommitFilePending(kIdle));

  Touch(Path("Net_2commit.bdat"));
  EXPECT_TRUE(s.CommitFilePending(kIdle));
  EXPECT_FALSE(s.CommitFilePending(kMounted));

  std::filesystem::remove(Path("Net_2commit.bdat"));
  Touch(Path("net_commit.bdat"));  // another spelling names another file
  EXPECT_FALSE(s.CommitFilePending(kIdle));
  Touch(Path("Net_commit.bdat"));
  EXPECT_TRUE(s.CommitFilePending(kIdle));
}

}  // namespace
}  // namespace qv
