// The scratch folder of a fuzz target: parsers that read files (the
// database engine, the device lists, the news reader) are given their input
// as a file in it.
//
// The folder is created once per process under $TMPDIR (else /tmp) and
// removed when the process exits normally; a run that ends in a crash
// leaves it behind, which scripts/fuzz.sh cleans up by giving every run a
// TMPDIR of its own. A file written here replaces the previous one of the
// same name. Used by the fuzzing thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv::fuzz {

// The folder's path, created on first use; aborts when it cannot be made.
const std::string& ScratchFolder();

// Writes the bytes to `name` in the scratch folder and answers the file's
// path; aborts when the write fails (the target would test nothing).
std::string WriteScratchFile(std::string_view name, const uint8_t* data, size_t size);

}  // namespace qv::fuzz
