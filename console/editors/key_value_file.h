// KeyValueFile: the text form that monitor and response files share. Line 1
// is a fixed title; every further line is a key, "=" and a value. Keys are
// found without regard to case (the first line with the key wins) and a
// missing key reads as an empty value; the title's case counts.
//
// Reading takes any line end (CR LF, LF, a lone CR) and decodes the file as
// UTF-8 when it is valid UTF-8, else as Windows-1252 (what older consoles
// wrote). Writing is UTF-8, every line ended by CR LF. A value is cut at its
// first line break when it is added: a later line of a value would come back
// as a key of its own.
//
// Numbers: integers are read leniently (leading blanks, a sign, the digits up
// to the first other character; no digits read 0). Real numbers must be
// whole numbers of text and accept "." or "," as the decimal separator, so a
// file written under either locale reads under the other. An import reads a
// number into the range its field holds (Ranged): a value outside is taken
// as the nearest bound and noted, so the import can say what it changed.
//
// Loading reads a regular file only, through the platform's non-blocking
// open (a named pipe is refused at once, never waited on; a link to a device
// is refused too), and at most kKeyValueFileSizeLimit bytes: a larger file
// is refused before it is read.
//
// Stateless apart from the lines it holds; one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/base/fixed_text.h"
#include "common/base/text_tools.h"
#include "platform/status.h"

namespace qv {

// Leading blanks, an optional sign, then decimal digits up to the first other
// character; 0 without digits. Saturates far outside 64 bits.
std::int64_t LenientInteger(std::string_view text);

// The most bytes a monitor or response file is read with: real ones hold a
// few hundred to a few thousand.
inline constexpr std::uint64_t kKeyValueFileSizeLimit = 64 * 1024;

// A number an import took as the nearest bound of its field's range.
struct ClampedValue {
  std::string key;  // the file's key ("IP Setup" for an element of its list)
  std::int64_t given = 0;
  std::int64_t used = 0;
  std::int64_t low = 0;
  std::int64_t high = 0;
  // "Severity: 251 lies outside 1 to 99; 99 was used".
  std::string Text() const;
};

// `value` within [low, high]; outside, the nearest bound, noted in `clamped`.
std::int64_t ClampNoted(std::string_view key, std::int64_t value, std::int64_t low, std::int64_t high,
                        std::vector<ClampedValue>& clamped);
// The message an import shows for the values it clamped ("" for none).
std::string ClampedValuesMessage(std::string_view noun, const std::vector<ClampedValue>& clamped);

class KeyValueFile {
 public:
  KeyValueFile() = default;
  explicit KeyValueFile(std::vector<std::string> lines) : lines_(std::move(lines)) {}

  // The file's lines, or why it was not read (kNotFound: no such file;
  // kNotRegularFile; kTooLarge above `limit` bytes; a read error).
  static Result<KeyValueFile> Load(const std::string& path, std::uint64_t limit = kKeyValueFileSizeLimit);
  // Splits decoded text into lines at any line end.
  static KeyValueFile FromText(std::string_view text);

  const std::vector<std::string>& Lines() const { return lines_; }
  std::string Title() const { return lines_.empty() ? std::string() : lines_.front(); }
  // The text after the first "=" of the first line whose key matches.
  std::string Value(std::string_view key) const;
  std::int64_t Integer(std::string_view key) const { return LenientInteger(Value(key)); }
  // The key's integer within [low, high] (ClampNoted).
  std::int64_t Ranged(std::string_view key, std::int64_t low, std::int64_t high,
                      std::vector<ClampedValue>& clamped) const {
    return ClampNoted(key, Integer(key), low, high, clamped);
  }

  // Whether the file carries `title` (exactly) and a minimum reader revision.
  bool HasTitle(std::string_view title, std::string_view minimumKey) const;

 private:
  std::vector<std::string> lines_;
};

// Builds the lines of a file: the title, then keys in the order added.
class KeyValueWriter {
 public:
  explicit KeyValueWriter(std::vector<std::string>& lines) : lines_(lines) {}
  void Title(std::string_view title) { lines_.emplace_back(title); }
  // Leaves out an empty value; cuts the value at its first line break.
  void Add(std::string_view key, std::string_view value);
  void Add(std::string_view key, std::int64_t value) { Add(key, std::to_string(value)); }

 private:
  std::vector<std::string>& lines_;
};

// `path` with "." and the extension added when its file name has none.
std::string WithDefaultExtension(std::string path, std::string_view extension);

// Writes the lines as UTF-8, each ended by CR LF, replacing the file.
bool SaveKeyValueLines(const std::string& path, const std::vector<std::string>& lines);

// A real number that takes the whole text (blanks around it allowed), with
// "." or "," as the decimal separator; nullopt when it is not one.
std::optional<double> ParseRealNumber(std::string_view text);

// The shortest decimal text that reads back as `value`, "." as separator.
std::string ShortestRealText(double value);

// Whether a file's minimum reader revision is newer than `known`: compared
// as text byte by byte, a longer text being the greater when the shorter is
// its start ("2", "10", "1.1" and "1 " are newer than "1"; "0" and "05" not).
bool RevisionNewerThan(std::string_view minimum, std::string_view known);

// The name an import takes, at most `maxBytes` bytes of UTF-8 (the record's
// name field): the name cut there on a whole character; while `taken`
// answers true for it, every " (n)" is removed, n raised and " (n)" appended
// ("Disk", "Disk (2)", "Disk (3)"), the name being cut further so that the
// suffix always fits; a long name thus stays unique however often it comes
// in. `appended` gets the last n, 1 when the name was free.
template <typename Taken>
std::string FreeImportName(std::string name, std::size_t maxBytes, Taken taken, int& appended) {
  int n = 1;
  std::string candidate = name.substr(0, Utf8PrefixLength(name, maxBytes));
  while (taken(candidate)) {
    name = TextTools::ReplaceAll(name, " (" + std::to_string(n) + ")", "");
    ++n;
    const std::string suffix = " (" + std::to_string(n) + ")";
    const std::size_t room = maxBytes > suffix.size() ? maxBytes - suffix.size() : 0;
    candidate = name.substr(0, Utf8PrefixLength(name, room)) + suffix;
  }
  appended = n;
  return candidate;
}

}  // namespace qv
