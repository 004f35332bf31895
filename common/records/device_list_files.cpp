#include "common/records/device_list_files.h"

#include <algorithm>
#include <filesystem>

#include "common/base/text_tools.h"

namespace qv {

bool MatchesDeviceListKind(int kind, std::string_view fileName) {
  const std::string lower = TextTools::ToLowerAscii(fileName);
  switch (kind) {
    case kDeviceListKindXml:
      return lower.ends_with("_qv.xml");
    case kDeviceListKindNetwork:
      return lower.starts_with("qv2_net_") && lower.ends_with(".txt");
    case kDeviceListKindComputer:
      return lower.starts_with("qv2_pc_") && lower.ends_with(".txt");
    default:
      return false;
  }
}

std::vector<std::string> FindDeviceListFiles(const std::string& folder, bool xml, bool network, bool computer,
                                             int limit) {
  std::vector<std::string> found;
  const bool asked[3] = {xml, network, computer};
  int examined = 0;
  for (int kind = kDeviceListKindXml; kind <= kDeviceListKindComputer; ++kind) {
    if (!asked[kind]) continue;
    std::vector<std::string> names;
    std::error_code error;
    bool first = true;
    for (std::filesystem::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
         it.increment(error)) {
      if (!first && examined >= limit) break;
      first = false;
      ++examined;
      const std::string name = it->path().filename().string();
      if (!MatchesDeviceListKind(kind, name)) continue;
      // The entry as it stands, a link not followed: a link or a pipe at a
      // list's name is named, so that its reader refuses it and says so.
      std::error_code typeError;
      const std::filesystem::file_status status = it->symlink_status(typeError);
      if (typeError || std::filesystem::is_directory(status)) continue;
      if (std::filesystem::is_regular_file(status)) {
        std::error_code sizeError;
        const std::uintmax_t size = it->file_size(sizeError);
        if (sizeError || size >= kDeviceListFileLimit) continue;
      }
      names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    found.insert(found.end(), names.begin(), names.end());
  }
  return found;
}

}  // namespace qv
