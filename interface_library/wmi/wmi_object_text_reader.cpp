#include "interface_library/wmi/wmi_object_text_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/ascii_chars.h"

namespace qv {
namespace {

bool IsNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// The type an integer of a property the schema does not know is kept as:
// the narrowest of sint32, uint32, uint64 and sint64 that holds every one.
std::optional<CimType> IntegerType(const std::vector<const WmiValue*>& values) {
  bool negative = false;
  std::int64_t lowest = 0;
  std::uint64_t highest = 0;
  for (const WmiValue* value : values) {
    if (value->GetKind() == WmiValue::Kind::kSigned && value->AsSigned() < 0) {
      negative = true;
      lowest = std::min(lowest, value->AsSigned());
    } else {
      highest = std::max(highest, value->GetKind() == WmiValue::Kind::kSigned
                                      ? static_cast<std::uint64_t>(value->AsSigned())
                                      : value->AsUnsigned());
    }
  }
  const bool fitsSint32 = lowest >= std::numeric_limits<std::int32_t>::min() && highest <= 0x7FFFFFFFu;
  if (fitsSint32) return CimType::kSint32;
  if (!negative) return highest <= 0xFFFFFFFFu ? CimType::kUint32 : CimType::kUint64;
  if (highest <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return CimType::kSint64;
  return std::nullopt;
}

// The type a value of a property the schema does not know is kept as: that
// of its written form (an array's elements agree on one, numbers meeting in
// an integer type or real64).
std::optional<WmiProperty> InferredProperty(std::string name, WmiValue value) {
  if (value.IsNull()) return WmiProperty{std::move(name), CimType::kString, false, std::move(value)};
  const bool isArray = value.GetKind() == WmiValue::Kind::kArray;
  std::vector<const WmiValue*> elements;
  if (isArray) {
    for (const WmiValue& element : value.AsArray()) elements.push_back(&element);
  } else {
    elements.push_back(&value);
  }
  size_t texts = 0, booleans = 0, integers = 0, reals = 0;
  for (const WmiValue* element : elements) {
    switch (element->GetKind()) {
      case WmiValue::Kind::kText: ++texts; break;
      case WmiValue::Kind::kBoolean: ++booleans; break;
      case WmiValue::Kind::kSigned:
      case WmiValue::Kind::kUnsigned: ++integers; break;
      case WmiValue::Kind::kReal: ++reals; break;
      default: return std::nullopt;
    }
  }
  std::optional<CimType> type;
  if (elements.empty() || texts == elements.size()) {
    type = CimType::kString;
  } else if (booleans == elements.size()) {
    type = CimType::kBoolean;
  } else if (integers == elements.size()) {
    type = IntegerType(elements);
  } else if (integers + reals == elements.size()) {
    type = CimType::kReal64;
  }
  if (!type) return std::nullopt;
  std::optional<WmiValue> typed = CoerceWmiValue(value, *type, isArray);
  if (!typed) return std::nullopt;
  return WmiProperty{std::move(name), *type, isArray, std::move(*typed)};
}

}  // namespace

WmiObjectTextReader::WmiObjectTextReader(std::string_view text, std::string source, const WmiSchema& schema,
                                         WmiReadLimits limits)
    : text_(text), source_(std::move(source)), schema_(schema), limits_(limits) {}

Status WmiObjectTextReader::Error(const std::string& reason) const {
  return Status(StatusCode::kDamaged, source_, "WMI object text, line " + std::to_string(line_)).WithReason(reason);
}

void WmiObjectTextReader::SkipSpace() {
  while (position_ < text_.size()) {
    const char c = text_[position_];
    if (c == '\n') {
      ++line_;
      ++position_;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      ++position_;
    } else if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '/') {
      while (position_ < text_.size() && text_[position_] != '\n') ++position_;
    } else if (c == '/' && position_ + 1 < text_.size() && text_[position_ + 1] == '*') {
      position_ += 2;
      while (position_ < text_.size() && !(text_[position_] == '*' && position_ + 1 < text_.size() &&
                                            text_[position_ + 1] == '/')) {
        if (text_[position_] == '\n') ++line_;
        ++position_;
      }
      if (position_ >= text_.size()) openComment_ = true;
      position_ = std::min(text_.size(), position_ + 2);
    } else {
      return;
    }
  }
}

bool WmiObjectTextReader::TakeKeyword(std::string_view keyword) {
  SkipSpace();
  if (text_.size() - position_ < keyword.size()) return false;
  if (!AsciiEqualsIgnoringCase(text_.substr(position_, keyword.size()), keyword)) return false;
  const size_t after = position_ + keyword.size();
  if (after < text_.size() && IsNameChar(text_[after])) return false;
  position_ = after;
  return true;
}

std::string_view WmiObjectTextReader::TakeName() {
  SkipSpace();
  const size_t start = position_;
  if (position_ >= text_.size() || !IsNameStart(text_[position_])) return {};
  while (position_ < text_.size() && IsNameChar(text_[position_])) ++position_;
  return text_.substr(start, position_ - start);
}

Result<WmiValue> WmiObjectTextReader::ReadText() {
  std::string value;
  ++position_;  // the opening quote
  while (true) {
    if (position_ >= text_.size()) return Error("a text has no closing quote");
    const char c = text_[position_++];
    if (c == '"') return WmiValue::Text(std::move(value));
    if (static_cast<unsigned char>(c) < 0x20 && c != '\t') return Error("a text holds a line break or control character");
    if (value.size() >= limits_.maxTextBytes) return Error("a text is longer than " + std::to_string(limits_.maxTextBytes) + " bytes");
    if (c != '\\') {
      value += c;
      continue;
    }
    if (position_ >= text_.size()) return Error("a text ends in a backslash");
    const char escape = text_[position_++];
    switch (escape) {
      case '"':
      case '\\':
      case '\'': value += escape; break;
      case 'n': value += '\n'; break;
      case 'r': value += '\r'; break;
      case 't': value += '\t'; break;
      case 'b': value += '\b'; break;
      case 'f': value += '\f'; break;
      case 'x':
      case 'X': {
        std::uint32_t code = 0;
        int digits = 0;
        while (digits < 4 && position_ < text_.size() && AsciiHexValue(text_[position_]) >= 0) {
          code = code * 16 + static_cast<std::uint32_t>(AsciiHexValue(text_[position_++]));
          ++digits;
        }
        if (digits == 0) return Error("\\x is not followed by a hexadecimal digit");
        if (code == 0 || (code >= 0xD800 && code <= 0xDFFF)) return Error("\\x names no character");
        AppendUtf8(value, code);
        break;
      }
      default: return Error(std::string("unknown escape \\") + escape);
    }
  }
}

Result<WmiValue> WmiObjectTextReader::ReadNumber() {
  const size_t start = position_;
  bool negative = false;
  if (text_[position_] == '+' || text_[position_] == '-') negative = text_[position_++] == '-';
  const size_t digitsStart = position_;
  if (text_.size() - position_ > 2 && text_[position_] == '0' && (text_[position_ + 1] | 0x20) == 'x') {
    position_ += 2;
    const size_t hexStart = position_;
    while (position_ < text_.size() && AsciiHexValue(text_[position_]) >= 0) ++position_;
    std::uint64_t magnitude = 0;
    const auto [stop, error] = std::from_chars(text_.data() + hexStart, text_.data() + position_, magnitude, 16);
    if (hexStart == position_ || error != std::errc()) return Error("a hexadecimal number is empty or too large");
    if (!negative) return WmiValue::Unsigned(magnitude);
    if (magnitude > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1) {
      return Error("a negative number is too large");
    }
    return WmiValue::Signed(static_cast<std::int64_t>(0 - magnitude));
  }
  bool real = false;
  while (position_ < text_.size()) {
    const char c = text_[position_];
    if (c >= '0' && c <= '9') {
      ++position_;
    } else if (c == '.' || c == 'e' || c == 'E') {
      real = true;
      ++position_;
      if ((c == 'e' || c == 'E') && position_ < text_.size() && (text_[position_] == '+' || text_[position_] == '-')) {
        ++position_;
      }
    } else {
      break;
    }
  }
  if (position_ == digitsStart) return Error("a value is expected");
  const std::string_view number = text_.substr(start, position_ - start);
  const std::string_view unsignedNumber = text_.substr(digitsStart, position_ - digitsStart);
  if (real) {
    double value = 0;
    const char* begin = number.data() + (number.front() == '+' ? 1 : 0);
    const auto [stop, error] = std::from_chars(begin, number.data() + number.size(), value);
    if (error != std::errc() || stop != number.data() + number.size() || !std::isfinite(value)) {
      return Error("\"" + std::string(number) + "\" is not a number");
    }
    return WmiValue::Real(value);
  }
  if (!negative) {
    const std::optional<std::uint64_t> value = ParseWmiUnsigned(unsignedNumber);
    if (!value) return Error("\"" + std::string(number) + "\" is too large");
    return WmiValue::Unsigned(*value);
  }
  const std::optional<std::int64_t> value = ParseWmiSigned(number);
  if (!value) return Error("\"" + std::string(number) + "\" is too large");
  return WmiValue::Signed(*value);
}

Result<WmiValue> WmiObjectTextReader::ReadValue(bool inArray) {
  SkipSpace();
  if (position_ >= text_.size()) return Error("the text ends where a value is expected");
  const char c = text_[position_];
  if (c == '"') return ReadText();
  if (c == '{') {
    if (inArray) return Error("an array holds an array");
    ++position_;
    std::vector<WmiValue> elements;
    SkipSpace();
    if (position_ < text_.size() && text_[position_] == '}') {
      ++position_;
      return WmiValue::Array(std::move(elements));
    }
    while (true) {
      if (elements.size() >= limits_.maxArrayElements) {
        return Error("an array has more than " + std::to_string(limits_.maxArrayElements) + " elements");
      }
      Result<WmiValue> element = ReadValue(true);
      if (!element) return element.GetStatus();
      if (element->IsNull()) return Error("an array holds NULL");
      elements.push_back(std::move(*element));
      SkipSpace();
      if (position_ < text_.size() && text_[position_] == ',') {
        ++position_;
        continue;
      }
      if (position_ < text_.size() && text_[position_] == '}') {
        ++position_;
        return WmiValue::Array(std::move(elements));
      }
      return Error("an array element is followed by neither \",\" nor \"}\"");
    }
  }
  if (c == '+' || c == '-' || (c >= '0' && c <= '9') || c == '.') return ReadNumber();
  if (TakeKeyword("TRUE")) return WmiValue::Boolean(true);
  if (TakeKeyword("FALSE")) return WmiValue::Boolean(false);
  if (TakeKeyword("NULL")) return WmiValue::Null();
  return Error("a value is expected");
}

Result<WmiProperty> WmiObjectTextReader::TypedProperty(const WmiClassDefinition* definition, std::string_view name,
                                                       WmiValue value) {
  const WmiPropertyDefinition* declared = nullptr;
  if (definition) {
    // Files list a class's properties in its order: look after the last one
    // found first.
    const auto& properties = definition->Properties();
    for (size_t n = 0; n < properties.size() && !declared; ++n) {
      const size_t index = (propertyHint_ + n) % properties.size();
      if (AsciiEqualsIgnoringCase(properties[index].name, name)) {
        declared = &properties[index];
        propertyHint_ = index + 1;
      }
    }
  }
  if (!declared) {
    std::optional<WmiProperty> inferred = InferredProperty(std::string(name), std::move(value));
    if (!inferred) return Error("the elements of " + std::string(name) + " have no common type");
    return std::move(*inferred);
  }
  std::optional<WmiValue> typed = CoerceWmiValue(value, declared->type, declared->isArray);
  if (!typed) {
    return Error("the value of " + declared->name + " is not a " + std::string(CimTypeName(declared->type)) +
                 (declared->isArray ? " array" : ""));
  }
  return WmiProperty{declared->name, declared->type, declared->isArray, std::move(*typed)};
}

Result<std::optional<WmiObject>> WmiObjectTextReader::Next() {
  if (failure_) return *failure_;
  const auto fail = [this](Status status) -> Result<std::optional<WmiObject>> {
    failure_ = status;
    return status;
  };
  SkipSpace();
  if (openComment_) return fail(Error("a comment is not closed"));
  if (position_ >= text_.size()) return std::optional<WmiObject>();
  if (objects_ >= limits_.maxObjects) return fail(Error("more than " + std::to_string(limits_.maxObjects) + " objects"));
  if (!TakeKeyword("instance") || !TakeKeyword("of")) return fail(Error("\"instance of\" is expected"));
  const std::string_view className = TakeName();
  if (className.empty()) return fail(Error("a class name is expected after \"instance of\""));
  SkipSpace();
  if (position_ >= text_.size() || text_[position_] != '{') return fail(Error("\"{\" is expected after the class name"));
  ++position_;

  WmiObject object{std::string(className)};
  object.Reserve(lastPropertyCount_);  // the objects of a file are alike
  const WmiClassDefinition* definition = schema_.Find(className);
  propertyHint_ = 0;
  while (true) {
    SkipSpace();
    if (position_ < text_.size() && text_[position_] == '}') {
      ++position_;
      break;
    }
    if (object.Properties().size() >= limits_.maxProperties) {
      return fail(Error("an object has more than " + std::to_string(limits_.maxProperties) + " properties"));
    }
    const std::string_view name = TakeName();
    if (name.empty()) return fail(Error("a property name or \"}\" is expected"));
    SkipSpace();
    if (position_ >= text_.size() || text_[position_] != '=') return fail(Error("\"=\" is expected after " + std::string(name)));
    ++position_;
    Result<WmiValue> value = ReadValue(false);
    if (!value) return fail(value.GetStatus());
    SkipSpace();
    if (position_ >= text_.size() || text_[position_] != ';') {
      return fail(Error("\";\" is expected after the value of " + std::string(name)));
    }
    ++position_;
    if (object.Find(name)) return fail(Error(std::string(name) + " is given twice"));
    Result<WmiProperty> property = TypedProperty(definition, name, std::move(*value));
    if (!property) return fail(property.GetStatus());
    object.Add(std::move(*property));
  }
  SkipSpace();
  if (position_ >= text_.size() || text_[position_] != ';') return fail(Error("\";\" is expected after \"}\""));
  ++position_;
  ++objects_;
  lastPropertyCount_ = object.Properties().size();
  return std::optional<WmiObject>(std::move(object));
}

Result<std::vector<WmiObject>> ReadWmiObjectText(std::string_view text, const std::string& source,
                                                 const WmiSchema& schema, const WmiReadLimits& limits) {
  WmiObjectTextReader reader(text, source, schema, limits);
  std::vector<WmiObject> objects;
  while (true) {
    Result<std::optional<WmiObject>> next = reader.Next();
    if (!next) return next.GetStatus();
    if (!next->has_value()) return objects;
    objects.push_back(std::move(**next));
  }
}

Result<std::vector<WmiObject>> ReadWmiObjectFile(FileSystem& fileSystem, const std::string& path,
                                                 const WmiSchema& schema, const WmiReadLimits& limits) {
  Result<std::vector<std::uint8_t>> bytes = ReadWholeFile(fileSystem, path, limits.maxFileBytes);
  if (!bytes) return bytes.GetStatus();
  const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  return ReadWmiObjectText(text, path, schema, limits);
}

}  // namespace qv
