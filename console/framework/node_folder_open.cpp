#include "console/framework/node_folder_open.h"

#include <filesystem>

#include "platform/data_folder.h"
#include "platform/file_system.h"
#include "platform/trusted_link.h"

namespace qv {

Result<UniqueFd> OpenNodeFolder(const std::string& root, const std::string& folder, bool create) {
  if (root.empty() || folder.empty()) return Status(StatusCode::kInvalid, folder, "no per-device folder");
  namespace fs = std::filesystem;
  const fs::path base = fs::path(root).lexically_normal();
  const fs::path relative = fs::path(folder).lexically_normal().lexically_relative(base);
  if (relative.empty() || relative.is_absolute() || *relative.begin() == "..") {
    return Status(StatusCode::kInvalid, folder, "not below the per-device root " + root);
  }
  // The root is the database's folder: it is there, or nothing is made.
  auto opened = OpenConfiguredFolder(base.string(), DataFolder().string(), false);
  if (!opened) return opened.GetStatus();
  return OpenFoldersIn(opened->Get(), base.string(), relative.string(), create);
}

}  // namespace qv
