#include "common/presentation/database_audit_source.h"

#include "common/database/ydb_database_engine.h"

namespace qv {

DatabaseAuditSource::DatabaseAuditSource(StoredRecordReader reader, int limit)
    : reader_(std::move(reader)), limit_(limit) {}

DatabaseAuditSource::DatabaseAuditSource(YDB_DataBaseEngine& database, int limit)
    : DatabaseAuditSource(ReaderOf(database), limit) {}

StoredRecordReader DatabaseAuditSource::ReaderOf(YDB_DataBaseEngine& database) {
  return StoredRecordReader{
      [&database](void* destination, uint64_t size, uint64_t locator) {
        return database.ReadRecord(destination, size, locator);
      },
      [&database](uint64_t locator, uint64_t& size) { return database.RecordSize(locator, size); }};
}

std::shared_ptr<const Audit_Information> DatabaseAuditSource::LoadAuditInformation(uint32_t locatorLow,
                                                                                    uint32_t locatorHigh,
                                                                                    uint32_t recordSize) {
  const std::uint64_t locator = (std::uint64_t{locatorHigh} << 32) | locatorLow;
  if (locator == 0) {
    lastStatus_ = Status(StatusCode::kNotFound, "audit record", "no audit locator");
    return nullptr;
  }
  if (const auto found = index_.find(locator); found != index_.end()) return found->second->second;
  ++reads_;
  auto read = ReadAuditRecord(reader_, locator, recordSize);
  if (!read) {
    lastStatus_ = read.GetStatus();
    return nullptr;
  }
  lastStatus_ = Status::Ok();
  std::shared_ptr<const Audit_Information> audit(std::move(read.Value()));
  if (limit_ > 0) {
    cache_.emplace_front(locator, audit);
    index_[locator] = cache_.begin();
    Trim();
  }
  return audit;
}

void DatabaseAuditSource::SetLimit(int limit) {
  limit_ = limit;
  Trim();
}

void DatabaseAuditSource::Trim() {
  const std::size_t keep = limit_ > 0 ? static_cast<std::size_t>(limit_) : 0;
  while (cache_.size() > keep) {
    index_.erase(cache_.back().first);
    cache_.pop_back();
  }
}

}  // namespace qv
