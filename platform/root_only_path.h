// Whether root alone can change a file: before root runs a program or reads
// a file that lies beside it (the administration helper installs services
// from its own folder), the file and every folder up to "/" must be beyond
// the reach of every other account, or anyone who can change one of them
// runs their own code as root.
//
// A file passes when it is a regular file (not a symbolic link) owned by
// root that neither its group nor others may write; each folder from the
// file's folder up to "/" (symbolic links resolved) when it is owned by root
// and neither its group nor others may write it, or when it is root's and
// has the sticky bit set (as /tmp: nobody but root can then rename or remove
// what root put in it).
//
// Stateless; safe from any thread.
#pragma once

#include <filesystem>

#include "platform/status.h"

namespace qv {

// Ok when root alone can change `file`; otherwise kPermission (or kNotFound,
// kNotRegularFile) with the first path that fails and why as its reason:
// "/opt/qv/hallowet is owned by uid 1000, not by root".
Status CheckOnlyRootCanChange(const std::filesystem::path& file);

}  // namespace qv
