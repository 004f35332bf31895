// The commit-file fuzz target's seeds (fuzz/corpus/commit_file_fuzz/), each
// applied as the target applies an input (fuzz/commit_file_input.h): between
// them they must reach the applier's refusal of records made against another
// database, records made against the model's own database, id deltas and
// field marks, and a damaged delta and mark. A branch no seed reaches is
// left to the fuzzer's luck.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/model/commit_database_identity.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_id_delta.h"
#include "common/model/commit_record.h"
#include "fuzz/commit_file_input.h"
#include "fuzz/commit_model.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

namespace fs = std::filesystem;

// What the seeds hold and what the applier made of them, summed over the
// corpus.
struct SeedReach {
  int namingModel = 0;  // "_Database" records naming the model's database
  int namingOther = 0;  // naming another
  int appliedBehindModel = 0;  // seeds whose records behind the model's identity applied
  int refusedOther = 0;        // records refused as another database's
  int deltasApplied = 0;       // valid id deltas outside the refused records
  int marksApplied = 0;        // valid field marks outside the refused records
  int damagedDeltas = 0;       // warnings heard
  int damagedMarks = 0;
  std::string log;
};

bool InForeign(const fuzz::CommitInputOutcome& outcome, std::uint64_t offset) {
  return std::any_of(outcome.foreign.begin(), outcome.foreign.end(), [offset](const CommitForeignRecord& r) {
    return offset >= r.offset && offset < r.offset + r.bytes;
  });
}

void Tally(const fs::path& seed, const std::string& scratch, SeedReach& reach) {
  const fuzz::CommitInputOutcome outcome = fuzz::ApplyCommitInput(seed.string(), scratch);
  reach.log += seed.filename().string() + ": " + outcome.log + "\n";
  std::ifstream in(seed, std::ios::binary);
  const std::vector<std::uint8_t> image{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const CommitFileScan scan = ScanCommitImage(image);
  bool namesModel = false;
  for (const CommitRecordView& record : scan.records) {
    if (IsDatabaseIdentityRecord(record.head)) {
      const auto identity = ReadDatabaseIdentity(record.payload);
      namesModel = namesModel || identity == fuzz::kModelDatabaseIdentity;
      reach.namingModel += identity == fuzz::kModelDatabaseIdentity;
      reach.namingOther += identity && *identity != fuzz::kModelDatabaseIdentity;
      continue;
    }
    const CommitKindInfo* kind = FindCommitKind(record.head.Kind());
    if (kind == nullptr || InForeign(outcome, record.offset) || record.payload.size() < kind->payloadSize) continue;
    const auto trailing = record.payload.subspan(kind->payloadSize);
    if (IsIdDeltaCommitKind(kind->kind)) {
      const IdListTrailer trailer = ReadIdListTrailer(kind->kind, trailing, kind->payloadSize);
      reach.deltasApplied += trailer.state == IdListTrailer::State::kDelta && !trailer.delta.empty();
      reach.marksApplied += trailer.state == IdListTrailer::State::kFieldMark;
    } else if (IsMarkableCommitKind(kind->kind)) {
      reach.marksApplied += ReadFieldMark(trailing, kind->payloadSize).state == FieldMarkRead::State::kValid;
    }
  }
  reach.appliedBehindModel += namesModel && outcome.applied > 0;
  for (const CommitForeignRecord& foreign : outcome.foreign) {
    reach.refusedOther += foreign.identity != fuzz::kModelDatabaseIdentity;
  }
  for (const std::string& warning : outcome.warnings) {
    reach.damagedDeltas += warning.find("id delta damaged") != std::string::npos;
    reach.damagedMarks += warning.find("field mark damaged") != std::string::npos;
  }
}

TEST(CommitFileFuzzSeeds, ReachTheOtherDatabaseRefusalIdDeltasAndFieldMarks) {
  const fs::path corpus = fs::path(QV_TEST_SOURCE_DIR) / "fuzz" / "corpus" / "commit_file_fuzz";
  ASSERT_TRUE(fs::is_directory(corpus)) << corpus;
  ASSERT_NE(fuzz::kModelDatabaseIdentity, 0u);
  test::TempFolder scratch;
  SeedReach reach;
  for (const auto& entry : fs::directory_iterator(corpus)) {
    if (entry.is_regular_file()) Tally(entry.path(), scratch.Path().string(), reach);
  }
  EXPECT_GT(reach.namingModel, 0) << reach.log;
  EXPECT_GT(reach.namingOther, 0) << reach.log;
  EXPECT_GT(reach.appliedBehindModel, 0) << reach.log;
  EXPECT_GT(reach.refusedOther, 0) << reach.log;
  EXPECT_NE(reach.log.find("not this one"), std::string::npos) << reach.log;
  EXPECT_GT(reach.deltasApplied, 0) << reach.log;
  EXPECT_GT(reach.marksApplied, 0) << reach.log;
  EXPECT_GT(reach.damagedDeltas, 0) << reach.log;
  EXPECT_GT(reach.damagedMarks, 0) << reach.log;
}

}  // namespace
}  // namespace qv
