// The folders an administrator configures (the mail queue, the backup, the
// registry store, the database's, the log's) that lie below the data folder
// are reached from the data folder part by part, as everything else there:
// a group member who renames one of them and puts a symbolic link in its
// place must not get the system's files written or read where the link
// points. An administrator may have put a link there on purpose (a backup
// folder on another disk), so a link is followed when root or the account
// this process runs as owns it, as the kernel's protected-symlinks rule
// trusts a link by its owner, and refused, saying whose it is, otherwise.
// A folder configured elsewhere is taken as the administrator set it.
//
// The link that is followed is the one whose owner was read: its target is
// read from the same open handle, so a link swapped in between is not
// followed. Plain functions, safe from any thread.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace qv {

// Whether a symbolic link owned by `owner` may be followed to a configured
// folder: root's, or this process's own account's (its effective uid).
bool TrustedLinkOwner(uid_t owner);

// The configured folder `folder`, opened. One that lies below `dataFolder`
// is reached from it: each part is gone through without following a link,
// but a link owned as TrustedLinkOwner says is followed (to wherever it
// points), and one of any other account is refused with kPermission ("it is
// a symbolic link owned by uid 1000, neither root nor this program's
// account"). With `create`, missing folders are made (2770) on the way: below
// `dataFolder` part by part, elsewhere as FileSystem::CreateFolders makes
// them. An empty `dataFolder` is no folder to lie below.
Result<UniqueFd> OpenConfiguredFolder(const std::string& folder, const std::string& dataFolder, bool create);

// The folder that holds the configured file `file`, reached as
// OpenConfiguredFolder reaches it (nothing made), for the file's last part to
// be opened in it without following a link. A link at that part owned as
// TrustedLinkOwner says is followed: the answer is then no folder (not open)
// and the file is opened by its path; so it is for a file that does not lie
// below `dataFolder`. A link of any other account at that part is refused
// with kPermission, as a folder's.
Result<UniqueFd> OpenConfiguredFileFolder(const std::string& file, const std::string& dataFolder);

}  // namespace qv
