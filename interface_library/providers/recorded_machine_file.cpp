#include "interface_library/providers/recorded_machine_file.h"

#include <filesystem>

#include "interface_library/wmi/wmi_value.h"

namespace qv {
namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// A bare value as it stands, or a quoted one unescaped; nullopt when the
// quotes are not closed, an escape is unknown or anything follows them.
std::optional<std::string> Value(std::string_view text) {
  if (text.empty() || text.front() != '"') return std::string(text);
  std::string value;
  for (size_t at = 1; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      if (at + 1 != text.size()) return std::nullopt;
      return value;
    }
    if (c == '\\') {
      if (at + 1 >= text.size() || (text[at + 1] != '"' && text[at + 1] != '\\')) return std::nullopt;
      value += text[++at];
      continue;
    }
    value += c;
  }
  return std::nullopt;
}

}  // namespace

Result<RecordedMachineFile> ParseRecordedMachineFile(std::string_view text, const std::string& source) {
  RecordedMachineFile machine;
  std::optional<std::string> user, password, delay;
  int number = 0;
  const auto damage = [&](const std::string& reason) {
    return Status(StatusCode::kDamaged, source, "machine file, line " + std::to_string(number)).WithReason(reason);
  };
  size_t start = 0;
  while (start < text.size()) {
    size_t stop = text.find('\n', start);
    if (stop == std::string_view::npos) stop = text.size();
    const std::string_view line = Trim(text.substr(start, stop - start));
    start = stop + 1;
    ++number;
    for (const char c : line) {
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return damage("a control character");
    }
    if (line.empty() || line.front() == '#') continue;
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return damage("\"name = value\" is expected");
    const std::string_view name = Trim(line.substr(0, equals));
    const std::optional<std::string> value = Value(Trim(line.substr(equals + 1)));
    if (!value) return damage("the quoted value of " + std::string(name) + " is not closed or is followed by more");
    std::optional<std::string>* slot = nullptr;
    if (name == "user") {
      slot = &user;
    } else if (name == "password") {
      slot = &password;
    } else if (name == "row-delay-ms") {
      slot = &delay;
    } else {
      return damage("unknown setting \"" + std::string(name.substr(0, 40)) + "\"");
    }
    if (slot->has_value()) return damage(std::string(name) + " is given twice");
    if (slot == &delay) {
      const std::optional<std::int64_t> ms = ParseWmiSigned(*value);
      if (!ms || *ms < 0 || *ms > kRecordedMaxRowDelayMs) {
        return damage("row-delay-ms is not a number of milliseconds from 0 to " + std::to_string(kRecordedMaxRowDelayMs));
      }
      machine.rowDelay = std::chrono::milliseconds(*ms);
    }
    *slot = *value;
  }
  if (user.has_value() != password.has_value()) {
    return Status(StatusCode::kDamaged, source, "machine file")
        .WithReason(user ? "a user is given without a password" : "a password is given without a user");
  }
  if (user) {
    if (user->empty()) return Status(StatusCode::kDamaged, source, "machine file").WithReason("the user is empty");
    machine.login = RecordedMachineLogin{std::move(*user), std::move(*password)};
  }
  return machine;
}

Result<RecordedMachineFile> ReadRecordedMachineFile(FileSystem& fileSystem, const std::string& machineFolder) {
  const std::string path = (std::filesystem::path(machineFolder) / kRecordedMachineFileName).string();
  Result<std::vector<std::uint8_t>> bytes = ReadWholeFile(fileSystem, path, kRecordedMachineFileLimit);
  if (!bytes) {
    if (bytes.GetStatus().Code() == StatusCode::kNotFound) return RecordedMachineFile{};
    return bytes.GetStatus();
  }
  return ParseRecordedMachineFile(
      std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), path);
}

}  // namespace qv
