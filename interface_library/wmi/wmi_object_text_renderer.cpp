#include "interface_library/wmi/wmi_object_text_renderer.h"

#include <charconv>
#include <cmath>

namespace qv {
namespace {

void AppendQuoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '"';
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          // All four digits: a hexadecimal letter or digit may follow.
          out += "\\x00";
          out += kHex[(static_cast<unsigned char>(c) >> 4) & 0xF];
          out += kHex[static_cast<unsigned char>(c) & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

template <typename T>
std::string Number(T value) {
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, result.ptr);
}

// A real in its shortest form that reads back the same, always marked as a
// real by "." or an exponent.
std::string RealText(double value, CimType type) {
  std::string text = type == CimType::kReal32 ? Number(static_cast<float>(value)) : Number(value);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Appends a scalar; false when it has no text (left out).
bool AppendScalar(std::string& out, const WmiValue& value, CimType type) {
  const bool quoted = IsCimQuotedType(type);
  switch (value.GetKind()) {
    case WmiValue::Kind::kBoolean: out += value.AsBoolean() ? "TRUE" : "FALSE"; return true;
    case WmiValue::Kind::kSigned:
    case WmiValue::Kind::kUnsigned: {
      const std::string text = value.GetKind() == WmiValue::Kind::kSigned ? Number(value.AsSigned())
                                                                          : Number(value.AsUnsigned());
      if (quoted) {
        AppendQuoted(out, text);
      } else {
        out += text;
      }
      return true;
    }
    case WmiValue::Kind::kReal:
      if (!std::isfinite(value.AsReal())) return false;
      out += RealText(value.AsReal(), type);
      return true;
    case WmiValue::Kind::kText: AppendQuoted(out, value.AsText()); return true;
    default: return false;
  }
}

}  // namespace

std::string RenderWmiValue(const WmiProperty& property) {
  std::string out;
  if (property.value.GetKind() != WmiValue::Kind::kArray) {
    if (!AppendScalar(out, property.value, property.type)) return {};
    return out;
  }
  out += '{';
  bool first = true;
  for (const WmiValue& element : property.value.AsArray()) {
    if (!first) out += ", ";
    if (!AppendScalar(out, element, property.type)) return {};
    first = false;
  }
  out += '}';
  return out;
}

std::string RenderWmiObjectText(const WmiObject& object) {
  std::string out = "instance of " + object.ClassName() + " {";
  for (const WmiProperty& property : object.Properties()) {
    const std::string value = RenderWmiValue(property);
    if (value.empty()) continue;
    out += "\n\t";
    out += property.name;
    out += " = ";
    out += value;
    out += ';';
  }
  out += "\n};";
  return out;
}

}  // namespace qv
