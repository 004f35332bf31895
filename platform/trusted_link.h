// The folders an administrator configures (the mail queue, the backup, the
// registry store, the database's, the log's) and the files named in them
// (the database, the hosts file) that lie below the data folder are reached
// from the data folder part by part, as everything else there: a group
// member who renames one of them and puts a symbolic link in its place must
// not get the system's files written or read where the link points. An
// administrator may have put a link there on purpose (a backup folder on
// another disk), so a link is followed when root or the account this process
// runs as owns it, as the kernel's protected-symlinks rule trusts a link by
// its owner, and refused, saying whose it is, otherwise. A followed link's
// target is walked part by part under the same rule (an absolute target
// from "/", a relative one from the folder that holds the link; ".." there
// goes up as the kernel goes), so another account's link inside it is
// refused too; at most 40 links are followed, as the kernel follows.
// A folder configured elsewhere is taken as the administrator set it.
//
// What is reached is held: the answer is an open folder, and a configured
// file is answered as that folder and a name to open in it without
// following a link, never as a path to open again. The link that is
// followed is the one whose owner was read: its target is read from the
// same open handle, and every part is opened with O_NOFOLLOW from the folder
// opened before it, so a name swapped for a link meanwhile is looked at
// again, never followed unseen. Plain functions, safe from any thread.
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
// but a link owned as TrustedLinkOwner says is followed (its target walked
// under the same rule), and one of any other account is refused with
// kPermission, naming the part ("it is a symbolic link owned by uid 1000,
// neither root nor this program's account"); a part that is no folder is
// refused with kNotRegularFile, ".." in `folder` with kPermission. With
// `create`, missing folders of `folder` are made (2770) on the way: below
// `dataFolder` part by part (not inside a followed link's target, which must
// exist), elsewhere as FileSystem::CreateFolders makes them. An empty
// `dataFolder` is no folder to lie below.
Result<UniqueFd> OpenConfiguredFolder(const std::string& folder, const std::string& dataFolder, bool create);

// A configured file as reached: the folder that holds it, held, and its name
// there.
struct ConfiguredFile {
  // The folder that holds the file, open.
  UniqueFd folder;
  // The file's name in `folder` (one part): open it there without following
  // a link (FileOpenOptions::folder, O_NOFOLLOW), so that a link put at the
  // name after this answer is refused, not followed.
  std::string name;
  // The file as messages name it, ending in `name` (what
  // FileSystem::Open takes with FileOpenOptions::folder): the configured
  // path, or, once a link was followed on the way, where it led.
  std::string path;
};

// The configured file `file`, reached as OpenConfiguredFolder reaches its
// folder (nothing made). A link at its last part owned as TrustedLinkOwner
// says is followed under the same walk to the folder that holds its target
// and the target's last name (again, while that is a trusted link); one of
// any other account is refused with kPermission, as a folder's. A file that
// does not lie below `dataFolder` is reached as the administrator set it:
// every link on the way and at its name followed. A path whose last part
// names no file ("", "." or "..", a link to "dir/") is refused with
// kNotRegularFile. What is at the name otherwise (a file, nothing, a pipe)
// is for the caller's open to find.
Result<ConfiguredFile> OpenConfiguredFileFolder(const std::string& file, const std::string& dataFolder);

}  // namespace qv
