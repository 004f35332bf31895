// The file, share and codec actions of the network search, free of widgets:
// what an "Open file", "Explore", "Copy file" or "Delete file" reaches on
// this machine, and running it.
//
// A found file is reached through the device's administrative share
// ("c:\rest" on dev is "\\dev\c$\rest"), and that path through the mount
// table (SharePathMap): where the device is mounted the action works on the
// local file, resolved below the device's mount point so that a symbolic
// link in the share cannot lead it to a file of this machine (such a link is
// refused, and said); an open hands the desktop the file or folder as it
// was opened and checked (handed_descriptors.h), never its path. Elsewhere
// an open goes to the desktop as the address "smb://dev/c$/rest" and a copy
// or delete fails with the reason. The console never starts a scanned
// machine's program: an executable (by its extension, or a mapped file with
// an execute bit, looked at on the file opened) opens its folder.
//
// Plain functions; the shell is the caller's. User-interface thread for the
// shell, any thread otherwise.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/tools/network_search_query.h"

namespace qv {

class ShellService;
class SharePathMap;

// What an open ("Open file", "Explore") of a result row reaches.
struct SearchOpen {
  std::string verb;  // "" the default verb, or "explore"
  // The network path: "\\dev\c$\rest", a folder ending in "\".
  std::string file;
  // The local path where the device is mounted; none: unmapped.
  std::optional<std::filesystem::path> local;
  // Not empty: the row's texts build no path (the status text); nothing opens.
  std::string refusal;
};

// The open of action `tag` on a row of `kind` whose "Name" column reads
// `name` (a file's path, a share's name, a codec file's path) on `device`.
SearchOpen PlanSearchOpen(SearchKind kind, int tag, std::string_view device, std::string_view name,
                          const SharePathMap& shares);

// The shell's result code and its status text.
struct ShellVerbResult {
  int code = 0;
  std::string text;
  // Not empty: the box that says why a mapped file was refused ("The file
  // was not opened:" and why, with its name).
  std::string refusal;
};
// Opens `open` through `shell`: a mapped path as the file or folder opened
// below its mount point in `shares` (2 "File not found" when it does not
// exist there; 5 "Access denied" with the refusal when a link leads out of
// the mount point, or it is neither file nor folder), an unmapped one as its
// smb address; 31 when the shell refuses or there is no shell, 42 when it
// opened ("Executed successfully [<file>]").
ShellVerbResult RunShellVerb(ShellService* shell, const SearchOpen& open, const SharePathMap& shares);

// The outcome of a copy or delete: the box's text and whether it worked.
struct SearchFileResult {
  bool ok = false;
  std::string text;  // "File successfully copied" / "Could not copy file: <reason>" ...
  std::filesystem::path destination;  // a copy's target file
};
// Copies the file at network path `file` to `target`: into it, keeping the
// file's name, when `target` is an existing folder, else as that file (an
// existing one is replaced whole, mode 0644).
SearchFileResult CopySearchFile(std::string_view file, const SharePathMap& shares, std::string_view target);
// Deletes the file at network path `file` (a file, or a symbolic link
// itself; never a folder, never what a link points to).
SearchFileResult DeleteSearchFile(std::string_view file, const SharePathMap& shares);

}  // namespace qv
