// Handing a file the system keeps (under the data folder, beside a
// database, in a configured log or per-device folder) to the desktop's
// program for it: the event log, a device's note, the engine's logs, a
// device list.
//
// That program may write to the file (an editor saving the note): a symbolic
// link at the name or at a folder on the way would hand it, and what it
// writes, the link's target instead. So the file is reached once: the
// configured folder from the data folder (OpenConfiguredFolder: a link there
// is followed only when root or this console's account owns it), every part
// below it from the folder before without following a link, the name
// without waiting on a pipe. Only a regular file reached so is handed over,
// and it is handed as that open file (handed_descriptors.h), never by its
// path again; a link, a pipe or a missing file is not, and a box says why.
//
// The user-interface thread runs these; the check itself is safe anywhere.
#pragma once

#include <string>

#include "platform/status.h"
#include "platform/unique_fd.h"

namespace qv {

class MessageBoxService;
class ShellService;

// The regular file `path`, opened for reading as above: below `folder`
// when it lies there, else in its own folder (taken as it stands, an empty
// `folder` included) with a link at its name refused. kNotFound when
// nothing is there, kNotRegularFile for a link on the way or at the name, a
// pipe or a folder, kPermission for a configured folder's link that another
// account owns.
Result<UniqueFd> OpenKeptFileHandle(const std::string& folder, const std::string& path);

// Ok when OpenKeptFileHandle reaches the file; otherwise why not.
Status CheckKeptFileOpenable(const std::string& folder, const std::string& path);

// The box of a file not handed over: "The file was not opened:" and why.
std::string KeptFileRefusalText(const Status& refusal);

// Hands the file OpenKeptFileHandle opened to `shell`; otherwise shows
// KeptFileRefusalText in a box (when `messages` is set). True when the
// shell took the file.
bool OpenKeptFile(ShellService* shell, MessageBoxService* messages, const std::string& folder,
                  const std::string& path);

// Hands `opened` (a file or folder checked on it) to `shell`; true when the
// shell took it.
bool HandOverToShell(ShellService* shell, UniqueFd opened);

}  // namespace qv
