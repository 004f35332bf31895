// Reading a file the system keeps below a folder (the data folder, the
// per-device root) by a path that names it there: the file is opened below
// that folder, so a symbolic link put at its name or in place of a folder on
// the way is refused instead of read through, and a named pipe is refused
// without waiting for a writer. The folder itself is taken as it stands, as
// every writer below it takes it. A path that does not lie below the folder
// (a file the user chose elsewhere) is opened in its own folder, still
// without following a link at its name.
//
// Plain functions over the real file system's seam, safe from any thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/status.h"

namespace qv {

// The folder to open `path` beneath (FileOpenOptions::beneath): `folder`
// when `path` lies below it, else `path`'s own folder ("" for a bare name,
// which is then looked at at its name alone).
std::string BeneathFolderFor(const std::string& folder, const std::string& path);

// ReadWholeFile of the real file system, the file opened beneath
// BeneathFolderFor(folder, path) without following a link: a link at the
// name or on the way, a pipe, a folder or a device is refused
// (kNotRegularFile), a missing part is kNotFound.
Result<std::vector<std::uint8_t>> ReadKeptFile(const std::string& folder, const std::string& path,
                                               std::uint64_t limit);

}  // namespace qv
