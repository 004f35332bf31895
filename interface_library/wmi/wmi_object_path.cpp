#include "interface_library/wmi/wmi_object_path.h"

namespace qv {
namespace {

Status PathError(std::string_view text, const std::string& reason) {
  return Status(StatusCode::kInvalid, std::string(text.substr(0, 200)), "WMI path").WithReason(reason);
}

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsName(std::string_view text) {
  if (text.empty() || (text.front() >= '0' && text.front() <= '9')) return false;
  for (char c : text) {
    if (!IsNameChar(c)) return false;
  }
  return true;
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// "\\host\" or "//host/" at the start: the host ("" for ".") and the length
// taken; 0 taken when the text has no host part; nullopt for an empty host.
std::optional<std::pair<std::string, size_t>> TakeHost(std::string_view text) {
  if (text.size() < 2 || !IsSeparator(text[0]) || !IsSeparator(text[1])) return std::pair<std::string, size_t>{"", 0};
  size_t stop = 2;
  while (stop < text.size() && !IsSeparator(text[stop])) {
    if (static_cast<unsigned char>(text[stop]) < ' ') return std::nullopt;
    ++stop;
  }
  const std::string_view host = text.substr(2, stop - 2);
  if (host.empty() || stop == text.size()) return std::nullopt;
  return std::pair<std::string, size_t>{host == "." ? "" : std::string(host), stop + 1};
}

// Namespace parts separated by either separator, each a name; joined by "\".
std::optional<std::string> NamespaceName(std::string_view text) {
  std::string name;
  size_t start = 0;
  while (true) {
    size_t stop = start;
    while (stop < text.size() && !IsSeparator(text[stop])) ++stop;
    const std::string_view part = text.substr(start, stop - start);
    if (part.empty()) return std::nullopt;
    for (char c : part) {
      if (!IsNameChar(c)) return std::nullopt;
    }
    if (!name.empty()) name += '\\';
    name += part;
    if (stop == text.size()) return name;
    start = stop + 1;
  }
}

// A key value at the start of `text`: a quoted text or an integer; the
// length taken in `used`.
std::optional<WmiValue> TakeKeyValue(std::string_view text, size_t& used) {
  if (!text.empty() && text.front() == '"') {
    std::string value;
    for (size_t i = 1; i < text.size(); ++i) {
      const char c = text[i];
      if (c == '"') {
        used = i + 1;
        return WmiValue::Text(std::move(value));
      }
      if (c == '\\') {
        if (i + 1 >= text.size() || (text[i + 1] != '"' && text[i + 1] != '\\')) return std::nullopt;
        value += text[++i];
        continue;
      }
      value += c;
    }
    return std::nullopt;  // no closing quote
  }
  size_t stop = 0;
  if (stop < text.size() && text[stop] == '-') ++stop;
  while (stop < text.size() && text[stop] >= '0' && text[stop] <= '9') ++stop;
  const std::string_view number = text.substr(0, stop);
  used = stop;
  if (const auto value = ParseWmiUnsigned(number)) return WmiValue::Unsigned(*value);
  if (const auto value = ParseWmiSigned(number)) return WmiValue::Signed(*value);
  return std::nullopt;
}

}  // namespace

Result<WmiNamespacePath> ParseWmiNamespacePath(std::string_view text) {
  const auto host = TakeHost(text);
  if (!host) return PathError(text, "the host part is empty or not followed by a namespace");
  const std::optional<std::string> name = NamespaceName(text.substr(host->second));
  if (!name) return PathError(text, "a namespace is names separated by \"\\\"");
  return WmiNamespacePath{host->first, *name};
}

Result<WmiObjectPath> ParseWmiObjectPath(std::string_view text) {
  WmiObjectPath path;
  std::string_view rest = text;
  const auto host = TakeHost(rest);
  if (!host) return PathError(text, "the host part is empty or not followed by a namespace");
  path.host = host->first;
  rest.remove_prefix(host->second);
  // A namespace ends at the first ":" that comes before the class's key part.
  const size_t mark = rest.find_first_of(":.=\"");
  if (mark != std::string_view::npos && rest[mark] == ':') {
    const std::optional<std::string> name = NamespaceName(rest.substr(0, mark));
    if (!name) return PathError(text, "a namespace is names separated by \"\\\"");
    path.namespaceName = *name;
    rest.remove_prefix(mark + 1);
  } else if (host->second != 0) {
    return PathError(text, "a path with a host names a namespace and \":\" before the class");
  }
  size_t classEnd = 0;
  while (classEnd < rest.size() && IsNameChar(rest[classEnd])) ++classEnd;
  path.className = std::string(rest.substr(0, classEnd));
  if (!IsName(path.className)) return PathError(text, "no class name");
  rest.remove_prefix(classEnd);
  if (rest.empty()) return path;
  if (rest == "=@") {
    path.singleton = true;
    return path;
  }
  const bool named = rest.front() == '.';
  if (!named && rest.front() != '=') return PathError(text, "the class name is followed by neither \".\" nor \"=\"");
  if (!named) rest.remove_prefix(1);
  while (true) {
    std::string keyName;
    if (named) {
      rest.remove_prefix(1);  // "." or ","
      size_t nameEnd = 0;
      while (nameEnd < rest.size() && IsNameChar(rest[nameEnd])) ++nameEnd;
      keyName = std::string(rest.substr(0, nameEnd));
      if (!IsName(keyName) || nameEnd >= rest.size() || rest[nameEnd] != '=') {
        return PathError(text, "a key is a name, \"=\" and a value");
      }
      rest.remove_prefix(nameEnd + 1);
    }
    size_t used = 0;
    std::optional<WmiValue> value = TakeKeyValue(rest, used);
    if (!value) return PathError(text, "a key value is a quoted text or an integer");
    path.keys.emplace_back(std::move(keyName), std::move(*value));
    rest.remove_prefix(used);
    if (rest.empty()) return path;
    if (!named || rest.front() != ',') return PathError(text, "unexpected text after a key value");
  }
}

}  // namespace qv
