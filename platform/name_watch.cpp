#include "platform/name_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>

#include "platform/file_system.h"

namespace qv {
namespace {

// What moves a name away from the inode it named: the inode moved, its link
// count changed (unlinked, or replaced by a rename onto its name), or gone.
constexpr unsigned kNameChanges = IN_MOVE_SELF | IN_DELETE_SELF | IN_ATTRIB;

}  // namespace

int NameWatch::Add(const std::string& path, unsigned mask) {
  const int descriptor = ::inotify_add_watch(fd_.Get(), path.c_str(), mask | IN_DONT_FOLLOW);
  if (descriptor >= 0) ++uses_[descriptor];
  return descriptor;
}

void NameWatch::Drop(int descriptor) {
  const auto found = uses_.find(descriptor);
  if (found == uses_.end()) return;
  if (--found->second > 0) return;
  uses_.erase(found);
  (void)::inotify_rm_watch(fd_.Get(), descriptor);
}

int NameWatch::Watch(const std::string& path) {
  if (!fd_.IsOpen()) {
    if (failed_) return -1;
    fd_.Reset(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
    if (!fd_.IsOpen()) {
      failed_ = true;
      return -1;
    }
  }
  const int file = Add(path, kNameChanges);
  if (file < 0) return -1;
  const std::string part = FolderPart(path);
  const int folder = Add(part.empty() ? std::string(".") : part, kNameChanges | IN_ONLYDIR);
  if (folder < 0) {
    Drop(file);
    return -1;
  }
  const int token = nextToken_++;
  tokens_[token] = {file, folder};
  return token;
}

void NameWatch::Forget(int token) {
  const auto found = tokens_.find(token);
  if (found == tokens_.end()) return;
  Drop(found->second.first);
  Drop(found->second.second);
  tokens_.erase(found);
}

bool NameWatch::Changed() {
  if (!fd_.IsOpen()) return true;
  bool changed = false;
  alignas(inotify_event) char events[4096];
  for (;;) {
    const ssize_t got = ::read(fd_.Get(), events, sizeof events);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // Nothing (more) queued; any other failure is taken as a change.
      if (got < 0 && errno != EAGAIN) changed = true;
      return changed;
    }
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      // A watch ended by Forget says so: no change of a name.
      if ((event->mask & IN_IGNORED) == 0) changed = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
}

}  // namespace qv
