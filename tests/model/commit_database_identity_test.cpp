// The "_Database" record a mounted model writes before each change, as the
// applier and the listing read it, and the look at the file at a database's
// path that decides whether a model may still commit against it.
#include "common/model/commit_database_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/model/commit_applier.h"
#include "common/model/commit_payload_decoder.h"
#include "common/model/database_file_look.h"
#include "common/model/engine_data.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

constexpr std::uint64_t kIdentity = 0x40E5A1C3D2B4F6A8ull;

TEST(CommitDatabaseIdentity, TheRecordNamesTheDatabaseAndTheListingShowsIt) {
  const std::vector<std::uint8_t> record = BuildDatabaseIdentityRecord("pc1", kIdentity);
  ASSERT_EQ(record.size(), kCommitHeadSize + kCommitDatabasePayloadSize);
  const CommitFileScan scan = ScanCommitImage(record);
  ASSERT_EQ(scan.records.size(), 1u);
  EXPECT_TRUE(IsDatabaseIdentityRecord(scan.records[0].head));
  EXPECT_EQ(scan.records[0].head.Kind(), "_Database");
  EXPECT_EQ(ReadDatabaseIdentity(scan.records[0].payload), kIdentity);
  const auto fields = DecodeCommitPayload("_Database", scan.records[0].payload);
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "database");
  EXPECT_EQ(fields[0].value, std::to_string(kIdentity));
  // A payload too short for an identity, or 0, names none.
  EXPECT_EQ(ReadDatabaseIdentity(std::vector<std::uint8_t>(7, 1)), std::nullopt);
  EXPECT_EQ(ReadDatabaseIdentity(std::vector<std::uint8_t>(8, 0)), std::nullopt);
  EXPECT_EQ(DecodeCommitPayload("_database", std::vector<std::uint8_t>(8, 0))[0].value, "none");
}

// An image of three changes: one named for the model's database, one for
// another, one with no name (an older console's).
TEST(CommitDatabaseIdentity, TheApplierSkipsOnlyTheChangesOfAnotherDatabase) {
  const auto merge = [](std::uint32_t kept, std::uint32_t merged) {
    return BuildCommitRecord(kCommitMerge, "pc1", MergePayload(1, kept, merged));
  };
  std::vector<std::uint8_t> image;
  const auto add = [&image](const std::vector<std::uint8_t>& bytes) {
    image.insert(image.end(), bytes.begin(), bytes.end());
  };
  add(BuildDatabaseIdentityRecord("pc1", kIdentity));
  add(merge(10, 11));
  const std::size_t foreignAt = image.size();
  add(BuildDatabaseIdentityRecord("pc1", kIdentity + 65536));
  add(merge(12, 13));
  const std::size_t foreignEnd = image.size();
  add(merge(14, 15));

  EngineData model;
  model.store.engineOptions &= ~kEngineOptionWriteAccessDeny;  // every console may commit
  model.databaseIdentity = kIdentity;
  std::string log;
  CommitApplier applier(model, &log);
  EXPECT_EQ(applier.ApplyImage(image), kCommitApplyComplete);
  EXPECT_EQ(applier.AppliedCount(), 2u);
  ASSERT_EQ(applier.Foreign().size(), 1u);
  EXPECT_EQ(applier.Foreign()[0].offset, foreignAt);
  EXPECT_EQ(applier.Foreign()[0].bytes, foreignEnd - foreignAt);
  EXPECT_EQ(applier.Foreign()[0].kind, "Merge");
  EXPECT_EQ(applier.Foreign()[0].identity, kIdentity + 65536);
  EXPECT_NE(log.find("Commit record Merge from [pc1] was made against database " +
                     std::to_string(kIdentity + 65536) + ", not this one"),
            std::string::npos)
      << log;

  // A model that does not know its database applies every change.
  EngineData unknown;
  unknown.store.engineOptions &= ~kEngineOptionWriteAccessDeny;
  CommitApplier all(unknown);
  EXPECT_EQ(all.ApplyImage(image), kCommitApplyComplete);
  EXPECT_EQ(all.AppliedCount(), 3u);
  EXPECT_TRUE(all.Foreign().empty());
}

// What stands at the path, against the identity a model read.
TEST(DatabaseFileLook, TellsMovedReplacedAndCutFiles) {
  test::TempFolder folder;
  const std::string path = (folder.Path() / "net.ydb").string();
  FileSystem& files = *PosixFileSystem();
  EXPECT_EQ(LookAtDatabaseFile(files, path, kIdentity).state, DatabaseFileState::kMoved);

  // A header: the signature, the identity and one table whose newest
  // segment (at 4096) holds 256 + 4096 used bytes.
  std::vector<std::uint8_t> bytes(4096 + 256 + 4096, 0);
  std::memcpy(bytes.data() + 56, "KX Software", 12);
  std::memcpy(bytes.data() + 120, &kIdentity, 8);
  const std::uint64_t segment = 4096;
  const std::uint64_t used = 256 + 4096;
  std::memcpy(bytes.data() + 768, &segment, 8);
  std::memcpy(bytes.data() + segment + 88, &used, 8);
  const auto write = [&](std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(size));
  };
  write(bytes.size());
  EXPECT_EQ(LookAtDatabaseFile(files, path, kIdentity).state, DatabaseFileState::kSame);
  EXPECT_EQ(LookAtDatabaseFile(files, path, 0).state, DatabaseFileState::kSame);
  const DatabaseFileLook other = LookAtDatabaseFile(files, path, kIdentity + 1);
  EXPECT_EQ(other.state, DatabaseFileState::kReplaced);
  EXPECT_EQ(other.identity, kIdentity);
  // Cut into the newest segment's records, into its descriptor, into the
  // header: damaged.
  for (const std::size_t size : {bytes.size() - 1, std::size_t{4096 + 40}, std::size_t{2000}, std::size_t{0}}) {
    write(size);
    EXPECT_EQ(LookAtDatabaseFile(files, path, kIdentity).state, DatabaseFileState::kDamaged) << size;
  }
  // A whole file of another kind at the path.
  bytes.assign(8192, 'x');
  write(bytes.size());
  EXPECT_EQ(LookAtDatabaseFile(files, path, kIdentity).state, DatabaseFileState::kReplaced);
  EXPECT_EQ(DatabaseFileStateText(DatabaseFileState::kReplaced), "The database was replaced by another one");
}

}  // namespace
}  // namespace qv
