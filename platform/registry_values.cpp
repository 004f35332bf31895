#include "platform/registry_values.h"

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/ascii_chars.h"

namespace qv {
namespace {

constexpr std::string_view kHeader = "quorvantis-registry 1";
constexpr char kHex[] = "0123456789ABCDEF";

void AppendEscaped(std::string& out, unsigned char c) {
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

// Names: no blanks, controls, '%' or '=' appear raw.
std::string EscapeName(std::string_view name) {
  std::string out;
  for (const char ch : name) {
    const auto c = static_cast<unsigned char>(ch);
    if (c <= 0x20 || c == 0x7F || c == '%' || c == '=') {
      AppendEscaped(out, c);
    } else {
      out += ch;
    }
  }
  return out;
}

// Texts: controls and '%' escaped, and a blank at either end, so that an
// editor that trims lines cannot change a value.
std::string EscapeText(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    const bool edgeBlank = c == ' ' && (i == 0 || i + 1 == text.size());
    if (c < 0x20 || c == 0x7F || c == '%' || edgeBlank) {
      AppendEscaped(out, c);
    } else {
      out += text[i];
    }
  }
  return out;
}

bool Unescape(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      out += text[i];
      continue;
    }
    if (i + 2 >= text.size()) return false;
    const int hi = AsciiHexValue(text[i + 1]);
    const int lo = AsciiHexValue(text[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return true;
}

bool ParseInteger(std::string_view text, int64_t& value) {
  if (text.empty() || text.size() > 24) return false;
  const std::string copy(text);
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(copy.c_str(), &end, 10);
  if (errno != 0 || end == nullptr || *end != '\0' || copy[0] == ' ' || copy[0] == '+') return false;
  value = parsed;
  return true;
}

// Date-times are written and read with the "C" notation whatever the
// process's locale: a console whose locale writes "45000,5" would otherwise
// make the file unreadable to an engine that runs in another locale.
bool ParseDouble(std::string_view text, double& value) {
  if (text.empty() || text.size() > 64) return false;
  double parsed = 0.0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, parsed, std::chars_format::general);
  if (error != std::errc() || stop != end) return false;
  value = parsed;
  return true;
}

std::string LineError(size_t line, const std::string& message) {
  return "line " + std::to_string(line) + ": " + message;
}

}  // namespace

RegistryValue RegistryValue::String(std::string text) {
  RegistryValue v;
  v.type = RegistryValueType::kString;
  v.text = std::move(text);
  return v;
}

RegistryValue RegistryValue::Int32(int32_t value) {
  RegistryValue v;
  v.type = RegistryValueType::kInt32;
  v.number = value;
  return v;
}

RegistryValue RegistryValue::Int64(int64_t value) {
  RegistryValue v;
  v.type = RegistryValueType::kInt64;
  v.number = value;
  return v;
}

RegistryValue RegistryValue::Binary(std::vector<uint8_t> bytes) {
  RegistryValue v;
  v.type = RegistryValueType::kBinary;
  v.bytes = std::move(bytes);
  return v;
}

RegistryValue RegistryValue::DateTimeDays(double days) {
  RegistryValue v;
  v.type = RegistryValueType::kDateTime;
  v.dateTime = days;
  return v;
}

bool operator==(const RegistryValue& a, const RegistryValue& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case RegistryValueType::kString:
      return a.text == b.text;
    case RegistryValueType::kInt32:
    case RegistryValueType::kInt64:
      return a.number == b.number;
    case RegistryValueType::kBinary:
      return a.bytes == b.bytes;
    case RegistryValueType::kDateTime:
      return std::memcmp(&a.dateTime, &b.dateTime, sizeof(double)) == 0 || a.dateTime == b.dateTime;
  }
  return false;
}

std::string_view RegistryValueTypeName(RegistryValueType type) {
  switch (type) {
    case RegistryValueType::kString:
      return "string";
    case RegistryValueType::kInt32:
      return "32-bit integer";
    case RegistryValueType::kInt64:
      return "64-bit integer";
    case RegistryValueType::kBinary:
      return "binary";
    case RegistryValueType::kDateTime:
      return "date-time";
  }
  return "unknown";
}

bool RegistryNamesEqual(std::string_view a, std::string_view b) { return AsciiEqualsIgnoringCase(a, b); }

const RegistryValue* RegistryValues::Find(std::string_view name) const {
  for (const auto& entry : entries_) {
    if (RegistryNamesEqual(entry.first, name)) return &entry.second;
  }
  return nullptr;
}

void RegistryValues::Set(std::string_view name, RegistryValue value) {
  for (auto& entry : entries_) {
    if (RegistryNamesEqual(entry.first, name)) {
      entry.second = std::move(value);
      return;
    }
  }
  entries_.emplace_back(std::string(name), std::move(value));
}

bool RegistryValues::Erase(std::string_view name) {
  for (auto it = entries_.begin(); it != entries_.end(); ++it) {
    if (RegistryNamesEqual(it->first, name)) {
      entries_.erase(it);
      return true;
    }
  }
  return false;
}

