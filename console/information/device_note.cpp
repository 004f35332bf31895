#include "console/information/device_note.h"

#include <filesystem>

#include "console/framework/node_folder_open.h"
#include "platform/atomic_file.h"
#include "platform/file_system.h"

namespace qv {

namespace fs = std::filesystem;

LoadedNote LoadNote(const std::string& root, const std::string& folder) {
  LoadedNote note;
  if (folder.empty()) return note;
  const fs::path file = fs::path(folder) / kNoteFileName;
  auto held = OpenNodeFolder(root, folder, false);
  Result<std::vector<uint8_t>> bytes =
      held ? ReadWholeFile(*PosixFileSystem(), file.string(), kMaxNoteBytes, false, held->Get())
           : Result<std::vector<uint8_t>>(held.GetStatus());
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
  auto held = OpenNodeFolder(root, folder, true);
  if (!held) return held.GetStatus();
  const fs::path file = fs::path(folder) / kNoteFileName;
  AtomicFileOptions options;
  options.folder = held->Get();
  std::string reason;
  if (WriteFileAtomically(file, WriteRtf(note), &reason, options) != AtomicFileStatus::kOk) {
    return Status(StatusCode::kIo, file.string(), reason);
  }
  return Status::Ok();
}

}  // namespace qv
