// Handing a file the system keeps (under the data folder, beside a
// database, in a configured log or per-device folder) to the desktop's
// program for it: the event log, a device's note, the engine's logs, a
// device list.
//
// That program opens the file by its path and may write to it (an editor
// saving the note): a symbolic link at the name or at a folder on the way
// would hand it, and what it writes, the link's target instead. So a file
// is handed over only when it is a regular file reached below its folder
// without following a link (the folder itself taken as it stands, as every
// writer below it takes it); a link, a named pipe (refused without waiting)
// or a missing file is not, and a box says why.
//
// The user-interface thread runs these; the check itself is safe anywhere.
#pragma once

#include <string>

#include "platform/status.h"

namespace qv {

class MessageBoxService;
class ShellService;

// Ok when `path` may be handed to the desktop: a regular file below
// `folder`, or in its own folder when it does not lie below `folder` (an
// empty `folder` included), reached without following a link. Otherwise why
// not: kNotFound when nothing is there, kNotRegularFile for a link on the
// way or at the name, a pipe or a folder.
Status CheckKeptFileOpenable(const std::string& folder, const std::string& path);

// The box of a file not handed over: "The file was not opened:" and why.
std::string KeptFileRefusalText(const Status& refusal);

// Hands `path` to `shell` when CheckKeptFileOpenable passes; otherwise shows
// KeptFileRefusalText in a box (when `messages` is set). True when the
// shell took the file.
bool OpenKeptFile(ShellService* shell, MessageBoxService* messages, const std::string& folder,
                  const std::string& path);

}  // namespace qv
