#include "console/information/device_note.h"

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace qv {

namespace fs = std::filesystem;

LoadedNote LoadNote(const std::string& folder) {
  LoadedNote note;
  if (folder.empty()) return note;
  const fs::path file = fs::path(folder) / kNoteFileName;
  const Result<std::vector<uint8_t>> bytes = ReadWholeFile(*PosixFileSystem(), file.string(), kMaxNoteBytes, false);
  if (!bytes) {
    if (bytes.GetStatus().Code() == StatusCode::kNotFound) return note;
    // A link, a pipe, a folder, a file too large or unreadable: never
    // written over, and the user is told why it is empty.
    note.exists = true;
    note.readOnly = true;
    note.error = bytes.GetStatus().Text();
    return note;
  }
  note.exists = true;
  note.document = ReadRtf(std::string(bytes->begin(), bytes->end()));
  note.readOnly = note.document.beyondSubset;
  return note;
}

Status SaveNote(const std::string& root, const std::string& folder, const RtfDocument& note) {
  if (root.empty() || folder.empty()) return Status(StatusCode::kInvalid, folder, "no per-device folder");
  const fs::path base = fs::path(root).lexically_normal();
  const fs::path target = fs::path(folder).lexically_normal();
  const fs::path relative = target.lexically_relative(base);
  if (relative.empty() || *relative.begin() == ".." || relative.is_absolute()) {
    return Status(StatusCode::kInvalid, folder, "not below the per-device root " + root);
  }
  // Down from the root: real folders only, the missing ones made.
  fs::path walk = base;
  std::error_code error;
  const fs::file_status rootStatus = fs::symlink_status(walk, error);
  if (error || !fs::is_directory(rootStatus)) {
    return Status(StatusCode::kNotFound, root, "the per-device root is not a folder");
  }
  for (const fs::path& part : relative) {
    if (part == ".") continue;
    walk /= part;
    const fs::file_status status = fs::symlink_status(walk, error);
    if (!fs::exists(status)) {
      // Its parent was checked above: only this last part is made.
      if (Status made = PosixFileSystem()->CreateFolders(walk.string()); !made) return made;
      continue;
    }
    if (fs::is_symlink(status)) return Status(StatusCode::kNotRegularFile, walk.string(), "a link, not a folder");
    if (!fs::is_directory(status)) return Status(StatusCode::kNotRegularFile, walk.string(), "not a folder");
  }
  std::string reason;
  if (WriteFileAtomically(walk / kNoteFileName, WriteRtf(note), &reason) != AtomicFileStatus::kOk) {
    return Status(StatusCode::kIo, (walk / kNoteFileName).string(), reason);
  }
  return Status::Ok();
}

}  // namespace qv
