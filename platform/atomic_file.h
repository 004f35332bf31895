// Whole-file replacement that never leaves a half-written file behind: the
// one way the system replaces or publishes a whole file (registry values,
// device lists, mail logs, downloads).
//
// AtomicFile writes a new file's bytes to a temporary file in the same folder
// as the target, then on Commit flushes it to disk, moves it to the target
// name with one rename and flushes the folder, so a reader sees either the
// old file or the complete new one, and a crash or a full disk loses nothing.
// Commit either replaces an existing target (kReplace) or refuses to touch
// one (kNoReplace: renameat2 with RENAME_NOREPLACE, falling back to link +
// unlink on file systems without it), in which case both files stay. An
// AtomicFile that is not committed removes its temporary file.
//
// Every step goes through the options' file system (the real one unless a
// test hands in a double), so a failure at any write, flush or rename is
// answered as a failure with the target as it was. New files get exactly
// `mode` (group-shared 0660 by default) whatever the umask.
//
// WriteFileAtomically and PublishFileNoReplace do the whole round for a
// buffer. One AtomicFile object belongs to one thread; the free functions are
// safe from any thread (two writers of one target: the last rename wins).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/file_system.h"
#include "platform/status.h"

namespace qv {

enum class AtomicFileStatus {
  kOk,
  kExists,  // kNoReplace: a file of the target name exists; nothing changed
  kFailed,  // see the error text; the target is unchanged
};

enum class AtomicCommitMode {
  kReplace,    // replace an existing target
  kNoReplace,  // refuse when the target exists
};

struct AtomicFileOptions {
  // Permission bits of the new file, exactly (the umask does not apply).
  mode_t mode = kSharedFileMode;
  // Where the files live; the real file system when empty.
  std::shared_ptr<FileSystem> fileSystem;
  // The temporary file's name: when empty, "." + the target's name + ".tmp-"
  // and "<pid>-<counter>-<random>" (so "..values.tmp-1-2-3" for ".values");
  // otherwise this prefix followed by eight random hex digits, for folders
  // whose readers must never take a file still being written for one of
  // theirs (a short hidden name they skip). IsAtomicFileTemporary tells
  // these names.
  std::string temporaryPrefix;
  // Non-empty: the folder the target lies below; the temporary file is
  // opened below it without following a link (FileOpenOptions::beneath).
  std::string beneath;
  // Non-negative: the folder that holds the target, opened before and held
  // by the caller for as long as the AtomicFile lives. The temporary file is
  // made in it (no link followed), and renamed, removed and flushed there by
  // the descriptor (the file system's RenameInFolder and SyncFolderIn), so
  // a folder of the path swapped meanwhile changes nothing.
  int folder = -1;
};

class AtomicFile {
 public:
  explicit AtomicFile(std::filesystem::path target, AtomicFileOptions options = {});
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates the temporary file. False (with Error()) when the folder is
  // missing or not writable.
  bool Open();
  // Appends bytes; false on any short or failed write (the file then cannot be
  // committed).
  bool Write(std::string_view bytes);
  // Flushes the data, publishes it under the target name and flushes the
  // folder. On kExists and on kFailed the temporary file is removed and the
  // target is as it was, with one exception that Published() tells apart: the
  // new file is in place but the folder could not be flushed (kFailed).
  AtomicFileStatus Commit(AtomicCommitMode mode);
  // Removes the temporary file without publishing (also done by the destructor).
  void Abort();

  const std::filesystem::path& Target() const { return target_; }
  const std::filesystem::path& TemporaryPath() const { return temporary_; }
  // The failure as one line, and as a status (ok while nothing failed).
  const std::string& Error() const { return error_; }
  const Status& Failure() const { return failure_; }
  bool Published() const { return published_; }

 private:
  bool Fail(Status status);

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  AtomicFileOptions options_;
  std::unique_ptr<File> file_;
  std::uint64_t written_ = 0;
  bool failed_ = false;
  bool published_ = false;
  Status failure_;
  std::string error_;
};

// Writes `bytes` as the whole content of `target`, replacing any file there.
AtomicFileStatus WriteFileAtomically(const std::filesystem::path& target, std::string_view bytes,
                                     std::string* error = nullptr, AtomicFileOptions options = {});

// Writes `bytes` to `target` only when no file of that name exists; kExists
// leaves the existing file untouched.
AtomicFileStatus PublishFileNoReplace(const std::filesystem::path& target, std::string_view bytes,
                                      std::string* error = nullptr, AtomicFileOptions options = {});

// Whether `name`, a file name in the folder of `target`, is one of the
// temporary files that an AtomicFile of `target` (with `temporaryPrefix` as
// in its options) creates; a prefixed name does not tell its target, so it
// counts for every target of the folder. Those left in the folder belong to
// a writer that died before its Commit or Abort; whoever serialises the
// writers of the target (a lock) may remove them.
bool IsAtomicFileTemporary(std::string_view name, const std::filesystem::path& target,
                           std::string_view temporaryPrefix = {});

// Flushes a folder's entries (after a rename or an unlink in it). False when
// the folder cannot be opened or synced.
bool SyncFolder(const std::filesystem::path& folder);

}  // namespace qv
