// Where the console writes a copy page ("copy.html", the "Copy > HTML" of
// every list) before the desktop's browser shows it: a folder of this
// console's own, never the data folder the group shares. There a page of one
// console was overwritten by another's, and a group member's link at the
// name, or the folder swapped meanwhile, turned the write and the browser's
// read elsewhere.
//
// The folder is made once per console process by mkdtemp(3), so it is new,
// this account's and closed to everyone else (0700): in $XDG_RUNTIME_DIR
// when that is a folder of this account's that nobody else may enter, else
// in $TMPDIR or /tmp. Each page is a file created there anew (O_EXCL, 0600,
// a page of the same name removed first), so what the browser is handed by
// its path is the page this console wrote. The folder and its pages go when
// the process ends normally. Safe from any thread.
#pragma once

#include <optional>
#include <string>

#include "platform/status.h"

namespace qv {

class MessageBoxService;

// A new, empty page file `name` (one part, no "/") in the console's own
// folder, created as above; its path. kInvalid for a name with a folder
// part, "." or "..".
Result<std::string> FreshCopyPage(const std::string& name);

// FreshCopyPage, a failure said in a box of `messages` (when set): "The page
// was not written:" and why.
std::optional<std::string> FreshCopyPageOrSay(MessageBoxService* messages, const std::string& name);

}  // namespace qv
