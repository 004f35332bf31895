// The records of a commit file as a console sent them, for the tests of the
// windows that commit: each record's payload cut to its kind's size, apart
// from the field mark or id delta that may follow it (commit_field_mark.h,
// commit_id_delta.h), so that
// payloads compare with the builders' and marks read by field name. The
// "_Database" record a mounted model writes before each record names the
// database it was made against, not a change: it is left out.
// Header-only: for tests that link the model library.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "common/model/commit_database_identity.h"
#include "common/model/commit_field_mark.h"
#include "common/model/commit_record.h"

namespace qv::test {

struct SentCommit {
  std::string kind;
  std::vector<std::uint8_t> payload;  // the kind's payload
  std::vector<std::uint8_t> mark;     // the bytes after it (a mark or an id delta)

  std::uint32_t Word(std::size_t offset) const {
    std::uint32_t word = 0;
    std::memcpy(&word, payload.data() + offset, 4);
    return word;
  }
  // The marked fields by name ("warrantyMonths", "none" for an empty mark);
  // empty for a record without a mark.
  std::string Changed() const {
    const FieldMarkRead read = ReadFieldMark(mark, payload.size());
    if (read.state != FieldMarkRead::State::kValid) return {};
    return FieldMarkText(kind, payload, read.mark);
  }
};

// The records of a commit file image that carry changes, in order: the
// "_Database" records left out. The views point into `image`.
inline std::vector<CommitRecordView> SentRecords(std::span<const std::uint8_t> image) {
  std::vector<CommitRecordView> records = ScanCommitImage(image).records;
  std::erase_if(records, [](const CommitRecordView& view) { return IsDatabaseIdentityRecord(view.head); });
  return records;
}

inline std::vector<SentCommit> SentCommits(const std::string& commitFile) {
  std::ifstream in(commitFile, std::ios::binary);
  const std::vector<std::uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<SentCommit> records;
  for (const CommitRecordView& view : ScanCommitImage(image).records) {
    if (IsDatabaseIdentityRecord(view.head)) continue;
    const CommitKindInfo* info = FindCommitKind(view.head.Kind());
    const std::size_t size = info != nullptr ? std::min(info->payloadSize, view.payload.size()) : view.payload.size();
    const auto end = view.payload.begin() + static_cast<std::ptrdiff_t>(size);
    records.push_back({view.head.Kind(), {view.payload.begin(), end}, {end, view.payload.end()}});
  }
  return records;
}

}  // namespace qv::test
