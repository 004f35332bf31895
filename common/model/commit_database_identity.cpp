#include "common/model/commit_database_identity.h"

#include <cstring>

#include "common/base/text_tools.h"

namespace qv {

bool IsDatabaseIdentityRecord(const CommitRecordHead& head) {
  return TextTools::EqualsIgnoringCaseAscii(head.Kind(), kCommitDatabase);
}

std::vector<std::uint8_t> BuildDatabaseIdentityRecord(std::string_view sender, std::uint64_t identity) {
  std::uint8_t payload[kCommitDatabasePayloadSize];
  std::memcpy(payload, &identity, sizeof payload);
  return BuildCommitRecord(kCommitDatabase, sender, payload);
}

std::optional<std::uint64_t> ReadDatabaseIdentity(std::span<const std::uint8_t> payload) {
  if (payload.size() < kCommitDatabasePayloadSize) return std::nullopt;
  std::uint64_t identity = 0;
  std::memcpy(&identity, payload.data(), sizeof identity);
  if (identity == 0) return std::nullopt;
  return identity;
}

std::string DatabaseIdentityText(std::uint64_t identity) { return std::to_string(identity); }

}  // namespace qv
