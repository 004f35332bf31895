#include "platform/kept_file_read.h"

#include "platform/file_system.h"
#include "platform/forwarding_file_system.h"

namespace qv {
namespace {

// The real file system, every open made beneath one folder without
// following a link: ReadWholeFile reads through it unchanged.
class BeneathFileSystem : public ForwardingFileSystem {
 public:
  explicit BeneathFileSystem(std::string folder) : folder_(std::move(folder)) {}

  Result<std::unique_ptr<File>> Open(const std::string& path, const FileOpenOptions& options) override {
    FileOpenOptions below = options;
    below.followLinks = false;
    below.beneath = folder_;
    return Inner().Open(path, below);
  }

 private:
  std::string folder_;
};

}  // namespace

std::string BeneathFolderFor(const std::string& folder, const std::string& path) {
  return !folder.empty() && PathBelowFolder(folder, path) ? folder : FolderPart(path);
}

Result<std::vector<std::uint8_t>> ReadKeptFile(const std::string& folder, const std::string& path,
                                               std::uint64_t limit) {
  BeneathFileSystem files(BeneathFolderFor(folder, path));
  return ReadWholeFile(files, path, limit, /*followLinks=*/false);
}

}  // namespace qv
