#include "interface_library/directory/directory_debug_log.h"

#include <string>

#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/syslog_writer.h"
#include "platform/trusted_link.h"

namespace qv {

std::filesystem::path DirectoryDebugLog::File() { return DataFolder() / "logs" / "directory-debug.log"; }

void DirectoryDebugLog::Note(std::string_view name, std::string_view value) {
  if (!enabled_) return;
  const std::filesystem::path file = File();
  const auto refuse = [this](const Status& why) {
    if (refusal_ == why.Text()) return;  // said once
    refusal_ = why.Text();
    static const SyslogWriter syslog("pernsoll");
    syslog.Write(SyslogSeverity::kWarning, "Directory debug log: " + refusal_);
  };
  auto folder = OpenConfiguredFolder(file.parent_path().string(), DataFolder().string(), true);
  if (!folder) return refuse(folder.GetStatus());
  FileOpenOptions options;
  options.mode = FileOpenMode::kAppend;
  options.followLinks = false;
  options.createMode = 0640;
  options.folder = folder->Get();
  auto opened = PosixFileSystem()->Open(file.string(), options);
  if (!opened) return refuse(opened.GetStatus());
  std::string line;
  line.reserve(name.size() + value.size() + 4);
  line.append(name).append(" = ").append(value).append("\n");
  // One write, so that lines of several processes do not interleave.
  if (Status written = (*opened)->Append(line.data(), line.size()); !written) return refuse(written);
  refusal_.clear();
}

}  // namespace qv
