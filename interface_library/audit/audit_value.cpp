#include "interface_library/audit/audit_value.h"

#include <string>

#include "common/base/fixed_text.h"

namespace qv {

namespace {

std::string DecimalText(const WmiValue& value) {
  if (value.GetKind() == WmiValue::Kind::kSigned) return std::to_string(value.AsSigned());
  if (value.GetKind() == WmiValue::Kind::kUnsigned) return std::to_string(value.AsUnsigned());
  return value.GetKind() == WmiValue::Kind::kText ? value.AsText() : std::string();
}

bool StartsWithFolded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

}  // namespace

AuditValue AuditValueOf(const WmiProperty& property) {
  AuditValue value;
  const WmiValue& held = property.value;
  if (held.IsNull()) return value;
  if (property.isArray || held.GetKind() == WmiValue::Kind::kArray) {
    value.type = kVariantArray;
    if (held.GetKind() != WmiValue::Kind::kArray) return value;
    WmiProperty element{property.name, property.type, false, WmiValue()};
    for (const WmiValue& each : held.AsArray()) {
      element.value = each;
      value.elements.push_back(AuditValueOf(element));
    }
    return value;
  }
  switch (property.type) {
    case CimType::kSint8: case CimType::kUint8: case CimType::kSint16: case CimType::kUint16:
    case CimType::kSint32: case CimType::kUint32: case CimType::kChar16:
      value.type = kVariantInt32;
      if (held.GetKind() == WmiValue::Kind::kSigned) {
        value.integer = static_cast<int32_t>(static_cast<uint32_t>(held.AsSigned()));
      } else if (held.GetKind() == WmiValue::Kind::kUnsigned) {
        value.integer = static_cast<int32_t>(static_cast<uint32_t>(held.AsUnsigned()));
      } else {
        value.type = kVariantNull;
      }
      return value;
    case CimType::kSint64: case CimType::kUint64:
      value.type = kVariantText;
      value.text = DecimalText(held);
      return value;
    case CimType::kReal32: case CimType::kReal64:
      if (held.GetKind() == WmiValue::Kind::kReal) {
        value.type = kVariantDouble;
        value.real = held.AsReal();
      }
      return value;
    case CimType::kBoolean:
      if (held.GetKind() == WmiValue::Kind::kBoolean) {
        value.type = kVariantBool;
        value.boolean = held.AsBoolean();
      }
      return value;
    case CimType::kString: case CimType::kDateTime: case CimType::kReference:
      if (held.GetKind() == WmiValue::Kind::kText) {
        value.type = kVariantText;
        value.text = held.AsText();
      }
      return value;
    case CimType::kObject:
      return value;
  }
  return value;
}

std::optional<std::string_view> AuditTextCopy(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  return text.substr(first);
}

std::optional<std::u16string> AuditWideCopy(std::string_view text) {
  const std::optional<std::string_view> copy = AuditTextCopy(text);
  if (!copy) return std::nullopt;
  return Utf8ToUtf16(*copy);
}

uint32_t AuditDateNumber(std::string_view text) {
  return static_cast<uint32_t>(AuditDecimal(text.substr(0, 8)));
}

int64_t AuditDecimal64(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  uint64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + static_cast<uint64_t>(text[i] - '0');
  return static_cast<int64_t>(negative ? 0 - value : value);
}

int32_t AuditDecimal(std::string_view text) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(AuditDecimal64(text))));
}

uint32_t AuditHexDigit(char c) {
  if (c >= '1' && c <= '9') return static_cast<uint32_t>(c - '0');
  if (c >= 'A' && c <= 'F') return static_cast<uint32_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f') return static_cast<uint32_t>(c - 'a' + 10);
  return 0;
}

uint64_t AuditMacValue(std::string_view text) {
  uint64_t value = 0;
  for (size_t pair = 0; pair < 6; ++pair) {
    const size_t at = pair * 3;
    const uint32_t high = at < text.size() ? AuditHexDigit(text[at]) : 0;
    const uint32_t low = at + 1 < text.size() ? AuditHexDigit(text[at + 1]) : 0;
    value = (value << 8) + high * 16 + low;
  }
  return value;
}

uint16_t AuditMediaKind(std::string_view text) {
  if (StartsWithFolded(text, "removable")) return 0;
  if (StartsWithFolded(text, "fixed")) return 1;
  return 2;
}

}  // namespace qv
