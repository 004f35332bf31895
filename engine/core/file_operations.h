// The engine's file operations: copying the files of a folder that match a
// pattern, moving a file or folder (across file systems too), copying a
// folder tree, and a file's size. The backup and the cycle's folder moves
// use them. Everything is the program's own file-system calls: no command
// interpreter, and symbolic links are never followed into (a link is copied
// as the link it is).
//
// Folder texts may end with "/" or "\"; a missing separator is added. A
// folder named by its text is reached as every configured folder is
// (OpenConfiguredFolder) once a call; the forms that take a ReachedFolder
// work in a folder the caller reached and holds (the engine's log and
// statistics folders, the backup's dated folder). Either way every copy,
// creation, rename and removal is then made from the folder's descriptor,
// never by its path again.
//
// Safe from any thread (no shared state).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/configured_folders.h"

namespace qv {

// Copies each regular file of `source` whose name matches `pattern` ("*" and
// "?", fnmatch) into `target` (created with its parents, mode 2770 whatever
// the umask, as every folder the system makes), overwriting; with
// keepSource false each source is deleted once its copy is whole (a move).
// Answers the number of files copied; 0 when none matches or the folder
// cannot be read (the reason in `errorText`); -(copied + 1) when a copy
// fails, its reason in `errorText`, so that any failure is negative; -1 when
// the target folder cannot be created. `errorText` is cleared on entry.
int32_t CopyFilesByPattern(const std::string& pattern, const std::string& source, bool keepSource,
                           std::string& errorText, const std::string& target);
// The same between two folders held open (the target is there already).
int32_t CopyFilesByPattern(const std::string& pattern, const ReachedFolder& source, bool keepSource,
                           std::string& errorText, const ReachedFolder& target);

// Moves a file or a folder with its contents to `target`, replacing an
// existing file there (a folder's files are merged into an existing target
// folder). A move across file systems copies and then deletes the source
// in the folder that was opened for it. 1, or -1.
int32_t MoveFileOrFolder(const std::string& source, const std::string& target);

// Copies every regular file of the tree below `source` into the same place
// below `target`, creating folders as needed (mode 2770; empty folders are
// not recreated) and overwriting; links are copied as links, never followed.
// True when every file was copied; `errorText` names the first failure.
bool CopyFolderTree(const std::string& source, const std::string& target, std::string& errorText);
// The same between two folders held open.
bool CopyFolderTree(const ReachedFolder& source, const ReachedFolder& target, std::string& errorText);

// The size of the regular file `name` in the open folder `folder`, looked
// at without following a link; -2 when there is none (a link, a pipe or
// nothing at the name).
int64_t FileSizeIn(int folder, const std::string& name);

// `folder` with a trailing separator.
std::string WithSeparator(const std::string& folder);

}  // namespace qv
