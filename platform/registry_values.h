// The values of one registry key and the text file that holds them.
//
// A value is typed: a string, a 32-bit or 64-bit integer, binary bytes or a
// date-time (days since 1899-12-30, see DateTime). Value names compare
// ASCII-case-insensitively and keep the case they were first written with, as
// the Windows registry does. The file form (docs/registry_store.md) is one
// header line, one value a line and an end line with the number of values, so
// a truncated or edited file is recognised instead of half read.
//
// RegistryValue and RegistryValues are plain values; a RegistryValues object
// is used by one thread at a time. The encode and decode functions are
// stateless and safe to call from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The letters are those of the values file and of `qvdiag reg`.
enum class RegistryValueType : char {
  kString = 's',
  kInt32 = 'i',
  kInt64 = 'q',
  kBinary = 'b',
  kDateTime = 'd',
};

struct RegistryValue {
  RegistryValueType type = RegistryValueType::kString;
  std::string text;                 // kString
  int64_t number = 0;               // kInt32 (always within 32 bits) and kInt64
  std::vector<uint8_t> bytes;       // kBinary
  double dateTime = 0.0;            // kDateTime

  static RegistryValue String(std::string text);
  static RegistryValue Int32(int32_t value);
  static RegistryValue Int64(int64_t value);
  static RegistryValue Binary(std::vector<uint8_t> bytes);
  static RegistryValue DateTimeDays(double days);

  friend bool operator==(const RegistryValue& a, const RegistryValue& b);
};

// The name of a type ("string", "32-bit integer", ...), for messages.
std::string_view RegistryValueTypeName(RegistryValueType type);

class RegistryValues {
 public:
  using Entry = std::pair<std::string, RegistryValue>;

  // nullptr when no value of that name exists.
  const RegistryValue* Find(std::string_view name) const;
  // Replaces a value of the same name (keeping the stored name's case and its
  // place) or appends a new one.
  void Set(std::string_view name, RegistryValue value);
  // False when no value of that name existed.
  bool Erase(std::string_view name);
  void Clear() { entries_.clear(); }

  const std::vector<Entry>& Entries() const { return entries_; }
  size_t Size() const { return entries_.size(); }
  bool Empty() const { return entries_.empty(); }

 private:
  std::vector<Entry> entries_;
};

// Whether two names are equal ignoring ASCII case.
bool RegistryNamesEqual(std::string_view a, std::string_view b);

// The largest values file the store reads or writes.
inline constexpr size_t kMaxRegistryFileSize = 16u * 1024u * 1024u;

// The text of a values file.
std::string EncodeRegistryValues(const RegistryValues& values);

// Parses a values file. On damage answers false with a message that names the
// line ("line 4: ...") and leaves `values` empty.
bool DecodeRegistryValues(std::string_view text, RegistryValues& values, std::string& error);

}  // namespace qv
