// ConfiguredFolders: the folders an administrator configures for the engine
// (the log folder, the statistics folder), each reached once a cycle and
// held open until the engine goes.
//
// A configured folder below the data folder is reached from the data folder
// part by part (OpenConfiguredFolder, platform/trusted_link.h): a symbolic
// link on the way is followed only when root or the engine's account owns
// it, and one of any other account is refused with a reason that names its
// owner. Every file the engine then appends to, creates, looks at or removes
// below the folder is reached from the descriptor held here (openat,
// mkdirat, unlinkat, renameat), never by the configured path again: a group
// member who swaps the folder for a link of their own after the reach
// changes nothing, and a swap before it is refused.
//
// A folder whose configured text changes during the cycle (a folder move)
// is reached once more under its new text; the descriptors reached before
// stay open until the engine goes, so nothing that took one is left with a
// descriptor closed under it. A refusal also stands for the cycle (the
// folder is not looked at again); only a folder that is missing is looked
// for again, as it may be made meanwhile.
//
// Used on the service thread only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace qv {

// A folder reached and held open elsewhere, as a view: its descriptor and
// the path it was reached by, ending in "/" (what messages name, and what
// a file's path below it begins with).
struct ReachedFolder {
  int fd = -1;
  std::string path;
  bool IsOpen() const { return fd >= 0; }
};

// The folders of `below` ("Devices/pc1"; empty: the root itself) below the
// held `root`, each opened from the one before without following a link or
// waiting on a pipe; the last one opened (a descriptor of its own). A part
// that is missing fails (kNotFound) or, with `make`, is made (2770; `made`,
// when given, tells whether the last part was). ".." is refused; a link, a
// pipe or a file in place of a part is refused as OpenFolderIn refuses it,
// naming the part's whole path.
Result<UniqueFd> OpenFoldersBelow(const ReachedFolder& root, std::string_view below, bool make = false,
                                  bool* made = nullptr);

class ConfiguredFolders {
 public:
  // The folder configured as `folder` (an empty text configures none:
  // kInvalid), reached at the first call for that text and held; made (2770)
  // when missing and `create`. The refusal or failure otherwise.
  Result<ReachedFolder> Reach(const std::string& folder, bool create);

  // How many reaches walked from the data folder (tests: once a cycle).
  int Walks() const { return walks_; }

 private:
  struct Held {
    std::string folder;  // as configured
    std::string path;    // with its trailing "/"
    UniqueFd fd;
    Status failure;      // when not open
  };
  std::vector<Held> held_;  // a handful: one a folder and configured text
  int walks_ = 0;
};

}  // namespace qv
