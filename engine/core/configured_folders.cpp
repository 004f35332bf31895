#include "engine/core/configured_folders.h"

#include <utility>

#include "platform/data_folder.h"
#include "platform/trusted_link.h"

namespace qv {

Result<ReachedFolder> ConfiguredFolders::Reach(const std::string& folder, bool create) {
  if (folder.empty()) {
    return Status(StatusCode::kInvalid, folder, "cannot use the folder").WithReason("no folder is configured");
  }
  for (const Held& held : held_) {
    if (held.folder != folder) continue;
    if (held.fd.IsOpen()) return ReachedFolder{held.fd.Get(), held.path};
    return held.failure;
  }
  ++walks_;
  auto opened = OpenConfiguredFolder(folder, DataFolder().string(), create);
  Held held{folder, folder.back() == '/' ? folder : folder + "/", UniqueFd(), Status()};
  if (!opened) {
    // A missing folder may be made later in the cycle (a move's target):
    // looked for again. Anything else is the cycle's answer.
    if (opened.GetStatus().Code() == StatusCode::kNotFound) return opened.GetStatus();
    held.failure = opened.GetStatus();
    held_.push_back(std::move(held));
    return held_.back().failure;
  }
  held.fd = std::move(*opened);
  held_.push_back(std::move(held));
  return ReachedFolder{held_.back().fd.Get(), held_.back().path};
}

}  // namespace qv
