// StoredAuditSource: an AuditSource over any stored-record reader (a real
// database opened with YDB_DataBaseEngine, or records held in memory), for
// the tests of the presentation code. Audits are read with ReadAuditRecord
// and kept by locator; a failed read answers null and is counted.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "common/presentation/audit_source.h"
#include "common/records/audit_information.h"

namespace qv::test {

class StoredAuditSource : public AuditSource {
 public:
  explicit StoredAuditSource(StoredRecordReader reader) : reader_(std::move(reader)) {}

  // Over an open database engine (anything with ReadRecord and RecordSize).
  template <typename Engine>
  static StoredRecordReader ReaderOf(Engine& engine) {
    return StoredRecordReader{
        [&engine](void* destination, uint64_t size, uint64_t locator) {
          return engine.ReadRecord(destination, size, locator);
        },
        [&engine](uint64_t locator, uint64_t& size) { return engine.RecordSize(locator, size); }};
  }

  std::shared_ptr<const Audit_Information> LoadAuditInformation(uint32_t locatorLow, uint32_t locatorHigh,
                                                                 uint32_t recordSize) override {
    const uint64_t locator = (uint64_t{locatorHigh} << 32) | locatorLow;
    if (auto found = cache_.find(locator); found != cache_.end()) return found->second;
    auto read = ReadAuditRecord(reader_, locator, recordSize);
    if (!read) {
      ++failures_;
      lastFailure_ = read.GetStatus().Text();
      return nullptr;
    }
    std::shared_ptr<const Audit_Information> audit(std::move(read.Value()));
    cache_.emplace(locator, audit);
    return audit;
  }

  int Failures() const { return failures_; }
  const std::string& LastFailure() const { return lastFailure_; }

 private:
  StoredRecordReader reader_;
  std::map<uint64_t, std::shared_ptr<const Audit_Information>> cache_;
  int failures_ = 0;
  std::string lastFailure_;
};

}  // namespace qv::test
