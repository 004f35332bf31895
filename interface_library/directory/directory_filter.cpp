#include "interface_library/directory/directory_filter.h"

#include "platform/ascii_chars.h"

namespace qv {
namespace {

bool IsAttributeChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == ';' ||
         c == '.';
}

// Whole, balanced items "(...)(...)": parentheses nest, every item holds
// something, and a backslash is followed by two hex digits.
bool WellFormedItems(std::string_view part) {
  int depth = 0;
  bool emptyItem = false;
  for (size_t i = 0; i < part.size(); ++i) {
    const char c = part[i];
    if (c == '\0') return false;
    if (depth == 0 && c != '(') return false;  // text between items
    if (c == '\\') {
      if (i + 2 >= part.size() || AsciiHexValue(part[i + 1]) < 0 || AsciiHexValue(part[i + 2]) < 0) return false;
      i += 2;
      emptyItem = false;
    } else if (c == '(') {
      ++depth;
      emptyItem = true;
    } else if (c == ')') {
      if (emptyItem || depth == 0) return false;
      --depth;
    } else {
      emptyItem = false;
    }
  }
  return depth == 0;
}

}  // namespace

std::string EscapeFilterValue(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  for (const char c : value) {
    switch (c) {
      case '*': out += "\\2a"; break;
      case '(': out += "\\28"; break;
      case ')': out += "\\29"; break;
      case '\\': out += "\\5c"; break;
      case '\0': out += "\\00"; break;
      default: out += c;
    }
  }
  return out;
}

Result<std::string> PrepareFilterPart(std::string_view part) {
  if (part.empty()) return std::string();
  if (part.front() == '(') {
    if (!WellFormedItems(part)) return Status(StatusCode::kInvalid, std::string(part), "unbalanced filter part");
    return std::string(part);
  }
  const size_t equals = part.find('=');
  if (equals == 0 || equals == std::string_view::npos) {
    return Status(StatusCode::kInvalid, std::string(part), "a filter part is neither (item) nor attribute=value");
  }
  const std::string_view attribute = part.substr(0, equals);
  for (const char c : attribute) {
    if (!IsAttributeChar(c)) return Status(StatusCode::kInvalid, std::string(part), "bad attribute in filter part");
  }
  return "(" + std::string(attribute) + "=" + EscapeFilterValue(part.substr(equals + 1)) + ")";
}

Result<std::string> SearchFilterOfKind(int kind, std::string_view customFilter, std::string_view part) {
  Result<std::string> prepared = PrepareFilterPart(part);
  if (!prepared) return prepared.GetStatus();
  std::string filter;
  switch (kind) {
    case -1: filter = "(" + std::string(customFilter) + *prepared + ")"; break;
    case 0: filter = "(&(objectClass=user)(objectCategory=person)" + *prepared + ")"; break;
    case 1: filter = "(&(objectClass=computer)" + *prepared + ")"; break;
    case 2: filter = "(&(objectCategory=msExchOrganizationContainer)" + *prepared + ")"; break;
    case 3: filter = "(&(objectCategory=msExchExchangeServer)" + *prepared + ")"; break;
    case 4: filter = "(&(objectCategory=msExchInformationStore)" + *prepared + ")"; break;
    default: break;
  }
  if (filter.size() > kMaxFilterLength) {
    return Status(StatusCode::kTooLarge, filter.substr(0, 60) + "...",
                  "a filter of " + std::to_string(filter.size()) + " characters is over the limit of 519");
  }
  return filter;
}

}  // namespace qv
