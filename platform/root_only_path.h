// Whether root alone can change a file: before root runs a program or reads
// a file that lies beside it (the administration helper installs services
// from its own folder), the file and every folder up to "/" must be beyond
// the reach of every other account, or anyone who can change one of them
// runs their own code as root.
//
// A file passes when it is a regular file (not a symbolic link) owned by
// root that neither its group nor others may write. Its own folder passes
// when it is owned by root and neither its group nor others may write it,
// the sticky bit notwithstanding: anyone who may add names to it could put
// a file where root looks for one that is not there yet. Each folder above
// (symbolic links resolved) passes under the same rule, or when it is
// root's and has the sticky bit set (as /tmp: nobody but root can then
// rename or remove what root put in it).
//
// The check and the read are one: the folders are opened one below the
// other from "/" (no link followed: a part swapped for a link is refused),
// the file is opened once below its folder, without following a link and
// without waiting on a named pipe, and the owner, type and mode are read
// from those open handles. The text root uses is read from the same handle,
// so what was checked is what is used; a file that is not there is decided
// there too (kNotFound, only ever in a folder that passed).
//
// Stateless; safe from any thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/status.h"

namespace qv {

// The text of `file` (at most `maxBytes` of it; 0: nothing is read, for a
// program that root runs by its path) when root alone can change the file
// and its folders; otherwise kPermission, kNotFound (no such file, its
// folders passing), kNotRegularFile or kTooLarge with the first path that
// fails and why as its reason: "/opt/qv/hallowet is owned by uid 1000, not
// by root".
Result<std::string> ReadRootOnlyFile(const std::filesystem::path& file, std::size_t maxBytes);

// Ok when root alone can change `file` (ReadRootOnlyFile reading nothing).
Status CheckOnlyRootCanChange(const std::filesystem::path& file);

}  // namespace qv
