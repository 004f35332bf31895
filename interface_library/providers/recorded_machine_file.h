// The machine file of a recorded machine ("machine.conf" in its folder): how
// the machine answers logins and how fast it hands out rows.
//
//   # pc2 accepts one login only
//   user = PC2\auditor
//   password = "Recorded-2"
//   row-delay-ms = 40
//
// One setting per line as `name = value`; blank lines and lines whose first
// non-blank character is "#" are left out. Names: `user` and `password` (the
// only login the machine accepts; both or neither), `row-delay-ms` (a pause
// before each row an enumeration hands out, 0 to 60000). A value stands
// bare (blanks around it dropped) or in double quotes, where a backslash
// escapes \" and \\ (for a value with blanks at its ends, or an empty
// password).
//
// The file is untrusted input: an unknown name, a setting given twice, a
// line without "=", a control character or a value out of range is damage
// naming the file and the line, and the file is capped at 64 KiB.
// Plain functions and values, safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

inline constexpr std::string_view kRecordedMachineFileName = "machine.conf";
inline constexpr std::uint64_t kRecordedMachineFileLimit = 64 * 1024;
inline constexpr std::int64_t kRecordedMaxRowDelayMs = 60000;

struct RecordedMachineLogin {
  std::string user;
  std::string password;
};

struct RecordedMachineFile {
  // The only login accepted; none: every login and none.
  std::optional<RecordedMachineLogin> login;
  std::chrono::milliseconds rowDelay{0};
};

Result<RecordedMachineFile> ParseRecordedMachineFile(std::string_view text, const std::string& source);

// The machine file of a machine folder; the defaults when there is none.
Result<RecordedMachineFile> ReadRecordedMachineFile(FileSystem& fileSystem, const std::string& machineFolder);

}  // namespace qv
