// The note of a device or user: "Notes.rtf" in the record's own folder
// below the per-device root, in the RTF subset of rtf_document.h.
//
// The record's folder is reached once from the per-device root
// (node_folder_open.h: the root as a configured folder, every folder below
// it without following a link, a folder that leaves the root refused), and
// the note is read, written and renamed in the folder held open, never by
// its path again: a group member who swaps the folder's name for a link
// meanwhile changes nothing.
//
// Saving replaces the file atomically (a temporary file in the folder,
// flushed, renamed over the old one in that same folder), so a failed write
// never loses the note that was there; missing folders are made. A failure
// answers its reason.
//
// A note that holds more than the subset loads read-only, so that a save
// never drops what the console could not show. The note is read without
// waiting on a named pipe and without following a link at its name, and
// only up to kMaxNoteBytes; a note that cannot be read (its folder refused
// included) loads read-only with the reason, and is never written over.
//
// Not thread-safe per file; the user-interface thread uses it.
#pragma once

#include <cstdint>
#include <string>

#include "common/base/rtf_document.h"
#include "platform/status.h"

namespace qv {

inline constexpr const char* kNoteFileName = "Notes.rtf";
inline constexpr const char* kNotesDisabledText = "Enable Per-device logging to enable Notes";
// A note is typed text; a file larger than this is no note the editor
// could hold, and reading it would hold the window up.
inline constexpr std::uint64_t kMaxNoteBytes = 8u << 20;
// The Notes page's hint before the reason of a note that was not read.
inline constexpr const char* kNoteNotReadText = "The note was not read and cannot be changed here: ";

struct LoadedNote {
  RtfDocument document;
  bool exists = false;
  bool readOnly = false;  // beyond the subset, or not read
  std::string error;      // why the file was not read; empty when it was or there is none
};

// The note of the folder `folder` below the per-device root `root`; an
// empty one when there is none.
LoadedNote LoadNote(const std::string& root, const std::string& folder);
// Saves `note` as the folder's "Notes.rtf" below `root`.
Status SaveNote(const std::string& root, const std::string& folder, const RtfDocument& note);

}  // namespace qv
