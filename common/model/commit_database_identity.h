// The "_Database" record: the identity of the database that the record right
// after it was made against. A console that mounted a database writes one
// before each record it commits, in the same write, so that a change never
// lands in another database that took the first one's place at the path
// (one device's customer number on whatever record has the same id there).
//
//   payload  u64  the database identity: the 8 bytes of the header's f64 at
//                 offset 120 (docs/database_format.md), as they stand
//
// Readers that do not know the kind skip it, as they skip every unknown
// kind, and apply the record after it as before; a record with no
// "_Database" record before it carries no identity and applies as before.
// Stateless; safe to call from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/model/commit_record.h"

namespace qv {

inline constexpr std::string_view kCommitDatabase = "_Database";
inline constexpr std::size_t kCommitDatabasePayloadSize = 8;

// Whether the head is a "_Database" record's (the kind compared ignoring
// ASCII case, as every kind).
bool IsDatabaseIdentityRecord(const CommitRecordHead& head);

// The whole "_Database" record naming `identity`.
std::vector<std::uint8_t> BuildDatabaseIdentityRecord(std::string_view sender, std::uint64_t identity);

// The identity a "_Database" payload names; nullopt for a payload too short
// to hold one, and for 0 (no identity).
std::optional<std::uint64_t> ReadDatabaseIdentity(std::span<const std::uint8_t> payload);

// The identity as the console's database information shows it: the 64-bit
// image in decimal.
std::string DatabaseIdentityText(std::uint64_t identity);

}  // namespace qv
