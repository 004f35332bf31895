// The address tracker's search over one stored audit: the main address of the
// head (or of the audit result) first, then every address of every network
// adapter in the order of the adapter list and of each address list.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/ipv6_address.h"
#include "common/records/audit_information.h"

namespace qv {
namespace {

// The pieces of an adapter's ";"-separated address list, blanks trimmed.
std::vector<std::string_view> AddressPieces(const char* list) {
  std::vector<std::string_view> pieces;
  if (list == nullptr) return pieces;
  std::string_view rest(list);
  while (true) {
    const std::size_t end = rest.find(';');
    std::string_view piece = rest.substr(0, end);
    while (!piece.empty() && piece.front() == ' ') piece.remove_prefix(1);
    while (!piece.empty() && piece.back() == ' ') piece.remove_suffix(1);
    if (!piece.empty()) pieces.push_back(piece);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return pieces;
}

// A piece that reads as exactly four decimal numbers of 0 to 255 joined by
// "."; anything else (a host name, a cut or over-long address, a wildcard)
// is not an address and never matches, not even a search for
// 255.255.255.255.
bool ReadIPv4(std::string_view text, uint32_t& address) {
  address = 0;
  int parts = 0;
  std::size_t at = 0;
  while (parts < 4) {
    uint32_t number = 0;
    int digits = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 4) {
      number = number * 10 + static_cast<uint32_t>(text[at] - '0');
      ++digits;
      ++at;
    }
    if (digits == 0 || digits > 3 || number > 255) return false;
    address = (address << 8) | number;
    ++parts;
    if (parts < 4) {
      if (at >= text.size() || text[at] != '.') return false;
      ++at;
    }
  }
  return at == text.size();
}

// A search that ends in a "*" group without "::" and with fewer than eight
// groups ("fe80:*") stands for every address that begins so: the "*" fills
// the groups left ("fe80:*:*:*:*:*:*:*"). Other patterns stay as they are.
std::string ExpandTrailingWildcard(std::string_view pattern) {
  std::string out(pattern);
  if (out.find("::") != std::string::npos) return out;
  if (out != "*" && (out.size() < 2 || out.compare(out.size() - 2, 2, ":*") != 0)) return out;
  std::size_t groups = 1;
  for (const char c : out) groups += c == ':' ? 1 : 0;
  for (; groups < 8; ++groups) out += ":*";
  return out;
}

}  // namespace

std::vector<uint32_t> Audit_Information::MatchIPv4Addresses(uint32_t value, uint32_t mask) const {
  std::vector<uint32_t> found;
  if ((head.ipv4 & mask) == value) found.push_back(head.ipv4);
  const PK_WMI_Common* common = Common();
  if (common == nullptr) return found;
  for (const PK_WMI_NetworkAdapter* a = common->networkAdapters; a != nullptr; a = a->next) {
    for (const std::string_view piece : AddressPieces(a->addresses)) {
      if (piece.find('.') == std::string_view::npos) continue;
      uint32_t address = 0;
      if (!ReadIPv4(piece, address) || address == 0) continue;
      if ((address & mask) == value) found.push_back(address);
    }
  }
  return found;
}

std::vector<std::string> Audit_Information::MatchIPv6Addresses(std::string_view search) const {
  const std::string pattern = ExpandTrailingWildcard(search);
  std::vector<std::string> found;
  const std::string main = IPv6Text();
  if (!main.empty() && MatchIPv6Pattern(main, pattern)) found.push_back(main);
  const PK_WMI_Common* common = Common();
  if (common == nullptr) return found;
  for (const PK_WMI_NetworkAdapter* a = common->networkAdapters; a != nullptr; a = a->next) {
    for (const std::string_view piece : AddressPieces(a->addresses)) {
      if (piece.find(':') == std::string_view::npos) continue;
      if (MatchIPv6Pattern(piece, pattern)) found.emplace_back(piece);
    }
  }
  return found;
}

std::vector<uint64_t> Audit_Information::MatchMACAddresses(uint32_t maskLow, uint32_t maskHigh, uint32_t valueLow,
                                                            uint32_t valueHigh) const {
  const auto matches = [&](uint64_t mac) {
    return (static_cast<uint32_t>(mac) & maskLow) == valueLow &&
           (static_cast<uint32_t>(mac >> 32) & maskHigh) == valueHigh;
  };
  std::vector<uint64_t> found;
  const uint64_t main = head.objectId.Value();
  if (matches(main)) found.push_back(main);
  const PK_WMI_Common* common = Common();
  if (common == nullptr) return found;
  for (const PK_WMI_NetworkAdapter* a = common->networkAdapters; a != nullptr; a = a->next) {
    if (a->macAddress == 0 || a->macAddress == ~uint64_t{0}) continue;
    if (matches(a->macAddress)) found.push_back(a->macAddress);
  }
  return found;
}

}  // namespace qv
