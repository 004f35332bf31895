// RemoveTreeBelow, RemoveTreeIn: delete one folder (or file, or link)
// strictly below a root folder, with everything in it, without ever leaving the root: the
// path is walked with openat(O_NOFOLLOW) one part at a time, a link met on
// the way stops the removal, and a link inside the tree is removed as a link
// (its target stays). A relative path that names the root itself (empty,
// "/", ".") or climbs out of it ("..") is refused.
//
// Safe from any thread; another process may change the tree meanwhile, but
// never makes the removal leave the root.
#pragma once

#include <string>

#include "platform/status.h"

namespace qv {

// `relative` uses "/" between its parts. Ok when the path is gone
// afterwards (also when it was never there); a part that could not be
// removed is reported, and the rest of the tree is removed all the same.
// The root is opened by its path as it stands.
Status RemoveTreeBelow(const std::string& root, const std::string& relative);

// The same below a root folder held open (`root`, shown in messages as
// `shown`): everything is reached from the descriptor, never by a path, so
// the root's path swapped for a link meanwhile changes nothing.
Status RemoveTreeIn(int root, const std::string& shown, const std::string& relative);

}  // namespace qv
