#include "common/base/oid_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <vector>

namespace qv::SystemTools {
namespace {

constexpr uint64_t kLargestSubIdentifier = 0xFFFFFFFFu;  // 32 bits on the wire
constexpr std::array<uint64_t, 6> kOidMib2Arcs = {1, 3, 6, 1, 2, 1};
constexpr std::array<uint64_t, 4> kOidInternetArcs = {1, 3, 6, 1};

// Reads the dotted decimal sub-identifiers of `body` (no leading "."); false
// with the reason in `problem` on failure.
bool ReadOidSubIdentifiers(std::string_view body, std::vector<uint64_t>& parts, std::string& problem) {
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = body.find('.', start);
    const std::string_view part = body.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    if (part.empty()) {
      problem = "an empty sub-identifier (two dots together, or a dot at an end)";
      return false;
    }
    for (const char c : part) {
      if (c < '0' || c > '9') {
        problem = "sub-identifier \"" + std::string(part) + "\" is not a decimal number";
        return false;
      }
    }
    uint64_t value = 0;
    const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
    if (error != std::errc() || end != part.data() + part.size() || value > kLargestSubIdentifier) {
      problem = "sub-identifier " + std::string(part) + " is larger than 4294967295";
      return false;
    }
    // Far more than any identifier may hold: stop reading, the count check
    // below refuses it.
    if (parts.size() > kMaxOidSubIdentifiers) return true;
    parts.push_back(value);
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

// Parses the text into its normal form; answers "" with the reason in
// `problem` on failure.
std::string Parse(std::string_view text, std::string& problem) {
  if (text.empty()) {
    problem = "the text is empty";
    return {};
  }
  const bool absolute = text.front() == '.';
  std::vector<uint64_t> parts;
  if (!ReadOidSubIdentifiers(absolute ? text.substr(1) : text, parts, problem)) return {};
  // Without its dot a text is relative to mib-2, except one that starts
  // with the internet arc 1.3.6.1: below mib-2 it would name an instance
  // of sysUpTime (mib-2.1.3) other than .0, which no agent has, so such a
  // text is a full identifier typed without its dot.
  const bool internet = parts.size() >= kOidInternetArcs.size() && std::equal(kOidInternetArcs.begin(), kOidInternetArcs.end(), parts.begin());
  if (!absolute && !internet) parts.insert(parts.begin(), kOidMib2Arcs.begin(), kOidMib2Arcs.end());
  if (parts.size() > kMaxOidSubIdentifiers) {
    problem = "more than " + std::to_string(kMaxOidSubIdentifiers) + " sub-identifiers";
    return {};
  }
  std::string normal;
  for (const uint64_t part : parts) {
    normal += '.';
    normal += std::to_string(part);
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
