// Fixed text fields of the stored records: copying a text into a fixed
// character array and reading it back, for 8-bit (UTF-8) fields and for
// 16-bit (UTF-16, "wide text") fields, plus the UTF-8 <-> UTF-16 conversions
// that the wide fields need.
//
// A field is zero-padded; a text that fills the whole field has no
// terminating zero. Storing cuts a text that does not fit at a character
// boundary: a UTF-8 sequence (or a UTF-16 surrogate pair) that would straddle
// the end of the field is dropped whole. A text is stored up to its first zero
// character, since reading stops there.
//
// All functions are stateless and safe to call from any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qv {

// The number of leading bytes of `text` that fit into `maxBytes` without
// splitting a UTF-8 sequence. Bytes that are not valid UTF-8 count as single
// characters.
std::size_t Utf8PrefixLength(std::string_view text, std::size_t maxBytes);

// Whether `text` is well-formed UTF-8 (no overlong forms, no surrogates).
bool IsValidUtf8(std::string_view text);
// The length of the well-formed UTF-8 sequence that begins at text[pos] (1
// for an ASCII byte), or 0 when none begins there (a stray continuation
// byte, a cut or malformed sequence).
std::size_t Utf8SequenceLengthAt(std::string_view text, std::size_t pos);

// UTF-8 to UTF-16; each malformed byte becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);

// Copies `text` into field[0, size), zero-padded; answers the number of bytes
// stored (without padding).
std::size_t StoreFixedText(char* field, std::size_t size, std::string_view text);
// The text of a field: up to its first zero byte or the field's end.
std::string ReadFixedText(const char* field, std::size_t size);

// The same for 16-bit fields; `size` counts char16_t units.
std::size_t StoreFixedWideText(char16_t* field, std::size_t size, std::u16string_view text);
std::u16string ReadFixedWideText(const char16_t* field, std::size_t size);

// A UTF-8 text stored into, or read from, a 16-bit field.
std::size_t StoreFixedWideTextUtf8(char16_t* field, std::size_t size, std::string_view text);
std::string ReadFixedWideTextUtf8(const char16_t* field, std::size_t size);

template <std::size_t N>
std::size_t StoreFixedText(char (&field)[N], std::string_view text) {
  return StoreFixedText(field, N, text);
}
template <std::size_t N>
std::string ReadFixedText(const char (&field)[N]) {
  return ReadFixedText(field, N);
}
template <std::size_t N>
std::size_t StoreFixedWideText(char16_t (&field)[N], std::u16string_view text) {
  return StoreFixedWideText(field, N, text);
}
template <std::size_t N>
std::u16string ReadFixedWideText(const char16_t (&field)[N]) {
  return ReadFixedWideText(field, N);
}
template <std::size_t N>
std::size_t StoreFixedWideTextUtf8(char16_t (&field)[N], std::string_view text) {
  return StoreFixedWideTextUtf8(field, N, text);
}
template <std::size_t N>
std::string ReadFixedWideTextUtf8(const char16_t (&field)[N]) {
  return ReadFixedWideTextUtf8(field, N);
}

}  // namespace qv
