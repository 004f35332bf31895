// DatabaseAuditSource: the audit source over a database's audit table. It
// reads a record with ReadAuditRecord (every size checked before the parse)
// and keeps the newest audits it read in a small cache, newest first, as the
// console's audit cache does: a cached audit is handed out again without a
// read (its place in the cache unchanged); a new one goes to the front, and
// when the cache then holds more than its limit the last one leaves it.
//
// Audits are handed out as std::shared_ptr: the cache and every caller share
// an audit, so leaving the cache (an eviction, Clear, a limit of 0 or less,
// which caches nothing) never frees an audit a caller still holds, and the
// last holder frees it. Callers see the audit const; what they show is
// computed from it, never written into it.
//
// The reader (usually an open YDB_DataBaseEngine) must outlive the source.
// One thread at a time, like the database engine it reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>
#include <utility>

#include "common/presentation/audit_source.h"
#include "common/records/audit_information.h"
#include "platform/status.h"

namespace qv {

class YDB_DataBaseEngine;

class DatabaseAuditSource : public AuditSource {
 public:
  static constexpr int kDefaultLimit = 1024;

  DatabaseAuditSource(StoredRecordReader reader, int limit = kDefaultLimit);
  // Reads through an open database engine, which outlives the source.
  explicit DatabaseAuditSource(YDB_DataBaseEngine& database, int limit = kDefaultLimit);

  // Null for locator 0 or a record that cannot be read or parsed (the cache
  // is then unchanged and LastStatus says why).
  std::shared_ptr<const Audit_Information> LoadAuditInformation(uint32_t locatorLow, uint32_t locatorHigh,
                                                                 uint32_t recordSize) override;

  // The cache's limit; 0 or less caches nothing. Lowering it drops the
  // oldest audits at once.
  void SetLimit(int limit);
  int Limit() const { return limit_; }
  // Drops every cached audit (callers keep theirs).
  void Clear() {
    cache_.clear();
    index_.clear();
  }
  std::size_t CachedCount() const { return cache_.size(); }
  // Records read from the database (cache hits not counted).
  std::uint64_t ReadCount() const { return reads_; }
  const Status& LastStatus() const { return lastStatus_; }

  static StoredRecordReader ReaderOf(YDB_DataBaseEngine& database);

 private:
  void Trim();

  StoredRecordReader reader_;
  int limit_;
  // Newest first, found by locator through the index.
  using Entry = std::pair<std::uint64_t, std::shared_ptr<const Audit_Information>>;
  std::list<Entry> cache_;
  std::unordered_map<std::uint64_t, std::list<Entry>::iterator> index_;
  std::uint64_t reads_ = 0;
  Status lastStatus_;
};

}  // namespace qv
