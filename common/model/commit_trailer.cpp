#include "common/model/commit_trailer.h"

#include <fmt/format.h>

namespace qv {

std::uint16_t ReadTrailer16(std::span<const std::uint8_t> bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

void PutTrailer16(std::vector<std::uint8_t>& out, std::uint16_t value) {
  out.push_back(static_cast<std::uint8_t>(value));
  out.push_back(static_cast<std::uint8_t>(value >> 8));
}

std::optional<std::uint16_t> ReadTrailerHead(std::span<const std::uint8_t> trailing, std::uint16_t version,
                                             std::size_t entrySize, std::string& reason) {
  if (trailing.size() < kCommitTrailerHeadSize) {
    reason = fmt::format("{} bytes, too few for its head", trailing.size());
    return std::nullopt;
  }
  const std::uint16_t count = ReadTrailer16(trailing, 4);
  const std::uint16_t stored = ReadTrailer16(trailing, 6);
  if (stored != version) {
    reason = fmt::format("version {}, not {}", stored, version);
    return std::nullopt;
  }
  const std::size_t expected = kCommitTrailerHeadSize + std::size_t{count} * entrySize;
  if (trailing.size() != expected) {
    reason = fmt::format("{} entries take {} bytes, {} stand there", count, expected, trailing.size());
    return std::nullopt;
  }
  return count;
}

}  // namespace qv
