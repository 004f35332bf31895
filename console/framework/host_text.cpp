#include "console/framework/host_text.h"

#include <cctype>

namespace qv {

namespace {

bool IsHostCharacter(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == '-' || c == '_';
}

bool IsPortText(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  long port = 0;
  for (const char c : text) {
    if (std::isdigit(static_cast<unsigned char>(c)) == 0) return false;
    port = port * 10 + (c - '0');
  }
  return port >= 1 && port <= 65535;
}

// An IPv6 address written without brackets (it can carry no port).
bool IsBareIpv6(std::string_view text) {
  int colons = 0;
  for (const char c : text) {
    if (c == ':') {
      ++colons;
    } else if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != '.') {
      return false;
    }
  }
  return colons >= 2;
}

}  // namespace

bool IsHostNameOrAddress(std::string_view text) {
  if (text.empty() || text.size() > 255) return false;
  if (text.front() == '[') {
    if (text.size() < 4 || text.back() != ']') return false;
    for (const char c : text.substr(1, text.size() - 2)) {
      if (std::isxdigit(static_cast<unsigned char>(c)) == 0 && c != ':' && c != '.') return false;
    }
    return text.find(':') != std::string_view::npos;
  }
  if (text.front() == '-') return false;
  for (const char c : text) {
    if (!IsHostCharacter(c)) return false;
  }
  return true;
}

bool IsHostTarget(std::string_view text) {
  if (text == ".") return true;
  if (IsHostNameOrAddress(text) || IsBareIpv6(text)) return true;
  // A port follows the last ':' of a plain name or of a bracketed address.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos) return false;
  const std::string_view host = text.substr(0, colon);
  if (host.find(':') != std::string_view::npos && host.front() != '[') return false;
  return IsHostNameOrAddress(host) && IsPortText(text.substr(colon + 1));
}

}  // namespace qv
