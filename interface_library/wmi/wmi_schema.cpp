#include "interface_library/wmi/wmi_schema.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "common/base/text_tools.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

Status DeclarationError(std::string_view className, const std::string& reason) {
  return Status(StatusCode::kInvalid, std::string(className), "class declaration").WithReason(reason);
}

std::vector<std::string_view> SplitTrimmed(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const size_t stop = text.find(separator);
    const std::string_view part = TextTools::Trim(text.substr(0, stop));
    if (!part.empty()) parts.push_back(part);
    if (stop == std::string_view::npos) return parts;
    text.remove_prefix(stop + 1);
  }
}

// The words of a text separated by blanks and line breaks.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  while (start < text.size()) {
    if (static_cast<unsigned char>(text[start]) <= ' ') {
      ++start;
      continue;
    }
    size_t stop = start;
    while (stop < text.size() && static_cast<unsigned char>(text[stop]) > ' ') ++stop;
    words.push_back(text.substr(start, stop - start));
    start = stop;
  }
  return words;
}

bool IsName(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
    if (!letter && !(c >= '0' && c <= '9')) return false;
  }
  return !(text.front() >= '0' && text.front() <= '9');
}

struct TypeWord {
  CimType type;
  bool isArray;
};

std::optional<TypeWord> ParseTypeWord(std::string_view word) {
  bool isArray = false;
  if (word.size() > 2 && word.substr(word.size() - 2) == "[]") {
    isArray = true;
    word.remove_suffix(2);
  }
  const std::optional<CimType> type = CimTypeFromName(word);
  if (!type) return std::nullopt;
  return TypeWord{*type, isArray};
}

// "[key] type[[]] Name"
Result<WmiPropertyDefinition> ParseProperty(std::string_view className, std::string_view text) {
  std::vector<std::string_view> words = Words(text);
  bool isKey = false;
  if (!words.empty() && words.front() == "key") {
    isKey = true;
    words.erase(words.begin());
  }
  if (words.size() != 2 || !IsName(words[1])) return DeclarationError(className, "bad property \"" + std::string(text) + "\"");
  const std::optional<TypeWord> type = ParseTypeWord(words[0]);
  if (!type) return DeclarationError(className, "unknown type in \"" + std::string(text) + "\"");
  return WmiPropertyDefinition{std::string(words[1]), type->type, type->isArray, isKey};
}

// "returnType Name(in type Name, out type Name, ...)"
Result<WmiMethodDefinition> ParseMethod(std::string_view className, std::string_view text) {
  const size_t open = text.find('(');
  if (open == std::string_view::npos || text.back() != ')') {
    return DeclarationError(className, "bad method \"" + std::string(text) + "\"");
  }
  const std::vector<std::string_view> head = Words(text.substr(0, open));
  if (head.size() != 2 || !IsName(head[1])) return DeclarationError(className, "bad method \"" + std::string(text) + "\"");
  WmiMethodDefinition method;
  method.name = std::string(head[1]);
  for (std::string_view parameterText : SplitTrimmed(text.substr(open + 1, text.size() - open - 2), ',')) {
    const std::vector<std::string_view> words = Words(parameterText);
    if (words.size() != 3 || (words[0] != "in" && words[0] != "out") || !IsName(words[2])) {
      return DeclarationError(className, "bad parameter \"" + std::string(parameterText) + "\"");
    }
    const std::optional<TypeWord> type = ParseTypeWord(words[1]);
    if (!type) return DeclarationError(className, "unknown type in \"" + std::string(parameterText) + "\"");
    WmiParameterDefinition parameter{std::string(words[2]), type->type, type->isArray};
    (words[0] == "in" ? method.inParameters : method.outParameters).push_back(std::move(parameter));
  }
  if (head[0] != "void") {
    const std::optional<TypeWord> type = ParseTypeWord(head[0]);
    if (!type) return DeclarationError(className, "unknown return type in \"" + std::string(text) + "\"");
    method.outParameters.push_back(WmiParameterDefinition{std::string(kWmiReturnValue), type->type, type->isArray});
  }
  return method;
}

bool NameLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                      [](char x, char y) { return AsciiLower(x) < AsciiLower(y); });
}

template <typename T>
bool HasName(const std::vector<T>& items, std::string_view name) {
  return std::any_of(items.begin(), items.end(), [&](const T& item) { return AsciiEqualsIgnoringCase(item.name, name); });
}

}  // namespace

Result<WmiSchema> WmiSchema::Build(std::span<const WmiClassDeclaration> declarations) {
  WmiSchema schema;
  for (const WmiClassDeclaration& declaration : declarations) {
    const std::string_view name = declaration.name;
    if (!IsName(name)) return DeclarationError(name, "bad class name");
    const std::string lower = TextTools::ToLowerAscii(name);
    if (schema.byLowerName_.count(lower)) return DeclarationError(name, "declared twice");

    std::vector<WmiPropertyDefinition> properties;
    std::vector<WmiMethodDefinition> methods;
    const std::string_view superclass = declaration.superclass;
    if (!superclass.empty()) {
      const WmiClassDefinition* base = schema.Find(superclass);
      if (!base) return DeclarationError(name, "superclass " + std::string(superclass) + " is not declared before it");
      properties = base->Properties();
      methods = base->Methods();
    }
    for (std::string_view text : SplitTrimmed(declaration.properties, ';')) {
      Result<WmiPropertyDefinition> property = ParseProperty(name, text);
      if (!property) return property.GetStatus();
      if (HasName(properties, property->name)) return DeclarationError(name, "property " + property->name + " declared twice");
      properties.push_back(std::move(*property));
    }
    for (std::string_view text : SplitTrimmed(declaration.methods, ';')) {
      Result<WmiMethodDefinition> method = ParseMethod(name, text);
      if (!method) return method.GetStatus();
      auto same = std::find_if(methods.begin(), methods.end(),
                               [&](const WmiMethodDefinition& m) { return AsciiEqualsIgnoringCase(m.name, method->name); });
      if (same != methods.end()) {
        *same = std::move(*method);  // a subclass's own signature replaces the inherited one
      } else {
        methods.push_back(std::move(*method));
      }
    }
    std::stable_sort(properties.begin(), properties.end(),
                     [](const WmiPropertyDefinition& a, const WmiPropertyDefinition& b) { return NameLess(a.name, b.name); });
    schema.byLowerName_.emplace(lower, schema.classes_.size());
    schema.classes_.emplace_back(std::string(name), std::string(superclass), std::move(properties), std::move(methods));
  }
  return schema;
}

const WmiSchema& WmiSchema::Standard() {
  static const WmiSchema schema = [] {
    Result<WmiSchema> built = Build(StandardWmiClassDeclarations());
    if (!built) {
      // The table is data of this library; its test builds it. A broken
      // table is a build fault, never a run-time condition.
      std::fprintf(stderr, "WMI schema table: %s\n", built.GetStatus().Text().c_str());
      std::abort();
    }
    return std::move(*built);
  }();
  return schema;
}

const WmiClassDefinition* WmiSchema::Find(std::string_view className) const {
  const auto found = byLowerName_.find(TextTools::ToLowerAscii(className));
  return found == byLowerName_.end() ? nullptr : &classes_[found->second];
}

}  // namespace qv
