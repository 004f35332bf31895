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
  // Down from the root: real folders only, the missing ones made, each
  // opened from the one before without following a link.
  std::error_code error;
  if (!fs::is_directory(fs::symlink_status(base, error)) || error) {
    return Status(StatusCode::kNotFound, root, "the per-device root is not a folder");
  }
  if (Status made = PosixFileSystem()->CreateFoldersBeneath(base.string(), relative.string()); !made) return made;
  const fs::path file = base / relative / kNoteFileName;
  AtomicFileOptions options;
  options.beneath = base.string();
  std::string reason;
  if (WriteFileAtomically(file, WriteRtf(note), &reason, options) != AtomicFileStatus::kOk) {
    return Status(StatusCode::kIo, file.string(), reason);
  }
  return Status::Ok();
}

}  // namespace qv
