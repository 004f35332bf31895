#include "interface_library/wmi/wmi_value.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace qv {
namespace {

struct TypeName {
  CimType type;
  std::string_view name;
};

constexpr TypeName kTypeNames[] = {
    {CimType::kSint8, "sint8"},       {CimType::kUint8, "uint8"},         {CimType::kSint16, "sint16"},
    {CimType::kUint16, "uint16"},     {CimType::kSint32, "sint32"},       {CimType::kUint32, "uint32"},
    {CimType::kSint64, "sint64"},     {CimType::kUint64, "uint64"},       {CimType::kReal32, "real32"},
    {CimType::kReal64, "real64"},     {CimType::kBoolean, "boolean"},     {CimType::kString, "string"},
    {CimType::kDateTime, "datetime"}, {CimType::kReference, "reference"}, {CimType::kChar16, "char16"},
    {CimType::kObject, "object"},
};

// The range of an integer type.
struct Range {
  std::int64_t low;
  std::uint64_t high;
};

Range IntegerRange(CimType type) {
  switch (type) {
    case CimType::kSint8: return {-128, 127};
    case CimType::kUint8: return {0, 255};
    case CimType::kSint16: return {-32768, 32767};
    case CimType::kUint16:
    case CimType::kChar16: return {0, 65535};
    case CimType::kSint32: return {std::numeric_limits<std::int32_t>::min(), 2147483647};
    case CimType::kUint32: return {0, 4294967295u};
    case CimType::kSint64:
      return {std::numeric_limits<std::int64_t>::min(),
              static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())};
    default: return {0, std::numeric_limits<std::uint64_t>::max()};
  }
}

bool IsSignedType(CimType type) {
  return type == CimType::kSint8 || type == CimType::kSint16 || type == CimType::kSint32 || type == CimType::kSint64;
}

std::optional<WmiValue> CoerceInteger(const WmiValue& value, CimType type) {
  bool negative = false;
  std::uint64_t magnitude = 0;  // of a negative value: its two's complement as read
  std::int64_t signedValue = 0;
  switch (value.GetKind()) {
    case WmiValue::Kind::kSigned:
      signedValue = value.AsSigned();
      negative = signedValue < 0;
      magnitude = static_cast<std::uint64_t>(signedValue);
      break;
    case WmiValue::Kind::kUnsigned: magnitude = value.AsUnsigned(); break;
    case WmiValue::Kind::kText: {
      if (type != CimType::kSint64 && type != CimType::kUint64) return std::nullopt;
      if (const auto parsed = ParseWmiUnsigned(value.AsText())) {
        magnitude = *parsed;
      } else if (const auto parsedSigned = ParseWmiSigned(value.AsText())) {
        signedValue = *parsedSigned;
        negative = signedValue < 0;
        magnitude = static_cast<std::uint64_t>(signedValue);
      } else {
        return std::nullopt;
      }
      break;
    }
    default: return std::nullopt;
  }
  const Range range = IntegerRange(type);
  if (negative) {
    if (signedValue < range.low) return std::nullopt;
  } else if (magnitude > range.high) {
    return std::nullopt;
  }
  if (IsSignedType(type)) return WmiValue::Signed(negative ? signedValue : static_cast<std::int64_t>(magnitude));
  return WmiValue::Unsigned(magnitude);
}

std::optional<WmiValue> CoerceScalar(const WmiValue& value, CimType type) {
  if (value.IsNull()) return value;
  switch (type) {
    case CimType::kString:
    case CimType::kReference:
      if (value.GetKind() != WmiValue::Kind::kText) return std::nullopt;
      return value;
    case CimType::kDateTime:
      if (value.GetKind() != WmiValue::Kind::kText || !IsCimDateTimeText(value.AsText())) return std::nullopt;
      return value;
    case CimType::kBoolean:
      if (value.GetKind() != WmiValue::Kind::kBoolean) return std::nullopt;
      return value;
    case CimType::kReal32:
    case CimType::kReal64: {
      double real = 0;
      switch (value.GetKind()) {
        case WmiValue::Kind::kReal: real = value.AsReal(); break;
        case WmiValue::Kind::kSigned: real = static_cast<double>(value.AsSigned()); break;
        case WmiValue::Kind::kUnsigned: real = static_cast<double>(value.AsUnsigned()); break;
        default: return std::nullopt;
      }
      if (!std::isfinite(real)) return std::nullopt;
      if (type == CimType::kReal32) {
        if (std::fabs(real) > std::numeric_limits<float>::max()) return std::nullopt;
        real = static_cast<double>(static_cast<float>(real));
      }
      return WmiValue::Real(real);
    }
    case CimType::kObject: return std::nullopt;
    default: return CoerceInteger(value, type);
  }
}

bool IsDigitOrStar(char c) { return (c >= '0' && c <= '9') || c == '*'; }

}  // namespace

std::string_view CimTypeName(CimType type) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.type == type) return entry.name;
  }
  return "unknown";
}

std::optional<CimType> CimTypeFromName(std::string_view name) {
  for (const TypeName& entry : kTypeNames) {
    if (entry.name == name) return entry.type;
  }
  return std::nullopt;
}

bool IsCimIntegerType(CimType type) {
  switch (type) {
    case CimType::kSint8:
    case CimType::kUint8:
    case CimType::kSint16:
    case CimType::kUint16:
    case CimType::kSint32:
    case CimType::kUint32:
    case CimType::kSint64:
    case CimType::kUint64:
    case CimType::kChar16: return true;
    default: return false;
  }
}

bool IsCimQuotedType(CimType type) {
  return type == CimType::kString || type == CimType::kDateTime || type == CimType::kReference ||
         type == CimType::kSint64 || type == CimType::kUint64;
}

std::optional<WmiValue> CoerceWmiValue(const WmiValue& value, CimType type, bool isArray) {
  if (value.IsNull()) return value;
  const bool valueIsArray = value.GetKind() == WmiValue::Kind::kArray;
  if (valueIsArray != isArray) return std::nullopt;
  if (!isArray) return CoerceScalar(value, type);
  if (type == CimType::kObject) return std::nullopt;
  std::vector<WmiValue> elements;
  elements.reserve(value.AsArray().size());
  for (const WmiValue& element : value.AsArray()) {
    if (element.IsNull() || element.GetKind() == WmiValue::Kind::kArray) return std::nullopt;
    std::optional<WmiValue> typed = CoerceScalar(element, type);
    if (!typed) return std::nullopt;
    elements.push_back(std::move(*typed));
  }
  return WmiValue::Array(std::move(elements));
}

bool IsCimDateTimeText(std::string_view text) {
  if (text.size() != 25 || text[14] != '.') return false;
  for (size_t i = 0; i < 25; ++i) {
    if (i == 14 || i == 21) continue;
    if (!IsDigitOrStar(text[i])) return false;
  }
  return text[21] == '+' || text[21] == '-' || (text[21] == ':' && text.substr(22) == "000");
}

std::optional<std::int64_t> ParseWmiSigned(std::string_view text) {
  std::int64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  if (begin == end || *begin == '+') return std::nullopt;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

std::optional<std::uint64_t> ParseWmiUnsigned(std::string_view text) {
  std::uint64_t value = 0;
  const char* begin = text.data();
  const char* end = text.data() + text.size();
  if (begin != end && *begin == '+') ++begin;
  if (begin == end || *begin == '+' || *begin == '-') return std::nullopt;
  const auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

}  // namespace qv
