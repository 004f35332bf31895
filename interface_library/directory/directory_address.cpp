#include "interface_library/directory/directory_address.h"

#include "platform/ascii_chars.h"

namespace qv {

std::optional<DirectoryPath> ParseDirectoryPath(std::string_view path) {
  constexpr std::string_view kScheme = "LDAP://";
  if (path.size() < kScheme.size() || !AsciiEqualsIgnoringCase(path.substr(0, kScheme.size()), kScheme)) {
    return std::nullopt;
  }
  std::string_view rest = path.substr(kScheme.size());
  DirectoryPath parsed;
  const size_t slash = rest.find('/');
  if (slash != std::string_view::npos && rest.substr(0, slash).find('=') == std::string_view::npos) {
    parsed.server = std::string(rest.substr(0, slash));
    rest = rest.substr(slash + 1);
  }
  parsed.dn = std::string(rest);
  return parsed;
}

std::string DirectoryBindName(std::string_view user, std::string_view domain) {
  const bool qualified = user.find('=') != std::string_view::npos || user.find('@') != std::string_view::npos ||
                         user.find('\\') != std::string_view::npos;
  if (qualified || domain.empty() || user.empty()) return std::string(user);
  return std::string(user) + "@" + std::string(domain);
}

std::string DomainOfNamingContext(std::string_view dn) {
  std::string domain;
  size_t start = 0;
  while (start <= dn.size()) {
    size_t end = dn.find(',', start);
    if (end == std::string_view::npos) end = dn.size();
    std::string_view part = dn.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
    if (part.size() > 3 && AsciiEqualsIgnoringCase(part.substr(0, 3), "dc=")) {
      if (!domain.empty()) domain += '.';
      domain += part.substr(3);
    }
    start = end + 1;
  }
  return domain;
}

}  // namespace qv
