// Reaching a record's own folder below the per-device root (the statistics
// folder of the mounted database) once, for everything the console does in
// it afterwards: the note read and saved, the folder handed to the desktop.
//
// The root is a configured folder: reached from the data folder when it lies
// there (OpenConfiguredFolder: a symbolic link on the way is followed only
// when root or this console's account owns it, another account's refused
// with whose it is), taken as the administrator set it elsewhere. Below it
// each folder is opened from the one before without following a link, so a
// group member who puts a link in place of a record's folder, or swaps two
// names meanwhile, cannot lead the console out of the root: what is opened
// stays the folder that was checked. Plain functions, safe from any thread.
#pragma once

#include <string>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace qv {

// The folder `folder` below the per-device root `root`, opened as above
// (missing folders below the root made, 2770, with `create`; the root itself
// is never made). A folder that is not below
// the root, or climbs out of it with "..", is refused (kInvalid, "not below
// the per-device root <root>"); an empty root or folder too.
Result<UniqueFd> OpenNodeFolder(const std::string& root, const std::string& folder, bool create);

}  // namespace qv
