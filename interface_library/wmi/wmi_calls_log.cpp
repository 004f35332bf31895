#include "interface_library/wmi/wmi_calls_log.h"

#include <cstdio>
#include <filesystem>

#include "interface_library/wmi/wmi_object_text_renderer.h"
#include "platform/ascii_chars.h"

namespace qv {
namespace {

void AppendField(std::string& line, std::string_view text) {
  static const char kHex[] = "0123456789ABCDEF";
  line += '\t';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      line += "\\x";
      line += kHex[c >> 4];
      line += kHex[c & 0x0F];
    } else {
      line += ch;
    }
  }
}

std::string TimeText(DateTime time) {
  const std::optional<CivilDateTime> civil = time.ToCivil();
  if (!civil) return "0000-00-00 00:00:00.000";
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", civil->year, civil->month, civil->day,
                civil->hour, civil->minute, civil->second, civil->millisecond);
  return text;
}

}  // namespace

bool IsWmiSecretParameter(std::string_view name) {
  constexpr std::string_view kSecret = "password";
  if (name.size() < kSecret.size()) return false;
  for (size_t at = 0; at + kSecret.size() <= name.size(); ++at) {
    if (AsciiEqualsIgnoringCase(name.substr(at, kSecret.size()), kSecret)) return true;
  }
  return false;
}

std::string FormatWmiCallLine(const WmiCallRecord& call) {
  std::string line = TimeText(call.time);
  AppendField(line, call.host);
  AppendField(line, call.namespaceName);
  AppendField(line, call.objectPath);
  AppendField(line, call.method);
  if (call.inParameters) {
    for (const WmiProperty& parameter : call.inParameters->Properties()) {
      if (parameter.value.IsNull()) continue;
      // Rendered values escape their control characters themselves.
      const std::string value = IsWmiSecretParameter(parameter.name) ? "***" : RenderWmiValue(parameter);
      AppendField(line, parameter.name + "=" + value);
    }
  }
  line += '\n';
  return line;
}

WmiCallsLog::WmiCallsLog(std::string path, std::shared_ptr<FileSystem> fileSystem)
    : path_(std::move(path)), fileSystem_(fileSystem ? std::move(fileSystem) : PosixFileSystem()) {}

Status WmiCallsLog::Append(const WmiCallRecord& call) const {
  const std::string line = FormatWmiCallLine(call);
  const std::string folder = std::filesystem::path(path_).parent_path().string();
  if (!folder.empty()) {
    if (Status made = fileSystem_->CreateFolders(folder); !made) return made.Context("WMI calls log");
  }
  FileOpenOptions options;
  options.mode = FileOpenMode::kAppend;
  options.followLinks = false;
  options.createMode = kSharedFileMode;
  Result<std::unique_ptr<File>> opened = fileSystem_->Open(path_, options);
  if (!opened) return opened.GetStatus().Context("WMI calls log");
  File& file = **opened;
  if (Result<FileLockResult> locked = file.LockWrite(true); !locked) return locked.GetStatus().Context("WMI calls log");
  const Result<std::uint64_t> before = file.Size();
  if (!before) return before.GetStatus().Context("WMI calls log");
  const Status written = file.Append(line.data(), line.size());
  if (written) return written;
  // A part of the line may have reached the file: cut it away so that every
  // line stays whole.
  const Status cut = file.Truncate(*before);
  return cut ? written.Context("WMI calls log")
             : written.Context("WMI calls log").WithReason(written.Reason() + "; not cut back: " + cut.Reason());
}

}  // namespace qv
