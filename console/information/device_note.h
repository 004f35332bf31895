// The note of a device or user: "Notes.rtf" in the record's own folder
// below the per-device root, in the RTF subset of rtf_document.h.
//
// Saving replaces the file atomically (a temporary file in the folder,
// flushed, renamed over the old one), so a failed write never loses the
// note that was there. It writes only below the per-device root and never
// through a link: every folder from the root down to the note's must be a
// real folder (missing ones are made), and a folder that leaves the root
// ("..") is refused. A failure answers its reason.
//
// A note that holds more than the subset loads read-only, so that a save
// never drops what the console could not show.
//
// Not thread-safe per file; the user-interface thread uses it.
#pragma once

#include <string>

#include "common/base/rtf_document.h"
#include "platform/status.h"

namespace qv {

inline constexpr const char* kNoteFileName = "Notes.rtf";
inline constexpr const char* kNotesDisabledText = "Enable Per-device logging to enable Notes";

struct LoadedNote {
  RtfDocument document;
  bool exists = false;
  bool readOnly = false;  // beyond the subset, or not a plain file
};

// The note of the folder; an empty one when there is none.
LoadedNote LoadNote(const std::string& folder);
// Saves `note` as the folder's "Notes.rtf" below `root`.
Status SaveNote(const std::string& root, const std::string& folder, const RtfDocument& note);

}  // namespace qv
