// The temporary files of the atomic writer (platform/atomic_file.h) that a
// power cut, a reboot or a killed writer left in a folder: "." + the
// target's name + ".tmp-<pid>-<counter>-<random>". Nothing else removes
// them, so a folder that takes copies written that way (the backup folder,
// the data folder with the console's FieldChooser.xml) would keep them for
// good. One is stale when it was last written before this machine started
// or when the process its name names is gone; the file of a writer that
// still runs is left alone. Names made with a caller's own prefix are not
// looked at: the one who serialises their writers removes them.
//
// A folder is read and its files removed through the descriptor that
// reached it (fstatat, unlinkat): only regular files are removed, and a
// name changed into a link meanwhile loses the link, never its target.
// Plain functions, safe from any thread.
#pragma once

#include <string>

namespace qv {

// Removes the stale temporary files of the open folder `folder` (the
// descriptor stays open) and, with `subfolders`, of each folder in it (not
// deeper), each opened from it without following a link. Answers how many
// were removed, or -1 when `folder` cannot be read.
int RemoveStaleTemporaries(int folder, bool subfolders = false);

// The same for a configured folder, reached as OpenConfiguredFolder
// reaches it below `dataFolder` (nothing made). A folder that is missing or
// refused answers -1 and is left to whoever reaches it to say so.
int RemoveStaleTemporaries(const std::string& folder, const std::string& dataFolder, bool subfolders);

}  // namespace qv
