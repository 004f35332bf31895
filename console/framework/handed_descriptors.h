// Handing a file or folder this console opened and checked to another
// program (the desktop's program for it, a file manager) without handing it
// a name that could be changed in between.
//
// The console reaches the file once, looks at what it reached, and keeps the
// descriptor open; the other program gets "/proc/<this console's process
// id>/fd/<n>", which the kernel resolves to that very open file whatever
// happens to its path meanwhile (a folder on the way renamed, a link put at
// its name). The program may write through it where the file's own modes
// let it (an editor saving a note), and a folder handed so is browsed as the
// folder it was.
//
// A program starts some time after it was handed the name, so the
// descriptor stays open after the hand-over: the last kHeldHandOvers ones
// are kept, an older one is closed when a newer one comes. Safe from any
// thread.
#pragma once

#include <cstddef>
#include <string>

#include "platform/unique_fd.h"

namespace qv {

inline constexpr std::size_t kHeldHandOvers = 64;

// Keeps `fd` open and answers the name another program opens it by
// ("/proc/<pid>/fd/<n>"); empty for a descriptor that is not open.
std::string HandOverDescriptor(UniqueFd fd);

}  // namespace qv