std::string EncodeRegistryValues(const RegistryValues& values) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [name, value] : values.Entries()) {
    out += static_cast<char>(value.type);
    out += ' ';
    out += EscapeName(name);
    out += '=';
    switch (value.type) {
      case RegistryValueType::kString:
        out += EscapeText(value.text);
        break;
      case RegistryValueType::kInt32:
      case RegistryValueType::kInt64:
        out += std::to_string(value.number);
        break;
      case RegistryValueType::kBinary:
        for (const uint8_t b : value.bytes) {
          out += kHex[b >> 4];
          out += kHex[b & 0x0F];
        }
        break;
      case RegistryValueType::kDateTime: {
        // The shortest text that reads back as the same double, in the "C"
        // notation whatever the locale.
        char buf[64];
        const auto written = std::to_chars(buf, buf + sizeof buf, value.dateTime);
        out.append(buf, written.ptr);
        break;
      }
    }
    out += '\n';
  }
  out += "end " + std::to_string(values.Size()) + "\n";
  return out;
}

bool DecodeRegistryValues(std::string_view text, RegistryValues& values, std::string& error) {
  values.Clear();
  RegistryValues parsed;
  if (text.size() > kMaxRegistryFileSize) {
    error = "file larger than " + std::to_string(kMaxRegistryFileSize) + " bytes";
    return false;
  }
  size_t lineNumber = 0;
  size_t pos = 0;
  bool ended = false;
  while (pos < text.size()) {
    const size_t newline = text.find('\n', pos);
    if (newline == std::string_view::npos) {
      error = LineError(lineNumber + 1, "line without its end (file cut short)");
      return false;
    }
    std::string_view line = text.substr(pos, newline - pos);
    pos = newline + 1;
    ++lineNumber;
    if (ended) {
      error = LineError(lineNumber, "text after the end line");
      return false;
    }
    if (lineNumber == 1) {
      if (line != kHeader) {
        error = LineError(1, "not a values file of this version (expected \"" + std::string(kHeader) + "\")");
        return false;
      }
      continue;
    }
    if (line.substr(0, 4) == "end ") {
      int64_t count = -1;
      if (!ParseInteger(line.substr(4), count) || count != static_cast<int64_t>(parsed.Size())) {
        error = LineError(lineNumber, "end line does not match the " + std::to_string(parsed.Size()) +
                                          " values read");
        return false;
      }
      ended = true;
      continue;
    }
    if (line.size() < 4 || line[1] != ' ') {
      error = LineError(lineNumber, "malformed value line");
      return false;
    }
    const char typeLetter = line[0];
    const size_t equals = line.find('=', 2);
    if (equals == std::string_view::npos || equals == 2) {
      error = LineError(lineNumber, "value line without a name");
      return false;
    }
    std::string name;
    if (!Unescape(line.substr(2, equals - 2), name)) {
      error = LineError(lineNumber, "bad escape in a value name");
      return false;
    }
    if (parsed.Find(name) != nullptr) {
      error = LineError(lineNumber, "value \"" + name + "\" appears twice");
      return false;
    }
    const std::string_view field = line.substr(equals + 1);
    RegistryValue value;
    switch (typeLetter) {
      case 's': {
        std::string textValue;
        if (!Unescape(field, textValue)) {
          error = LineError(lineNumber, "bad escape in the text of \"" + name + "\"");
          return false;
        }
        value = RegistryValue::String(std::move(textValue));
        break;
      }
      case 'i':
      case 'q': {
        int64_t number = 0;
        const bool fits = ParseInteger(field, number) &&
                          (typeLetter == 'q' || (number >= std::numeric_limits<int32_t>::min() &&
                                                 number <= std::numeric_limits<int32_t>::max()));
        if (!fits) {
          error = LineError(lineNumber, "bad integer for \"" + name + "\"");
          return false;
        }
        value = typeLetter == 'i' ? RegistryValue::Int32(static_cast<int32_t>(number))
                                  : RegistryValue::Int64(number);
        break;
      }
      case 'b': {
        if (field.size() % 2 != 0) {
          error = LineError(lineNumber, "odd number of hex digits for \"" + name + "\"");
          return false;
        }
        std::vector<uint8_t> bytes;
        bytes.reserve(field.size() / 2);
        for (size_t i = 0; i < field.size(); i += 2) {
          const int hi = AsciiHexValue(field[i]);
          const int lo = AsciiHexValue(field[i + 1]);
          if (hi < 0 || lo < 0) {
            error = LineError(lineNumber, "bad hex digit for \"" + name + "\"");
            return false;
          }
          bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
        }
        value = RegistryValue::Binary(std::move(bytes));
        break;
      }
      case 'd': {
        double days = 0.0;
        if (!ParseDouble(field, days)) {
          error = LineError(lineNumber, "bad date-time for \"" + name + "\"");
          return false;
        }
        value = RegistryValue::DateTimeDays(days);
        break;
      }
      default:
        error = LineError(lineNumber, std::string("unknown value type '") + typeLetter + "'");
        return false;
    }
    parsed.Set(name, std::move(value));
  }
  if (lineNumber == 0) {
    error = "empty file";
    return false;
  }
  if (!ended) {
    error = LineError(lineNumber, "no end line (file cut short)");
    return false;
  }
  values = std::move(parsed);
  return true;
}

}  // namespace qv
