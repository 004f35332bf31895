#include "console/framework/private_copy_page.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <vector>

#include "console/framework/console_services.h"
#include "platform/file_system.h"
#include "platform/unique_fd.h"

namespace qv {
namespace {

// A folder only this account may enter: $XDG_RUNTIME_DIR qualifies when it
// is one, looked at without following a link.
bool PrivateBase(const char* folder) {
  if (folder == nullptr || folder[0] != '/') return false;
  struct stat st {};
  return ::lstat(folder, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string BaseFolder() {
  if (const char* runtime = ::getenv("XDG_RUNTIME_DIR"); PrivateBase(runtime)) return runtime;
  if (const char* temporary = ::getenv("TMPDIR"); temporary != nullptr && temporary[0] == '/') return temporary;
  return "/tmp";
}

class CopyFolder {
 public:
  ~CopyFolder() {
    if (!folder_.IsOpen()) return;
    if (auto names = NamesIn(folder_.Get())) {
      for (const std::string& name : *names) (void)::unlinkat(folder_.Get(), name.c_str(), 0);
    }
    (void)::rmdir(path_.c_str());
  }

  Result<std::string> Fresh(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
      return Status(StatusCode::kInvalid, name, "cannot write the page").WithReason("it is not one file name");
    }
    std::lock_guard hold(lock_);
    if (!folder_.IsOpen()) {
      if (Status made = Make(); !made) return made;
    }
    const std::string path = path_ + "/" + name;
    // Only this account can have put anything here: an older page of this
    // console's, written over by a new one.
    if (::unlinkat(folder_.Get(), name.c_str(), 0) != 0 && errno != ENOENT) {
      return Status::FromErrno(errno, path, "cannot remove the old page");
    }
    UniqueFd page(::openat(folder_.Get(), name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!page.IsOpen()) return Status::FromErrno(errno, path, "cannot create the page");
    return path;
  }

 private:
  Status Make() {
    std::string pattern = BaseFolder() + "/quorvantis-copies-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes a new folder, 0700, of this account's.
    if (::mkdtemp(buffer.data()) == nullptr) return Status::FromErrno(errno, pattern, "cannot create a folder");
    UniqueFd folder(::open(buffer.data(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder.IsOpen()) return Status::FromErrno(errno, buffer.data(), "cannot open the folder");
    path_ = buffer.data();
    folder_ = std::move(folder);
    return {};
  }

  std::mutex lock_;
  UniqueFd folder_;
  std::string path_;
};

}  // namespace

Result<std::string> FreshCopyPage(const std::string& name) {
  static CopyFolder folder;
  return folder.Fresh(name);
}

std::optional<std::string> FreshCopyPageOrSay(MessageBoxService* messages, const std::string& name) {
  auto page = FreshCopyPage(name);
  if (page) return *page;
  if (messages != nullptr) {
    messages->Show("The page was not written:\n\n" + page.GetStatus().Text(), "", MessageButtons::kOk,
                   MessageIcon::kWarning);
  }
  return std::nullopt;
}

}  // namespace qv
