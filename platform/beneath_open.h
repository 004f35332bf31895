// Opening and removing files below a trusted folder, by a path that comes
// from outside, without leaving the folder.
//
// The folder (`root`, a mount point the administrator configured) is trusted
// as it stands, a symbolic link included; the parts below it are not: a
// scanned machine may have put symbolic links in its share. Every part is
// resolved below the folder: a symbolic link is followed only as far as its
// target stays below the folder (a relative target is read from the folder
// that holds the link; ".." climbs back no further than `root`; an absolute
// target counts as leaving, even one that would land inside), so no name can
// reach, read or remove a file outside. A part that leaves is refused with
// kPermission ("it leads out of <root>").
//
// The kernel resolves the whole path at once where it offers openat2(2) with
// RESOLVE_BENEATH. Where that call is refused (kernels before 5.6, or a
// seccomp filter that answers ENOSYS or EPERM), the same rules run here, one
// part at a time, each opened with O_NOFOLLOW after its type was looked at,
// so a part swapped for a link in between is refused rather than followed.
//
// The parts are names: no "/" and no NUL in one (refused as kInvalid); "."
// and ".." are allowed and resolved as above. Opens never block (a named pipe
// is refused as kNotRegularFile at once). Plain functions, safe on any
// thread.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/status.h"
#include "platform/unique_fd.h"

namespace qv {

// How a path is resolved: by the kernel when it can (the default), or part
// by part here (what runs when the kernel refuses; tests choose it to cover
// it on any kernel).
enum class BeneathResolution { kKernelFirst, kPartByPart };

// The regular file at `parts` below `root`, open for reading; symbolic links
// on the way, the last part's included, are followed while they stay below
// `root`.
Result<std::unique_ptr<File>> OpenFileBeneath(const std::filesystem::path& root, const std::vector<std::string>& parts,
                                              BeneathResolution resolution = BeneathResolution::kKernelFirst);

// What `parts` names below `root`, resolved as OpenFileBeneath resolves it,
// when it is a regular file or a folder: the descriptor itself (read only),
// for handing on what was checked. Anything else (a named pipe, without
// waiting; a device) is refused with kNotRegularFile.
Result<UniqueFd> OpenEntryBeneath(const std::filesystem::path& root, const std::vector<std::string>& parts,
                                  BeneathResolution resolution = BeneathResolution::kKernelFirst);

// Removes the name `parts` names below `root`: a regular file, or a symbolic
// link itself (never what it points to). The folders on the way resolve as
// for OpenFileBeneath; a folder or any other kind at the name is refused
// (kNotRegularFile), and so is a last part of "." or "..".
Status RemoveFileBeneath(const std::filesystem::path& root, const std::vector<std::string>& parts,
                         BeneathResolution resolution = BeneathResolution::kKernelFirst);

// Removes `name` (one part) in the open folder `folder` as RemoveFileBeneath
// removes its last part: a regular file, or a symbolic link itself; any
// other kind is refused (kNotRegularFile), and so are "." and "..".
// `shown` is the path the messages give.
Status RemoveFileIn(int folder, const std::string& name, const std::string& shown);

}  // namespace qv
