#include "common/settings/file_connection_control.h"

#include "common/base/system_paths.h"
#include "common/base/text_tools.h"

namespace qv {
namespace {

constexpr std::string_view kDatabaseExtension = ".ydb";

bool IsLinuxPath(std::string_view path) { return !path.empty() && path.front() == '/'; }

}  // namespace

void FileConnectionControl::SetLocation(std::string_view path, std::string_view machine) {
  givenPath_ = std::string(path);
  // A Linux path names its file with its case; only a Windows-form path is
  // case-blind and shown lower-cased.
  path_ = IsLinuxPath(path) ? std::string(path) : TextTools::ToLowerAscii(path);
  machine_ = TextTools::ToLowerAscii(machine);
  server_.clear();
  folder_.clear();
  baseName_.clear();
  extension_.clear();

  std::string server;
  std::string fileName;
  SystemTools::SplitDatabasePath(givenPath_, server, fileName, folder_);
  server_ = server == "." ? std::string() : TextTools::ToLowerAscii(server);

  const auto parts = TextTools::Split(fileName, ".");
  if (parts.empty()) return;
  // The last part is the extension; the one before it the base name (for
  // "net.old.ydb" that is "old"). A name without a dot is both.
  extension_ = parts.back();
  baseName_ = parts.size() == 1 ? parts.back() : parts[parts.size() - 2];
}

bool FileConnectionControl::IsNetworkPath() const {
  if (IsLinuxPath(folder_)) return false;
  return folder_.find(":\\") == std::string::npos;
}

std::string FileConnectionControl::AccessPath() const {
  return server_.empty() ? folder_ : SystemTools::AdminSharePath(folder_, server_);
}

std::string FileConnectionControl::CommitBase() const {
  std::string base = givenPath_;
  if (TextTools::EndsWithIgnoringCaseAscii(base, kDatabaseExtension)) {
    base.resize(base.size() - kDatabaseExtension.size());
  }
  return base;
}

std::string FileConnectionControl::CommitFileName() const { return CommitBase() + "_commit.bdat"; }

std::string FileConnectionControl::SecondCommitFileName() const { return CommitBase() + "_2commit.bdat"; }

}  // namespace qv
