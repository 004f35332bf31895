// NameWatch: tells a writer that holds files open whether any of them may
// have left its name (moved, removed, replaced) without a look at the
// names themselves.
//
// The kernel notes such changes as they happen (inotify(7)): each file
// watched, and the folder that holds it, report being moved or removed and a
// change of their link count (a file unlinked, or replaced by a rename onto
// its name). Changed() then answers with one read that finds nothing to say
// in the usual case, instead of a lookup of every part of a path. An event
// that is no change of name (a mode changed) is reported all the same: the
// caller looks at the name and keeps its file when it is still there.
//
// What it does not see: a folder higher up moved, a change made on another
// machine over a network file system, a file system mounted over a folder.
// Callers look at the name itself now and then for those.
//
// Where the kernel refuses (no inotify, the watch limit reached), Watch
// answers false and the caller looks at the name every time. Used by one
// thread.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/unique_fd.h"

namespace qv {

class NameWatch {
 public:
  // The file at `path` (not followed if it is a link) and its folder. A
  // token for Forget, or -1 when nothing is watched.
  int Watch(const std::string& path);
  // Ends the watch that Watch answered `token` for.
  void Forget(int token);
  // Whether something watched may have changed since the last call (true
  // also when the kernel's queue overflowed).
  bool Changed();

 private:
  int Add(const std::string& path, unsigned mask);
  void Drop(int descriptor);

  UniqueFd fd_;
  bool failed_ = false;  // the kernel refused an instance: none is asked for again
  std::unordered_map<int, int> uses_;  // watch descriptor -> watches that share it
  // token -> the descriptors of the file and its folder
  std::unordered_map<int, std::pair<int, int>> tokens_;
  int nextToken_ = 0;
};

}  // namespace qv
