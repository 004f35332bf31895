#include "engine/core/registry_export.h"

#include <cstdio>
#include <cstring>
#include <optional>

#include "platform/registry_store.h"

namespace qv {
namespace {

constexpr std::string_view kCrLf = "\r\n";

std::string HexBytes(const uint8_t* data, size_t size) {
  std::string out;
  char pair[4];
  for (size_t i = 0; i < size; ++i) {
    std::snprintf(pair, sizeof pair, "%02x", data[i]);
    if (i > 0) out += ',';
    out += pair;
  }
  return out;
}

// UTF-16LE bytes of a UTF-8 text; a malformed byte stands for itself.
std::string Utf16Bytes(std::string_view text) {
  std::string out;
  const auto unit = [&](uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    uint32_t code = c;
    size_t length = 1;
    if (c >= 0xF0) {
      length = 4;
      code = c & 0x07;
    } else if (c >= 0xE0) {
      length = 3;
      code = c & 0x0F;
    } else if (c >= 0xC0) {
      length = 2;
      code = c & 0x1F;
    }
    bool valid = i + length <= text.size();
    for (size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3F);
    }
    if (!valid) {
      code = c;
      length = 1;
    }
    if (code >= 0x10000) {
      code -= 0x10000;
      unit(0xD800 + (code >> 10));
      unit(0xDC00 + (code & 0x3FF));
    } else {
      unit(code);
    }
    i += length;
  }
  unit(0);  // the terminating zero of a registry string
  return out;
}

std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (const char ch : text) {
    if (ch == '"' || ch == '\\') out += '\\';
    out += ch;
  }
  out += '"';
  return out;
}

bool HasControl(std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

bool RenderKey(const RegistryStore& store, const std::string& path, std::string& text, std::string& error) {
  std::optional<RegistryKey> key;
  if (const auto status = store.OpenKey(path, false, key); !status.Ok()) {
    error = status.message;
    return false;
  }
  RegistryValues values;
  if (const auto status = key->Load(values); !status.Ok()) {
    error = status.message;
    return false;
  }
  text += "[HKEY_LOCAL_MACHINE";
  text += path;
  text += "]";
  text += kCrLf;
  for (const auto& [name, value] : values.Entries()) {
    text += Quoted(name) + "=" + RegistryExportData(value);
    text += kCrLf;
  }
  text += kCrLf;
  for (const auto& child : key->SubKeyNames()) {
    if (!RenderKey(store, path + "\\" + child, text, error)) return false;
  }
  return true;
}

}  // namespace

std::string RegistryExportData(const RegistryValue& value) {
  switch (value.type) {
    case RegistryValueType::kString:
      if (HasControl(value.text)) {
        const std::string bytes = Utf16Bytes(value.text);
        return "hex(1):" + HexBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
      }
      return Quoted(value.text);
    case RegistryValueType::kInt32: {
      char word[16];
      std::snprintf(word, sizeof word, "%08x", static_cast<uint32_t>(value.number));
      return std::string("dword:") + word;
    }
    case RegistryValueType::kInt64: {
      uint8_t bytes[8];
      const auto number = static_cast<uint64_t>(value.number);
      for (int i = 0; i < 8; ++i) bytes[i] = static_cast<uint8_t>(number >> (8 * i));
      return "hex(b):" + HexBytes(bytes, sizeof bytes);
    }
    case RegistryValueType::kBinary:
      return "hex:" + HexBytes(value.bytes.data(), value.bytes.size());
    case RegistryValueType::kDateTime: {
      uint8_t bytes[sizeof(double)];
      std::memcpy(bytes, &value.dateTime, sizeof bytes);  // little-endian: the registry's date-time form
      return "hex:" + HexBytes(bytes, sizeof bytes);
    }
  }
  return {};
}

bool RenderRegistryExport(const std::filesystem::path& root, std::string_view key, std::string& text,
                          std::string& error) {
  const RegistryStore store(root);
  std::string path(key);
  if (path.empty() || path.front() != '\\') path.insert(path.begin(), '\\');
  text = "Windows Registry Editor Version 5.00";
  text += kCrLf;
  text += kCrLf;
  return RenderKey(store, path, text, error);
}

}  // namespace qv
