// The bytes a commit record may carry after its payload (a field mark, an
// id delta) share one head: a four-byte magic, the entry count and the
// version (little-endian 16-bit words), then `count` entries of one size.
// These read and write that head; each trailer reads its own entries.
// Stateless; safe to call from any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace qv {

inline constexpr std::size_t kCommitTrailerHeadSize = 8;

std::uint16_t ReadTrailer16(std::span<const std::uint8_t> bytes, std::size_t offset);
void PutTrailer16(std::vector<std::uint8_t>& out, std::uint16_t value);

// The entry count of `trailing` (magic already matched) when its version is
// `version` and its size holds exactly that many entries of `entrySize`
// bytes; otherwise nothing, with `reason` saying what is wrong.
std::optional<std::uint16_t> ReadTrailerHead(std::span<const std::uint8_t> trailing, std::uint16_t version,
                                             std::size_t entrySize, std::string& reason);

}  // namespace qv
