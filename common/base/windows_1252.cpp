#include "common/base/windows_1252.h"

#include <algorithm>

#include "common/base/fixed_text.h"

namespace qv {
namespace {

// Code points of the bytes 0x80 to 0x9F.
constexpr char32_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string Windows1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 4);
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x80) {
      out += ch;
    } else if (b < 0xA0) {
      AppendUtf8(out, kHighControls[b - 0x80]);
    } else {
      AppendUtf8(out, b);
    }
  }
  return out;
}

std::string DecodeLegacyText(std::string_view bytes) {
  if (IsValidUtf8(bytes)) return std::string(bytes);
  return Windows1252ToUtf8(bytes);
}

Utf16Kind DetectUtf16(std::string_view bytes) {
  if (bytes.starts_with("\xFF\xFE")) return Utf16Kind::kLittleEndian;
  if (bytes.starts_with("\xFE\xFF")) return Utf16Kind::kBigEndian;
  // Without a mark: the first characters (up to 32) as pairs of bytes.
  const std::size_t pairs = std::min<std::size_t>(bytes.size() / 2, 32);
  if (pairs < 2) return Utf16Kind::kNone;
  bool little = true;
  bool big = true;
  for (std::size_t i = 0; i < pairs; ++i) {
    const bool firstZero = bytes[2 * i] == '\0';
    const bool secondZero = bytes[2 * i + 1] == '\0';
    little = little && !firstZero && secondZero;
    big = big && firstZero && !secondZero;
  }
  return little ? Utf16Kind::kLittleEndian : big ? Utf16Kind::kBigEndian : Utf16Kind::kNone;
}

}  // namespace qv
