#include "platform/root_only_path.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace qv {
namespace {

constexpr mode_t kWritableByOthers = S_IWGRP | S_IWOTH;

Status Refused(StatusCode code, const std::filesystem::path& path, const std::string& why) {
  return Status(code, path.string(), "cannot trust").WithReason(path.string() + " " + why);
}

// The owner and the write bits; `folder` tells which rules apply.
Status CheckOne(const std::filesystem::path& path, bool folder) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT) return Refused(StatusCode::kNotFound, path, "does not exist");
    return Status::FromErrno(error, path.string(), "cannot examine");
  }
  if (S_ISLNK(info.st_mode)) return Refused(StatusCode::kNotRegularFile, path, "is a symbolic link");
  if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) {
    return Refused(StatusCode::kNotRegularFile, path, folder ? "is not a folder" : "is not a regular file");
  }
  if (info.st_uid != 0) {
    return Refused(StatusCode::kPermission, path, "is owned by uid " + std::to_string(info.st_uid) + ", not by root");
  }
  if ((info.st_mode & kWritableByOthers) == 0) return {};
  if (folder && (info.st_mode & S_ISVTX) != 0) return {};
  const std::string who = (info.st_mode & S_IWOTH) != 0 ? "anyone" : "its group";
  return Refused(StatusCode::kPermission, path,
                 folder ? "is a folder that " + who + " can change" : "can be changed by " + who);
}

}  // namespace

Status CheckOnlyRootCanChange(const std::filesystem::path& file) {
  const std::filesystem::path absolute = std::filesystem::absolute(file).lexically_normal();
  if (Status checked = CheckOne(absolute, false); !checked) return checked;
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(absolute.parent_path(), error);
  if (error) return Status::FromErrno(error.value(), absolute.parent_path().string(), "cannot resolve");
  for (;;) {
    if (Status checked = CheckOne(folder, true); !checked) return checked;
    if (folder == folder.root_path()) return {};
    folder = folder.parent_path();
  }
}

}  // namespace qv
