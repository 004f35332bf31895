// Path texts of the database's server: mapping a folder of the server to the
// administrative share by which another machine reaches it (D:\Data on srv is
// \\srv\D$\Data) and back, and splitting a database path into server, file
// name and folder.
//
// These are pure string functions on Windows-form paths, split at "\". A
// POSIX path (one that begins with "/") is left as it is by the share
// mappings (a Linux host has no administrative shares and its paths are case
// sensitive) and is split at "/" with an empty server, meaning this machine.
// Stateless; safe to call from any thread.
#pragma once

#include <string>
#include <string_view>

namespace qv::SystemTools {

// `path` on `server` as another machine reaches it: a local drive path becomes
// "\\server\X$\rest", a relative path "\\server\path"; a network path, a path
// with ":\" elsewhere and a POSIX path stay unchanged. The server is "." when
// empty; leading backslashes and everything from its next backslash on are
// dropped.
std::string AdminSharePath(std::string_view path, std::string_view server);

// "\\server\X$\rest" becomes "x:\rest"; Windows-form paths come back lower-cased.
// A POSIX path stays unchanged.
std::string LocalPathFromAdminShare(std::string_view path);

// A Windows-form path lower-cased, as such paths are shown and compared; a
// POSIX path as it is (its file names are case sensitive).
std::string LowerCaseWindowsPath(std::string_view path);

// `relative` below `root`: the root followed by the relative path, every
// "\" of which becomes "/" when the root is a POSIX folder (templates and
// stored names build relative paths with "\"). Below a Windows-form root
// the relative path stays as it is.
std::string PathBelow(std::string_view root, std::string_view relative);

// Splits a database path. "\\srv\D$\Data\net.ydb" gives server "srv", file
// name "net.ydb" and folder "D:\Data\"; "C:\Data\net.ydb" gives ".", "net.ydb",
// "C:\Data\"; "/var/lib/q/net.ydb" gives "", "net.ydb", "/var/lib/q/". The
// folder always ends with its separator, except for a path without any
// separator, whose folder is empty (the whole path is the file name).
void SplitDatabasePath(std::string_view path, std::string& server, std::string& fileName, std::string& folder);

}  // namespace qv::SystemTools
