// Looking at several names of one open folder at once.
//
// A save that asks a folder for a few names, most of them missing, costs a
// failed lookup a name; a folder whose entries are read once answers them
// all for about the price of one. Plain functions, safe on any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace qv {

// Which of `names` (at most 32) are regular files, not links, in `folder`:
// bit i for names[i]. `folder` is a folder handle whose entries have not
// been read yet (reading moves its position: a second call on the same
// handle finds nothing). An entry whose type the file system does not give
// is looked at. nullopt when the entries cannot be read.
std::optional<std::uint32_t> RegularFilesIn(int folder, std::span<const std::string_view> names);

}  // namespace qv
