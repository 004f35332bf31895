#include "common/base/fixed_text.h"

#include <algorithm>
#include <cstring>

#include "common/base/utf16_units.h"

namespace qv {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the sequence that a lead byte announces, 0 for a byte that
// cannot begin one.
std::size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Decodes one well-formed sequence at text[pos]; answers its length, or 0
// when the bytes there are not a well-formed sequence.
std::size_t DecodeOne(std::string_view text, std::size_t pos, char32_t& code) {
  const auto lead = static_cast<unsigned char>(text[pos]);
  const std::size_t length = SequenceLength(lead);
  if (length == 0 || pos + length > text.size()) return 0;
  if (length == 1) {
    code = lead;
    return 1;
  }
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto byte = static_cast<unsigned char>(text[pos + i]);
    if (!IsContinuation(byte)) return 0;
    value = (value << 6) | (byte & 0x3F);
  }
  // Overlong forms, surrogates and values above U+10FFFF are malformed.
  if ((length == 3 && value < 0x800) || (length == 4 && (value < 0x10000 || value > 0x10FFFF)) ||
      (value >= 0xD800 && value <= 0xDFFF)) {
    return 0;
  }
  code = value;
  return length;
}

void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}


// The text up to its first zero character.
template <typename Char>
std::basic_string_view<Char> UpToZero(std::basic_string_view<Char> text) {
  const auto zero = text.find(Char{0});
  return zero == std::basic_string_view<Char>::npos ? text : text.substr(0, zero);
}

}  // namespace

std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes) {
  if (text.size() <= maxBytes) return text.size();
  std::size_t cut = maxBytes;
  // Back up over the continuation bytes in front of the cut to the lead byte
  // of the sequence that the cut would split; drop that sequence whole.
  // Bytes that are not UTF-8 (stray continuation bytes) count as single
  // characters and are cut anywhere.
  if (!IsContinuation(static_cast<unsigned char>(text[cut]))) return cut;
  std::size_t lead = cut;
  while (lead > 0 && cut - lead < 3 && IsContinuation(static_cast<unsigned char>(text[lead]))) --lead;
  const std::size_t length = SequenceLength(static_cast<unsigned char>(text[lead]));
  if (length > 1 && lead + length > cut) cut = lead;
  return cut;
}

bool IsValidUtf8(std::string_view text) {
  char32_t code = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t length = DecodeOne(text, pos, code);
    if (length == 0) return false;
    pos += length;
  }
  return true;
}

std::size_t Utf8SequenceLengthAt(std::string_view text, std::size_t pos) {
  if (pos >= text.size()) return 0;
  char32_t code = 0;
  return DecodeOne(text, pos, code);
}

std::u16string Utf8ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  char32_t code = 0;
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t length = DecodeOne(text, pos, code);
    if (length == 0) {
      code = kReplacement;
      length = 1;
    }
    pos += length;
    if (code >= 0x10000) {
      code -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (code >> 10));
      out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    } else {
      out += static_cast<char16_t>(code);
    }
  }
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size(); ++pos) {
    const char16_t unit = text[pos];
    if (IsHighSurrogate(unit) && pos + 1 < text.size() && IsLowSurrogate(text[pos + 1])) {
      AppendUtf8(out, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[pos + 1] - 0xDC00));
      ++pos;
    } else if (IsHighSurrogate(unit) || IsLowSurrogate(unit)) {
      AppendUtf8(out, kReplacement);
    } else {
      AppendUtf8(out, unit);
    }
  }
  return out;
}

std::size_t StoreFixedText(char* field, std::size_t size, std::string_view text) {
  text = UpToZero(text);
  const std::size_t length = Utf8PrefixLength(text, size);
  if (length > 0) std::memcpy(field, text.data(), length);
  if (length < size) std::memset(field + length, 0, size - length);
  return length;
}

std::string ReadFixedText(const char* field, std::size_t size) {
  return std::string(UpToZero(std::string_view(field, size)));
}

std::size_t StoreFixedWideText(char16_t* field, std::size_t size, std::u16string_view text) {
  text = UpToZero(text);
  std::size_t length = std::min(text.size(), size);
  // A surrogate pair that the cut would split is dropped whole.
  if (length > 0 && length < text.size() && IsHighSurrogate(text[length - 1]) && IsLowSurrogate(text[length])) {
    --length;
  }
  std::copy_n(text.data(), length, field);
  std::fill(field + length, field + size, u'\0');
  return length;
}

std::u16string ReadFixedWideText(const char16_t* field, std::size_t size) {
  return std::u16string(UpToZero(std::u16string_view(field, size)));
}

std::size_t StoreFixedWideTextUtf8(char16_t* field, std::size_t size, std::string_view text) {
  return StoreFixedWideText(field, size, Utf8ToUtf16(UpToZero(text)));
}

std::string ReadFixedWideTextUtf8(const char16_t* field, std::size_t size) {
  return Utf16ToUtf8(ReadFixedWideText(field, size));
}

}  // namespace qv
