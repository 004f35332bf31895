#include "common/presentation/database_audit_source.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/database/ydb_database_engine.h"
#include "common/database/ydb_writer.h"
#include "tests/support/audit_builder.h"
#include "tests/support/stored_audits.h"
#include "tests/support/temp_home.h"

namespace qv {
namespace {

// A database holding one device's chain of three audits.
class DatabaseAuditSourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string path = (folder_.Path() / "net.ydb").string();
    YDB_DataBaseEngine writer;
    ASSERT_GT(CreateStandardDatabase(writer, path, {}), 0);
    uint64_t previous = 0;
    for (const char* time : {"2024-01-01 08:00", "2024-02-01 08:00", "2024-03-01 08:00"}) {
      auto audit = test::MakeAudit(time);
      const int64_t locator = test::InsertAudit(writer, *audit, previous, &newestSize_);
      ASSERT_GT(locator, 0);
      locators_.push_back(static_cast<uint64_t>(locator));
      previous = static_cast<uint64_t>(locator);
    }
    ASSERT_GT(writer.Close(false), 0);
    ASSERT_GT(database_.Open(path, false), 0);
  }

  std::shared_ptr<const Audit_Information> Load(DatabaseAuditSource& source, size_t index, uint32_t size = 0) {
    const uint64_t l = locators_.at(index);
    return source.LoadAuditInformation(static_cast<uint32_t>(l), static_cast<uint32_t>(l >> 32), size);
  }

  test::TempFolder folder_;
  YDB_DataBaseEngine database_;
  std::vector<uint64_t> locators_;
  uint32_t newestSize_ = 0;
};

TEST_F(DatabaseAuditSourceTest, ReadsOnceAndHandsTheCachedAuditOut) {
  DatabaseAuditSource source(database_);
  auto newest = Load(source, 2, newestSize_);
  ASSERT_NE(newest, nullptr);
  EXPECT_EQ(newest->head.time, test::AuditTime("2024-03-01 08:00"));
  EXPECT_EQ(newest->head.previousLocator, locators_[1]);
  EXPECT_EQ(newest->texts[4], "OptiPlex 7010");
  EXPECT_EQ(Load(source, 2), newest);
  EXPECT_EQ(source.ReadCount(), 1u);
  // The chain back, each read once.
  auto middle = Load(source, 1);
  auto oldest = Load(source, 0);
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->head.previousLocator, 0u);
  EXPECT_EQ(source.CachedCount(), 3u);
  EXPECT_EQ(source.ReadCount(), 3u);
}

TEST_F(DatabaseAuditSourceTest, EvictionNeverFreesAnAuditInUse) {
  DatabaseAuditSource source(database_, 1);
  auto first = Load(source, 0);
  ASSERT_NE(first, nullptr);
  auto second = Load(source, 1);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(source.CachedCount(), 1u);
  // The evicted audit is still whole for its holder (the sanitizers see to
  // the rest), and reading it again is a fresh read.
  EXPECT_EQ(first->head.time, test::AuditTime("2024-01-01 08:00"));
  EXPECT_EQ(first->texts[0], " Intel Core i5 ");
  EXPECT_EQ(first.use_count(), 1);
  auto again = Load(source, 0);
  EXPECT_NE(again, first);
  EXPECT_EQ(source.ReadCount(), 3u);

  // Limit 0 caches nothing: every load reads, and the caller owns the audit.
  source.SetLimit(0);
  EXPECT_EQ(source.CachedCount(), 0u);
  auto a = Load(source, 2);
  auto b = Load(source, 2);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(source.ReadCount(), 5u);
  EXPECT_EQ(a.use_count(), 1);

  source.SetLimit(2);
  Load(source, 0);
  Load(source, 1);
  source.Clear();
  EXPECT_EQ(source.CachedCount(), 0u);
}

TEST_F(DatabaseAuditSourceTest, FailedReadsAnswerNullAndLeaveTheCache) {
  DatabaseAuditSource source(database_);
  ASSERT_NE(Load(source, 2), nullptr);
  EXPECT_EQ(source.LoadAuditInformation(0, 0, 0), nullptr);
  EXPECT_EQ(source.LastStatus().Code(), StatusCode::kNotFound);
  // A known size that is not the record's.
  EXPECT_EQ(Load(source, 1, newestSize_ + 4), nullptr);
  EXPECT_FALSE(source.LastStatus().IsOk());
  // A locator into a segment the table does not have.
  EXPECT_EQ(source.LoadAuditInformation(0x40, 0x7F, 0), nullptr);
  EXPECT_EQ(source.CachedCount(), 1u);
}

}  // namespace
}  // namespace qv
