#include "common/base/oid_text.h"

#include <charconv>
#include <cstdint>

namespace qv::SystemTools {
namespace {

constexpr uint64_t kLargestSubIdentifier = 0xFFFFFFFFu;  // 32 bits on the wire

// Parses the text into its normal form; answers "" with the reason in
// `problem` on failure.
std::string Parse(std::string_view text, std::string& problem) {
  if (text.empty()) {
    problem = "the text is empty";
    return {};
  }
  const std::string full = text.front() == '.' ? std::string(text.substr(1)) : std::string(kMib2Prefix) + std::string(text);
  std::string normal;
  std::size_t count = 0;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = full.find('.', start);
    const std::string_view part = std::string_view(full).substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (part.empty()) {
      problem = "an empty sub-identifier (two dots together, or a dot at an end)";
      return {};
    }
    for (const char c : part) {
      if (c < '0' || c > '9') {
        problem = "sub-identifier \"" + std::string(part) + "\" is not a decimal number";
        return {};
      }
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || value > kLargestSubIdentifier) {
      problem = "sub-identifier " + std::string(part) + " is larger than 4294967295";
      return {};
    }
    if (++count > kMaxOidSubIdentifiers) {
      problem = "more than " + std::to_string(kMaxOidSubIdentifiers) + " sub-identifiers";
      return {};
    }
    normal += '.';
    normal += std::to_string(value);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  return normal;
}

}  // namespace

std::string NormalizeOid(std::string_view text, bool emptyOnFailure) {
  std::string problem;
  std::string normal = Parse(text, problem);
  if (!normal.empty()) return normal;
  return emptyOnFailure ? std::string() : std::string(text);
}

std::string OidTextProblem(std::string_view text) {
  std::string problem;
  Parse(text, problem);
  return problem;
}

}  // namespace qv::SystemTools
